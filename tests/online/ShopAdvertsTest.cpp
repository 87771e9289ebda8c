// The adverts end to end on loopback: the real kestrune-server serves its house adverts and the menu
// and shop scenes of this process request, show and reward them. Every wait is bounded in wall time
// and the server process is stopped at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Adverts.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/AdMobInitializer.h"
#include "src/frontend/AdvertPanel.h"
#include "src/frontend/Popup.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/SceneIndexes.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/MenuScene.h"
#include "src/scenes/ShopScene.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/online/ChildProcess.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// kestrune-server on free loopback ports with one-second adverts; its web port read from its first line.
class AdvertServer {
public:
    // The process starts in the initialiser list, so the body can read its first line. webPort
    // keeps its 0 when there is no line, no key or no number after it, and SetUp takes that as a
    // failed start.
    explicit AdvertServer(const std::filesystem::path& config)
        : process({KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "1", "--matches", "1",
                   "--config", config.string()},
                  true) {
        // The read end stays open while the server runs: a line written into a closed pipe would kill it.
        const std::string line = process.FirstLine().value_or("");
        const std::string key = "web port ";
        // In "match ports 5001, web port 5002" the key is at 18 and is 9 long, so the digits start
        // at 27; from_chars stops at the first character that is not a digit.
        if (const std::size_t at = line.find(key); at != std::string::npos) {
            const char* digits = line.data() + at + key.size();
            std::from_chars(digits, line.data() + line.size(), webPort);
        }
    }
    // Lets a test end the server early while the object, and the port it had, stay available.
    void Stop() { process.Stop(SIGTERM); }
    int webPort = 0;

private:
    testing::ChildProcess process;
};

// Builds the menu and shop scenes in a world of their own and lets them fetch adverts from a
// server child process. SetUp writes the server's configuration, starts it and stores its address
// in the preferences; a test then saves a profile with Write, calls Open and steps until the log,
// the panel or a button shows the result. Profile and preferences must be written before Open,
// because the scene works from them. Checks on money read the saved profile again.
class ShopAdverts : public testing::ProfileFolders {
protected:
    std::unique_ptr<AdvertServer> server;
    std::unique_ptr<engine::World> world;

