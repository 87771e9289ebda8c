/*
 * Tests the player's progression: the level curve, the weapon and perk catalogue, grants and
 * coins, the daily sign-in and video refill, and the message popup. Tests that need a scene store
 * a profile or preferences first, then start a world holding one PlayerDatas and step it frame by
 * frame. Time requests go to a fake clock that holds them until the test answers, so the state
 * before and after a reply can both be checked. Changes are compared in memory and, where saving
 * matters, against the profile read back from disk.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/assets/AssetFile.h"
#include "src/frontend/Popup.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/profile/TimeSource.h"
#include "src/scenes/PopupAsset.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

// Answers for the web service: each request waits until the test replies.
class FakeClock final : public TimeSource {
public:
    // Addresses stay listed after their replies, so a test can check how many requests were made
    // as well as where they went.
    std::vector<std::string> urls;
    std::deque<Reply> waiting;
    void Get(const std::string& url, Reply reply) override {
        urls.push_back(url);
        waiting.push_back(std::move(reply));
    }
    // Serves the oldest request first. The reply is taken off the queue before it runs, so a
    // request made from inside it would queue up normally. With nothing waiting, the assertion
    // returns before front() is called on an empty deque.
    void Answer(std::optional<std::string> body) {
        ASSERT_FALSE(waiting.empty());
        Reply r = std::move(waiting.front());
        waiting.pop_front();
        r(std::move(body));
    }
};

// Shares one fake clock and one current world within a test. The clock outlives the worlds, so
// requests and recorded addresses carry over from one scene start to the next.
class Progression : public testing::ProfileFolders {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        ProfileFolders::SetUp();
        TimeSource::SetCurrent(clock);
    }
    void TearDown() override {
        // The world goes first, so its objects are destroyed while the fake clock is still
        // installed and before the base fixture tears down.
        world.reset();
        TimeSource::SetCurrent(nullptr);
        ProfileFolders::TearDown();
    }
    // A scene start: a new world with one PlayerDatas, its creation and first frame done.
    PlayerDatas* StartScene() {
        // The assignment destroys the previous world, so a PlayerDatas pointer from an earlier
        // call is dangling afterwards.
        world = std::make_unique<engine::World>();
        auto* datas = world->CreateObject("Profile")->AddComponent<PlayerDatas>();
        world->Step(0.02f);
        return datas;
    }
    // Call this before StartScene, which is where the tests expect the stored profile to be picked
    // up.
    void Store(const SaveData& data) { ASSERT_TRUE(BinaryPlayerSave::SaveData(data)); }
};

TEST(LevelCurve, MatchesTheReleasedThresholds) {
    const std::pair<int, int> cases[] = {{1, 25},   {2, 59},   {3, 98},    {4, 141},  {5, 186},  {6, 234},
                                         {7, 284},  {8, 336},  {9, 389},   {10, 444}, {11, 500}, {12, 558},
                                         {15, 737}, {16, 800}, {20, 1057}, {21, 1123}};
    for (const auto& [level, xp] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(LevelCurve(level), xp);
    }
}

TEST(Catalogue, KeepsItsOrderNamesAndLevels) {
    PlayerDatas datas;
    std::vector<int> ids;
    for (const auto& [id, weapon] : datas.weapons) {
        ids.push_back(id);
        EXPECT_EQ(weapon.gunId, id);
        EXPECT_TRUE(weapon.attachments.empty());
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(*datas.weaponNames.Find(15), "G3A4");
    // Minus one marks a weapon that levels do not grant: the level 99 check further down still
    // finds 11 missing.
    EXPECT_EQ(*datas.gunUnlockLevels.Find(11), -1);
    EXPECT_EQ(*datas.gunAttachmentsAvailable.Find(7), (std::vector<int>{1, 4, 5}));
    EXPECT_TRUE(datas.gunAttachmentsAvailable.Find(9)->empty());
    EXPECT_EQ(datas.AttachmentNames().size(), 5u);
    EXPECT_EQ(*datas.AttachmentNames().Find(3), "Default Scope");
    EXPECT_EQ(datas.perkNames.size(), 9u);
    EXPECT_EQ(*datas.perkNames.Find(8), "Double tap");
    EXPECT_EQ(*datas.perkUnlockLevels.Find(6), 17);
    EXPECT_EQ(*datas.perkDescriptions.Find(2), "+ Player has 15% more health\n- Player is 10% slower");
    EXPECT_EQ(*datas.perkChineseDescriptions.Find(5), "+ 伤害增加12%\n- 生命值减少5%");
}

TEST_F(Progression, ANewProfileOwnsTheFirstWeaponsAndIsSavedAtOnce) {
    PlayerDatas* datas = StartScene();
    EXPECT_EQ(datas->myData.xpLevel, 1);
    EXPECT_EQ(datas->myData.upgradeXp, 25);
    EXPECT_EQ(datas->myData.money, 250);
    std::vector<int> owned;
    for (const auto& [id, w] : datas->myData.weaponsUnlocked) owned.push_back(id);
    EXPECT_EQ(owned, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(datas->myData.perksUnlocked, std::vector<int>{0});
    // The whole record is compared with the file, so the weapons and perks granted at start must
    // have been saved as well.
    EXPECT_EQ(BinaryPlayerSave::LoadData(), datas->myData);
}

TEST_F(Progression, LevelsUpOnePerFrameWithCoins) {
    SaveData start;
    start.xp = 200;
    Store(start);
    // Built by hand because StartScene already steps one frame, and the first level-up would then
    // be over before the loop could check it.
    world = std::make_unique<engine::World>();
    auto* datas = world->CreateObject("Profile")->AddComponent<PlayerDatas>();
    struct Frame {
        int level, xp, money;
    };
    // The threshold is subtracted at each level-up: 200 - 25 = 175, 175 - 59 = 116, 116 - 98 = 18.
    // With 18 left against 141 nothing more happens, so the last row repeats the one before. The
    // second and third level-ups add 165 and 180 coins.
    const Frame frames[] = {{2, 175, 400}, {3, 116, 565}, {4, 18, 745}, {4, 18, 745}};
    for (const Frame& f : frames) {
        world->Step(0.02f);
        SCOPED_TRACE(f.level);
        EXPECT_EQ(datas->myData.xpLevel, f.level);
        EXPECT_EQ(datas->myData.xp, f.xp);
        EXPECT_EQ(datas->myData.money, f.money);
        // The file is read back after each frame, so coins from a level-up must be on disk before
        // the next one.
        EXPECT_EQ(BinaryPlayerSave::LoadData().money, f.money);
    }
    EXPECT_EQ(datas->myData.upgradeXp, 141);
    // The level reached in play grants its weapons only at the next scene start.
    EXPECT_FALSE(datas->myData.weaponsUnlocked.ContainsKey(3));
    // The new scene loads the saved level 4 and grants from it. The old world is gone after this
    // call, and `datas` with it.
    EXPECT_TRUE(StartScene()->myData.weaponsUnlocked.ContainsKey(6));
}

TEST_F(Progression, ExactlyTheThresholdDoesNotLevelUp) {
    PlayerDatas* datas = StartScene();
    // The comparison is strict: 25 against a threshold of 25 stays at level 1. One more point
    // makes 26, and 26 - 25 leaves 1 at level 2.
    datas->myData.xp = 25;
    world->Step(0.02f);
    EXPECT_EQ(datas->myData.xpLevel, 1);
    datas->AddMatchExperience(1);
    world->Step(0.02f);
    EXPECT_EQ(datas->myData.xpLevel, 2);
    EXPECT_EQ(datas->myData.xp, 1);
}

TEST_F(Progression, LevelTwelveGrantsEverythingButTheShopEntries) {
    SaveData start;
    // The profile is stored at level 12 with the default weapons and perks, so a single scene
    // start has to catch up on the grants of all the levels below as well.
    start.xpLevel = 12;
    Store(start);
    PlayerDatas* datas = StartScene();
    std::vector<int> owned;
    for (const auto& [id, w] : datas->myData.weaponsUnlocked) owned.push_back(id);
    EXPECT_EQ(owned, (std::vector<int>{0, 1, 3, 4, 6, 8, 9, 10, 12, 14, 15}));
    EXPECT_EQ(datas->myData.perksUnlocked, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(datas->myData.upgradeXp, 558);
    // Level 99 still never grants Uzi, VSS, Sprinter or Respiration.
    start.xpLevel = 99;
    Store(start);
    datas = StartScene();
    EXPECT_FALSE(datas->myData.weaponsUnlocked.ContainsKey(7));
    EXPECT_FALSE(datas->myData.weaponsUnlocked.ContainsKey(11));
    // Perk 6 unlocks at level 17, so it was missing at level 12 and is present here. Perks 4 and 7
    // stay out at both levels.
    EXPECT_EQ(datas->myData.perksUnlocked, (std::vector<int>{0, 1, 2, 3, 5, 6, 8}));
}

TEST(ServerTime, ParsesTheWholeSecondsOnly) {
    // The fraction is cut off, not rounded, so "-5.5" gives -5. Surrounding white space is
    // accepted, but there must be digits before the point and nothing else among them. A number
    // too large for 64 bits is refused instead of wrapping.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"1700000000", 1700000000},
        {"1700000000.8125", 1700000000},
        {"-5.5", -5},
        {" 42\n", 42},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"12abc.5", std::nullopt},
        {".5", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ParseServerTime(body), expected);
    }
}

TEST_F(Progression, TheClockOpensTheDailyRewardAndRefillsVideosWhenItAnswers) {
    SaveData start;
    start.availableVideos = 0;
    Store(start);
    // The host must be set before the scene starts, because the request is already out when
    // StartScene returns.
    MyPlayerPrefs::SetString("webHost", "clock.example:9000");
    PlayerDatas* datas = StartScene();
    ASSERT_EQ(clock->urls.size(), 1u);
    EXPECT_EQ(clock->urls[0], "http://clock.example:9000/server_time");
    EXPECT_EQ(datas->myData.availableVideos, 0);  // nothing moves before the reply
    clock->Answer("1000000.75");
    // One more frame runs before the checks, so they do not depend on the result being applied
    // inside Answer itself.
    world->Step(0.02f);
    EXPECT_EQ(datas->myData.lastDailySignin, 1000000);
    // The first sign-in opens the reward but leaves the streak at 0, not 1.
    EXPECT_EQ(datas->myData.consecutiveSigninDays, 0);
    EXPECT_EQ(datas->myData.availableVideos, 3);
    EXPECT_EQ(datas->myData.lastVideoWatchTime, 1000000);
    EXPECT_EQ(MyPlayerPrefs::GetInt("canRewardDaily"), 1);
    EXPECT_EQ(BinaryPlayerSave::LoadData().lastDailySignin, 1000000);
}

TEST_F(Progression, NoReplyOrGarbageChangesNothingButTheProfileIsSaved) {
    SaveData start;
    start.lastDailySignin = 5;
    start.availableVideos = 1;
    Store(start);
    for (std::optional<std::string> reply : {std::optional<std::string>{}, std::optional<std::string>{"oops 500"}}) {
        PlayerDatas* datas = StartScene();
        // Removing the file saved at scene start makes its later presence proof of a save made
        // after the reply.
        std::filesystem::remove(BinaryPlayerSave::FilePath());
        clock->Answer(reply);
        world->Step(0.02f);
        EXPECT_EQ(datas->myData.lastDailySignin, 5);
        EXPECT_EQ(datas->myData.availableVideos, 1);
        EXPECT_EQ(MyPlayerPrefs::GetInt("canRewardDaily"), 0);
        EXPECT_TRUE(std::filesystem::exists(BinaryPlayerSave::FilePath()));
    }
    // The default source, until the HTTP client is wired, is the no-reply case.
    TimeSource::SetCurrent(nullptr);
    EXPECT_EQ(StartScene()->myData.lastDailySignin, 5);
}

TEST_F(Progression, StreakCountsDailyOpeningsUpToTenAndResetsAfterAGap) {
    SaveData data;
    data.lastDailySignin = 1000000;
    std::int64_t t = 1000000;
    const std::int64_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10};
    for (std::int64_t days : expected) {
        // 90000 seconds lies above the 86500 needed to open the next reward and below the 170000
        // that still keeps a streak, so each step counts one day until the cap of 10.
        t += 90000;
        EXPECT_TRUE(ApplyServerTime(data, t));
        EXPECT_EQ(data.consecutiveSigninDays, days);
    }
    EXPECT_FALSE(ApplyServerTime(data, t + 86500));  // not above one day and 100 seconds
    EXPECT_EQ(data.lastDailySignin, t);
    EXPECT_TRUE(ApplyServerTime(data, t + 170000));  // exactly the gap keeps the streak
    EXPECT_EQ(data.consecutiveSigninDays, 10);
    // One second past the longest allowed gap resets the streak to 0, yet the call still returns
    // true: the reward opens either way.
    EXPECT_TRUE(ApplyServerTime(data, data.lastDailySignin + 170001));
    EXPECT_EQ(data.consecutiveSigninDays, 0);
    // Video refill only after more than two hours, and it is set, not added.
    data.availableVideos = 1;
    // At 7300 exactly 7200 seconds have passed, which is not enough; at 7301 the count becomes 3,
    // where adding to the remaining 1 would give 4.
    data.lastVideoWatchTime = 100;
    ApplyServerTime(data, 7300);
    EXPECT_EQ(data.availableVideos, 1);
    ApplyServerTime(data, 7301);
    EXPECT_EQ(data.availableVideos, 3);
    // Clocks at the ends of the range neither overflow nor open anything backwards.
    SaveData edge;
    edge.lastDailySignin = INT64_MAX;
    edge.lastVideoWatchTime = INT64_MAX;
    EXPECT_FALSE(ApplyServerTime(edge, INT64_MIN));
    // The real distance is 2^64 - 1, which does not fit a signed 64-bit value. A wrapped
    // subtraction would give -1 and look like no time at all.
    edge.lastDailySignin = INT64_MIN;
    EXPECT_TRUE(ApplyServerTime(edge, INT64_MAX));
}

TEST(PopupLink, TakesTheLinkUpToTwoSpaces) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"New map! https://example.org/news  Have fun", "https://example.org/news"},
        {"see http://a.b/c d  e", "http://a.b/c d"},
        {"no link here", std::nullopt},
        {"ends with http://x.y/z", "http://x.y/z"},
    };
    for (const auto& [text, link] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PopupLink(text), link);
    }
}

TEST_F(Progression, CreatePopupSetsTheTextAndTheLinkButton) {
    auto specs = LoadPopupAsset(AssetPath("ui/popups.json"));
    ASSERT_TRUE(specs) << specs.error;
    engine::Template message;
    for (const PopupSpec& s : *specs.value)
        if (s.role == "message") message = MakePopupTemplate(s);
    ASSERT_TRUE(message);
    PlayerDatas* datas = StartScene();
    // The canvas has to exist before the popups are created, since they are expected to hang under
    // it.
    engine::ui::MakeCanvas(*world, "Canvas");

    Popup* linked = datas->CreatePopup(message, "Update out  https://example.org/get  now")->GetComponent<Popup>();
    Popup* plain = datas->CreatePopup(message, "Hello")->GetComponent<Popup>();
    world->Step(0.02f);
    EXPECT_EQ(linked->optionalText1->text, "Update out  https://example.org/get  now");
    EXPECT_EQ(linked->embedLink, "https://example.org/get");
    EXPECT_TRUE(linked->primaryButton);
    EXPECT_EQ(plain->optionalText1->text, "Hello");
    // Without a link in the text the popup loses its primary button, so code using that reference
    // must test it first.
    EXPECT_FALSE(plain->primaryButton);
    EXPECT_EQ(plain->gameObject().transform().parent()->gameObject().name, "Canvas");

    // A template that is not a popup keeps what was spawned and says so.
    engine::Template bare{"Bare", [](engine::World& w) { return w.CreateObject("Bare"); }};
    EXPECT_NE(datas->CreatePopup(bare, "x"), nullptr);
    EXPECT_TRUE(engine::Log::Contains("tried to assign text but failed"));
}

// The message window as a player meets it on a 19.5:9 phone (a canvas 554 units high): solid, as
// tall as its message wrapped to the box, its buttons right under the text whether or not the link
// button stays, and a message taller than the screen scrolling inside a window that stays on it.
TEST_F(Progression, TheMessageWindowFollowsItsTextAndButtons) {
    auto specs = LoadPopupAsset(AssetPath("ui/popups.json"));
    ASSERT_TRUE(specs) << specs.error;
    engine::Template message;
    for (const PopupSpec& s : *specs.value)
        if (s.role == "message") message = MakePopupTemplate(s);
    // Set before the scene and canvas are built. The width of 1200 units gives 2340 / 1200 = 1.95
    // pixels per unit, and 1080 / 1.95 is the height of about 554 units.
    engine::Screen::SetSize(2340, 1080);
    PlayerDatas* datas = StartScene();
    engine::ui::MakeCanvas(*world, "Canvas", 0, 1200);
    const std::string sentence = "Season two starts this weekend with new maps and double experience. ";
    std::string endless;
    for (int i = 0; i < 30; ++i) endless += sentence;

    struct Case {
        std::string text;
        int buttons;  // shown, top to bottom: the link first
    } cases[] = {{"Hello", 1}, {sentence + sentence + "https://example.org/news", 2}, {endless, 1}};
    // Filled by the "Hello" case and read by the two-button case, so "Hello" must stay first in
    // the table.
    float shortHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        Popup* popup = datas->CreatePopup(message, c.text)->GetComponent<Popup>();
        world->Step(0.02f);
        engine::RectTransform& window = engine::RectOf(popup->gameObject());
        const engine::Rect box = window.pixelRect();
        EXPECT_GE(box.yMin(), 0);
        EXPECT_LE(box.yMax(), 1080);
        EXPECT_EQ(popup->gameObject().transform().Find("Panel")->gameObject().GetComponent<engine::Image>()->color.a,
                  1);

        engine::Text& text = *popup->optionalText1;
        // Lays the text out again at its current width to get the height it needs. The result is
        // in canvas units, hence the factor pixelsPerUnit wherever it is compared with a
        // pixelRect.
        const float need = text.font
                               ->LayOut(text.text, static_cast<float>(text.fontSize), false,
                                        engine::RectOf(text.gameObject()).rect().width)
                               .size.y;
        const engine::Rect view = engine::RectOf(popup->messageView->gameObject()).pixelRect();
        const float pixelsPerUnit = 2340.0f / 1200.0f;
        EXPECT_NEAR(engine::RectOf(text.gameObject()).rect().height, need, 0.5f) << "the text's box is its height";
        if (c.text == endless) {
            EXPECT_LT(view.height, need * pixelsPerUnit) << "a message past the screen scrolls";
        } else {
            EXPECT_NEAR(view.height, need * pixelsPerUnit, 1) << "the window grows to its message";
        }
        if (c.text == "Hello") shortHeight = box.height;
        if (c.buttons == 2) {
            EXPECT_GT(box.height, shortHeight);
        }

        // The shown buttons stack one under the other from just below the message; the link button
        // of a message without a link leaves no hole.
        std::vector<engine::Rect> shown;
        // The link button's reference can be empty when the message has no link, so it is tested
        // before its object is touched.
        for (const auto& b : popup->buttons)
            if (b && b->gameObject().activeSelf()) shown.push_back(engine::RectOf(b->gameObject()).pixelRect());
        ASSERT_EQ(static_cast<int>(shown.size()), c.buttons);
        // Pixel y grows upwards, so the walk starts at the lower edge of the message view and
        // moves down. Each button's top must lie below the previous edge by more than 0 and less
        // than 30 units, which is 58.5 pixels.
        float above = view.yMin();
        for (const engine::Rect& b : shown) {
            EXPECT_LT(above - b.yMax(), 30 * pixelsPerUnit) << "a gap above a button";
            EXPECT_GT(above - b.yMax(), 0) << "a button over what is above it";
            above = b.yMin();
        }
        // After the loop `above` is the bottom of the last button, so this measures the window's
        // lower margin: 24 units, or 46.8 pixels, within one pixel.
        EXPECT_NEAR(above - box.yMin(), 24 * pixelsPerUnit, 1) << "the window ends under its last button";
        // The dismissed popup gets a frame to go away before the next case opens its own.
        popup->DismissPopup();
        world->Step(0.02f);
    }
    // The screen size outlives this world, so it is set back for the tests that run later.
    engine::Screen::SetSize(1280, 720);
}

TEST_F(Progression, ARewardIsAnnouncedAtStart) {
    MyPlayerPrefs::SetInt("rewarded", 1);
    MyPlayerPrefs::SetInt("rewardAmount", 150);
    StartScene();
    // The flag is cleared once the reward is announced, so the next scene start does not find it
    // set again.
    EXPECT_EQ(MyPlayerPrefs::GetInt("rewarded"), 0);
    EXPECT_TRUE(engine::Log::Contains("yay"));
}

}  // namespace
}  // namespace kestrune