    // A fatal failure here makes googletest skip the test body but still run TearDown, which
    // therefore has to cope with a world or server that was never made.
    void SetUp() override {
        ProfileFolders::SetUp();
        const auto config = root / "server.json";
        // The neighbouring literals join into one JSON text. The temporary stream closes at the
        // end of the statement, so the file is complete before the server is started on it.
        std::ofstream(config) << R"({"adverts": {"units": [)"
                                 R"({"id": "kestrune-rewarded", "kind": "rewarded", "duration": 1},)"
                                 R"({"id": "kestrune-interstitial", "kind": "interstitial", "duration": 1}]}})";
        server = std::make_unique<AdvertServer>(config);
        ASSERT_GT(server->webPort, 0) << "kestrune-server did not start";
        MyPlayerPrefs::SetString(webHostKey, "127.0.0.1:" + std::to_string(server->webPort));
        // A fixed seed makes the random draws the same from run to run.
        engine::Random::InitState(11);
        auto menu = LoadMenuAssets();
        ASSERT_TRUE(menu) << menu.error;
        auto shop = LoadShopAssets();
        ASSERT_TRUE(shop) << shop.error;
        // Kept as members because the scene builders use them on every load, long after SetUp has
        // returned.
        menuAssets = *menu.value;
        shopAssets = *shop.value;
    }
    void TearDown() override {
        // The world goes first, so no scene object is still running when the server and the advert
        // state are taken away. The base class comes last, as it was set up first.
        world.reset();
        server.reset();
        engine::MobileAds::Reset();
        ProfileFolders::TearDown();
    }
    // Each call makes a fresh world, so a test can open scenes repeatedly. Both scenes are
    // registered because a test may load one again from inside the game. The single step gives the
    // new objects their first update before the test looks at them.
    void Open(int index) {
        world = std::make_unique<engine::World>();
        world->RegisterScene(mainMenuSceneIndex, "Menu",
                             [this](engine::World& w) { BuildMainMenuScene(w, menuAssets); });
        world->RegisterScene(shopSceneIndex, "Shop", [this](engine::World& w) { BuildShopScene(w, shopAssets); });
        ASSERT_TRUE(world->LoadSceneNow(index));
        world->Step(0.02f);
    }
    // Frames of 1/60 s until done() holds; between frames the network thread gets its turn.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
        const auto end = Clock::now() + limit;
        for (int frame = 0; frame < 20000 && Clock::now() < end; ++frame) {
            // Steps before it checks, so even a condition that already holds costs a frame. Game
            // time runs faster than the clock here: with at least 1 ms of sleep per frame, 5000 ms
            // allows up to about 5000 frames, or some 83 seconds of game time.
            world->Step(1.0f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }
    // Found anew on each call, because a reloaded scene has a new button; null while there is
    // none.
    static engine::Button* VideoButton() {
        engine::GameObject* o = engine::GameObject::Find("Freecoinsvid");
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    // Only for use when the scene with the video button is open, as the object is taken to exist.
    static RewardedAdsButton* VideoAds() {
        return engine::GameObject::Find("Freecoinsvid")->GetComponent<RewardedAdsButton>();
    }
    static std::string Label(engine::Button* b) { return engine::ui::LabelOf(b->gameObject())->text; }
    // The panel counts as shown when an object of that name can be found, so closing it has to
    // remove it from the search.
    static bool PanelOnScreen() { return engine::GameObject::Find("AdvertPanel") != nullptr; }
    static std::string MessageText() {
        engine::GameObject* popup = engine::GameObject::Find("MessagePopup");
        return popup ? popup->GetComponent<Popup>()->optionalText1->text : std::string();
    }
    // Until the video button can be pressed; the console lines when it cannot.
    ::testing::AssertionResult WaitForVideo() {
        if (StepUntil([] { return VideoButton() && VideoButton()->interactable; }))
            return ::testing::AssertionSuccess();
        std::string lines;
        for (const std::string& line : engine::Log::Lines()) lines += line + "\n";
        return ::testing::AssertionFailure() << "the rewarded advert did not load:\n" << lines;
    }
    // Index of the latest line equal to the whole text, or npos. The loop compares before it
    // decrements, so with three lines it visits 2, 1 and 0, and an empty log ends it at once
    // without wrapping the unsigned index.
    static std::size_t LineIndex(const std::string& line) {
        const auto& lines = engine::Log::Lines();
        for (std::size_t i = lines.size(); i-- > 0;)
            if (lines[i] == line) return i;
        return std::string::npos;
    }
    // Replaces the whole saved profile; fields not set here keep the defaults of SaveData.
    static void Write(int money, int videos) {
        SaveData data;
        data.money = money;
        data.availableVideos = videos;
        ASSERT_TRUE(BinaryPlayerSave::SaveData(data));
    }

    MenuAssets menuAssets;
    ShopAssets shopAssets;
};

TEST_F(ShopAdverts, AVideoWatchedToItsEndPaysAndOneClosedEarlyPaysNothing) {
    Write(100, 3);
    // Due, but this is a desktop computer: no daily popup.
    MyPlayerPrefs::SetInt("canRewardDaily", 1);
    Open(mainMenuSceneIndex);
    ASSERT_TRUE(WaitForVideo());
    EXPECT_TRUE(engine::Log::Contains("HandleRewardedAdLoaded event received"));
    EXPECT_EQ(Label(VideoButton()), "FREE COINS!");
    EXPECT_EQ(engine::GameObject::Find("DailyRewardPopup"), nullptr);

    VideoButton()->onClick.Invoke();
    // No frame runs between the click and this check, so the panel must open within the click
    // itself.
    ASSERT_TRUE(PanelOnScreen());
    EXPECT_TRUE(engine::Log::Contains("HandleRewardedAdOpening event received"));
    // The panel plays its second, then the reward and the close, and the menu comes back with the coins.
    ASSERT_TRUE(StepUntil([] { return !PanelOnScreen(); }, 3000ms));
    // Compares places in the log, since the reward has to be handled before the close. The "1
    // coins" is the count the advert reports; what is paid is the separate rewardAmount.
    const std::size_t rewarded = LineIndex("HandleRewardedAdRewarded event received for 1 coins");
    const std::size_t closed = LineIndex("HandleRewardedAdClosed event received");
    ASSERT_NE(rewarded, std::string::npos);
    ASSERT_NE(closed, std::string::npos);
    EXPECT_LT(rewarded, closed);
    const SaveData paid = BinaryPlayerSave::LoadData();
    const int amount = MyPlayerPrefs::GetInt("rewardAmount");
    EXPECT_GE(amount, 125);
    EXPECT_LE(amount, 189);
    // With an amount of 150, for example, the saved 100 becomes 250 and the three videos become
    // two.
    EXPECT_EQ(paid.money, 100 + amount);
    EXPECT_EQ(paid.availableVideos, 2);
    ASSERT_TRUE(StepUntil([] { return !MessageText().empty(); }, 1000ms));
    EXPECT_EQ(MessageText(), "You received " + std::to_string(amount) + " coins!");

    // The reloaded menu asked for a new advert; this one is closed at once.
    engine::Log::Clear();
    ASSERT_TRUE(WaitForVideo());
    VideoButton()->onClick.Invoke();
    ASSERT_TRUE(PanelOnScreen());
    engine::GameObject::Find("CloseButton")->GetComponent<engine::Button>()->onClick.Invoke();
    // An absent reward cannot be waited for, so the game runs on for a while to give a late one
    // time to appear.
    StepUntil([] { return false; }, 300ms);
    EXPECT_FALSE(PanelOnScreen());
    EXPECT_TRUE(engine::Log::Contains("HandleRewardedAdClosed event received"));
    // The log was cleared after the first advert; otherwise its reward line would still be found
    // here.
    EXPECT_FALSE(engine::Log::Contains("HandleRewardedAdRewarded event received"));
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 100 + amount);
    EXPECT_EQ(BinaryPlayerSave::LoadData().availableVideos, 2);
}

TEST_F(ShopAdverts, TwoMatchExitsBringTheInterstitialUnlessAdvertsAreRemoved) {
    Write(100, 3);
    // Each round resets the log, both settings and the world, so the order of the two does not
    // matter. The profile is shared, and its money must still be 100 after both.
    for (const bool blocked : {true, false}) {
        SCOPED_TRACE(blocked ? "adverts removed" : "adverts on");
        engine::Log::Clear();
        MyPlayerPrefs::SetInt("blockedAds", blocked ? 1 : 0);
        MyPlayerPrefs::SetInt("playAdsTimer", 0);
        Open(mainMenuSceneIndex);
        // Two exits from a match through its popup.
        for (int exit = 0; exit < 2; ++exit) {
            // The popup is created from outside a scene builder, so the scope names the world that
            // receives it. Each exit raises playAdsTimer by one, from 0 to 2 over the loop, and no
            // frame runs between the two.
            engine::World::BuildScope scope(*world);
            world->CreateObject("LeavePopup")->AddComponent<Popup>()->ChangeScene(mainMenuSceneIndex);
        }
        EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 2);
        // Kept as a value because either answer can be right. With adverts removed the wait runs
        // its full two seconds, which is what shows that nothing came.
        const bool shown = StepUntil([] { return engine::Log::Contains("interstitial ad shown"); }, 2000ms);
        EXPECT_EQ(shown, !blocked);
        if (!blocked) {
            EXPECT_TRUE(PanelOnScreen());
            // Showing the advert sets the count to -1 rather than 0, so it takes three more exits,
            // not two, to stand at 2 again.
            EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), -1);
            ASSERT_TRUE(StepUntil([] { return !PanelOnScreen(); }, 3000ms));
            EXPECT_FALSE(engine::Log::Contains("HandleRewardedAdRewarded event received"));
        } else {
            // With adverts removed the count is left where the exits put it.
            EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 2);
        }
    }
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 100);
}

TEST_F(ShopAdverts, TheEleventhAdvertOfOneButtonIsOverCalling) {
    Write(100, 3);
    Open(shopSceneIndex);
    ASSERT_TRUE(WaitForVideo());
    RewardedAdsButton* ads = VideoAds();
    // Sets the count directly instead of showing that many adverts. The limit is compared with the
    // count before this call: at the limit the call is refused, but it still adds one.
    ads->calledThreshold = advertCallLimit;
    ads->ShowRewardedVideo();
    EXPECT_TRUE(engine::Log::Contains("over calling"));
    EXPECT_FALSE(PanelOnScreen());
    EXPECT_EQ(ads->calledThreshold, advertCallLimit + 1);
    // The tenth is still shown.
    ads->calledThreshold = advertCallLimit - 1;
    ads->ShowRewardedVideo();
    EXPECT_TRUE(PanelOnScreen());
}

TEST_F(ShopAdverts, WithTheVideosUsedUpTheButtonSaysCheckLater) {
    Write(100, 0);
    Open(shopSceneIndex);
    // Waits for the log line and not for the button, which stays disabled with no videos left.
    ASSERT_TRUE(StepUntil([] { return engine::Log::Contains("HandleRewardedAdLoaded event received"); }));
    // Time for the loaded advert to reach the button, so the disabled state below is not just the
    // state before loading.
    StepUntil([] { return false; }, 200ms);
    EXPECT_EQ(Label(VideoButton()), "CHECK LATER");
    EXPECT_FALSE(VideoButton()->interactable);
    // Pressable as soon as the scene's profile has a video again.
    engine::GameObject::Find("Shop")->GetComponent<PlayerDatas>()->myData.availableVideos = 1;
    // A single frame is enough, because the button looks at the scene's profile as it updates.
    world->Step(1.0f / 60);
    EXPECT_EQ(Label(VideoButton()), "FREE COINS!");
    EXPECT_TRUE(VideoButton()->interactable);
}

TEST_F(ShopAdverts, WithTheServerStoppedTheAdvertButtonsStayInert) {
    // Stopped before the scene opens, so already the first advert request fails; the stored
    // address still points at the closed port.
    server->Stop();
    Write(100, 3);
    MyPlayerPrefs::SetInt("playAdsTimer", 5);
    Open(shopSceneIndex);
    ASSERT_TRUE(StepUntil([] { return engine::Log::Contains("HandleRewardedAdFailedToLoad event received"); }));
    StepUntil([] { return false; }, 300ms);
    EXPECT_FALSE(VideoButton()->interactable);
    // Tries both ways in, the click and the direct call, and neither may open the panel.
    VideoButton()->onClick.Invoke();
    VideoAds()->ShowRewardedVideo();
    EXPECT_FALSE(PanelOnScreen());
    // A call with no advert loaded is not counted, unlike one refused for over calling, which is.
    EXPECT_EQ(VideoAds()->calledThreshold, 0);
    // 5 is past the two exits that bring an advert, yet with none loaded the count is kept instead
    // of being reset.
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 5);
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 100);
}

TEST_F(ShopAdverts, OnAPhoneTheDailyPopupWaitsForTheVideoAndClaimsTheStreakAmount) {
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    // A phone keeps its settings in the persistent folder, not where SetUp wrote them.
    MyPlayerPrefs::SetString(webHostKey, "127.0.0.1:" + std::to_string(server->webPort));
    SaveData data;
    data.money = 100;
    // The streak decides both the popup's text and the amount paid below.
    data.consecutiveSigninDays = 2;
    ASSERT_TRUE(BinaryPlayerSave::SaveData(data));
    MyPlayerPrefs::SetInt("canRewardDaily", 1);
    Open(mainMenuSceneIndex);
    ASSERT_TRUE(StepUntil([] { return engine::GameObject::Find("DailyRewardPopup") != nullptr; })) << "no daily popup";
    engine::GameObject* popup = engine::GameObject::Find("DailyRewardPopup");
    EXPECT_EQ(popup->GetComponent<Popup>()->optionalText1->text, "Streak: 2 day(s)");
    auto* daily = popup->GetComponentInChildren<RewardedAdsButton>();
    ASSERT_NE(daily, nullptr);
    EXPECT_TRUE(daily->isDailyReward);
    StepUntil([] { return false; }, 100ms);
    // The waiting popup marks itself in the "daily" setting once frames have run.
    EXPECT_EQ(MyPlayerPrefs::GetInt("daily"), 1);
    EXPECT_TRUE(daily->myButton->interactable);
    popup->transform().Find("Claim")->gameObject().GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(MyPlayerPrefs::GetInt("canRewardDaily"), 0);
    // The claim pays 25 for each day of the streak plus 75: 25 * 2 + 75 = 125, so 100 becomes 225.
    // It is saved within the click, as no frame runs before this check.
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 100 + 25 * 2 + 75);
    ASSERT_TRUE(StepUntil([] { return !MessageText().empty(); }, 1000ms));
    EXPECT_EQ(MessageText(), "You received 125 coins!");
    // Claimed: the next visit has no daily popup.
    StepUntil([] { return false; }, 300ms);
    EXPECT_EQ(engine::GameObject::Find("DailyRewardPopup"), nullptr);
}

}  // namespace
}  // namespace kestrune
