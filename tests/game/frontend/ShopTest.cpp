// The shop scene as a plain start builds it from its assets, and the reward arithmetic of the advert
// button. No advertising service answers here (the web host is a loopback port nobody listens on);
// the adverts themselves are played against kestrune-server in tests/online.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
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
#include "src/frontend/AdMobInitializer.h"
#include "src/frontend/Popup.h"
#include "src/frontend/ReviewButton.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ShopManager.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/scenes/MenuScene.h"
#include "src/scenes/ShopScene.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

TEST(RewardWheel, PrizeOddsAndExperienceArithmetic) {
    // Values sit just below and exactly on each boundary, and a boundary belongs to the prize
    // above it: 0.6199 is still an attachment, 0.62 already a weapon. The top value 1.0 counts as
    // a perk, so no draw from 0 to 1 is without a prize.
    const std::pair<float, WheelPrize> odds[] = {
        {0.0f, WheelPrize::Attachment}, {0.6199f, WheelPrize::Attachment}, {0.62f, WheelPrize::Weapon},
        {0.6999f, WheelPrize::Weapon},  {0.70f, WheelPrize::Experience},   {0.7799f, WheelPrize::Experience},
        {0.78f, WheelPrize::Perk},      {1.0f, WheelPrize::Perk},
    };
    for (const auto& [r, prize] : odds) EXPECT_EQ(WheelPrizeFor(r), prize) << r;
    // Level 9: sqrt(16) = 4, so 140 to 300; level 1: sqrt(8) × 35 = 98.99 truncates to 98.
    const std::tuple<int, int, int> experience[] = {
        {9, 35, 140}, {9, 75, 300}, {1, 35, 98}, {1, 75, 212}, {2, 50, 150}};
    // The factor is the root of level + 7. Level 2 gives sqrt(9) = 3, so 3 × 50 = 150; level 1
    // with 75 gives 212.13, cut to 212.
    for (const auto& [level, a, n] : experience) EXPECT_EQ(ExperiencePrize(level, a), n) << level << " " << a;
}

TEST(DailyReward, TwentyFivePerStreakDayOnSeventyFiveDoubledWithTheVideo) {
    // The video doubles the whole sum, not just the streak part: day 10 pays 75 + 250 = 325, and
    // (75 + 250) × 2 = 650.
    const std::tuple<int, bool, int> cases[] = {{0, false, 75}, {0, true, 150}, {10, false, 325}, {10, true, 650}};
    for (const auto& [streak, watched, amount] : cases) EXPECT_EQ(DailyRewardAmount(streak, watched), amount);
}

// A test writes a profile and preferences first and calls Open afterwards, because the scene takes
// them up as it loads. Changing the file under an open scene needs another Open to show.
class Shop : public testing::ProfileFolders {
protected:
    // The scene builders registered in Open keep pointers to these two asset sets, so they must
    // outlive the world. Being declared before it, they are also destroyed after it.
    ShopAssets shopAssets;
    MenuAssets menuAssets;
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        ProfileFolders::SetUp();
        auto shop = LoadShopAssets();
        ASSERT_TRUE(shop) << shop.error;
        shopAssets = *shop.value;
        auto menu = LoadMenuAssets();
        ASSERT_TRUE(menu) << menu.error;
        menuAssets = *menu.value;
        // No advertising service: nobody listens on this loopback port.
        MyPlayerPrefs::SetString(webHostKey, "127.0.0.1:1");
        // A fixed seed makes the draws from engine::Random repeat from run to run, so the tests
        // that spin many times do not pass or fail by luck.
        engine::Random::InitState(7);
    }
    // The reverse of the set-up: the world goes first, while the advert service and the profile
    // folders its objects may use are still in place.
    void TearDown() override {
        world.reset();
        engine::MobileAds::Reset();
        ProfileFolders::TearDown();
    }
    // Starts a new world each time, so nothing carries over from an earlier call except what is on
    // disk or in the preferences. Both scenes are registered because the back button and the
    // menu's shop button lead from one to the other.
    void Open(int index) {
        world = std::make_unique<engine::World>();
        const ShopAssets* shop = &shopAssets;
        const MenuAssets* menu = &menuAssets;
        world->RegisterScene(shopSceneIndex, "Shop", [shop](engine::World& w) { BuildShopScene(w, *shop); });
        world->RegisterScene(mainMenuSceneIndex, "Menu", [menu](engine::World& w) { BuildMainMenuScene(w, *menu); });
        ASSERT_TRUE(world->LoadSceneNow(index));
        world->Step(0.02f);
    }
    // Frames until done() holds, bounded in wall time; the network thread gets its turn in between.
    bool StepUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int frame = 0; frame < 5000 && std::chrono::steady_clock::now() < end; ++frame) {
            world->Step(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, because the network thread may have finished during the last sleep,
        // after the condition was last checked.
        return done();
    }
    // Simulated time only, with no waiting: Steps(3) is about 60 frames of 0.05 s. Work that
    // depends on the network thread needs StepUntil instead.
    void Steps(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) world->Step(0.05f);
    }
    static SaveData Profile(int money) {
        SaveData data;
        data.money = money;
        return data;
    }
    // Returns void because ASSERT_TRUE can only be used in a function that does.
    static void Write(const SaveData& data) { ASSERT_TRUE(BinaryPlayerSave::SaveData(data)); }
    // Looked up afresh on each call, so the result belongs to the scene now loaded. A pointer kept
    // from before another Open would refer to a destroyed world.
    static ShopManager* Manager() { return engine::GameObject::Find("Shop")->GetComponent<ShopManager>(); }
    static PlayerDatas* Datas() { return engine::GameObject::Find("Shop")->GetComponent<PlayerDatas>(); }
    // Null when the object is absent or carries no button. Callers that use the result at once
    // rely on the scene having it.
    static engine::Button* ButtonNamed(const char* name) {
        engine::GameObject* o = engine::GameObject::Find(name);
        return o ? o->GetComponent<engine::Button>() : nullptr;
    }
    // The message of the prize popup on screen, or empty.
    static std::string PopupText() {
        engine::GameObject* popup = engine::GameObject::Find("MessagePopup");
        if (!popup) return {};
        return popup->GetComponent<Popup>()->optionalText1->text;
    }
    // Every weapon, with every attachment the wheel grants, and both wheel-only perks.
    static SaveData OwnsEverything() {
        // Leaves the wheel nothing but experience to give. Tests then take a single item away to
        // make that the only other possible prize. The 14000 coins pay for 40 spins.
        SaveData data = Profile(350 * 40);
        // Stands outside any world; it is needed only for its attachment table, which lists every
        // weapon id used here.
        PlayerDatas catalogue;
        for (const auto& [id, attachments] : catalogue.gunAttachmentsAvailable)
            data.weaponsUnlocked.Add(id, ShopWeapon(id, attachments, {}));
        data.perksUnlocked = {0, 4, 7};
        return data;
    }
};

TEST_F(Shop, TheWheelTakes350CoinsAndNotOneLessAndItsPrizeShowsWhenItStops) {
    // One coin short: the balance in memory, the wheel and the saved file must all stay as they
    // were.
    Write(Profile(349));
    Open(shopSceneIndex);
    ButtonNamed("SpinButton")->onClick.Invoke();
    EXPECT_EQ(Datas()->myData.money, 349);
    EXPECT_FALSE(Manager()->spinning());
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 349);

    Write(Profile(350));
    Open(shopSceneIndex);
    // A copy, since the spin changes myData in place; the reference taken after the spin would
    // otherwise be compared with itself.
    const SaveData before = Datas()->myData;
    ButtonNamed("SpinButton")->onClick.Invoke();
    const SaveData& after = Datas()->myData;
    EXPECT_EQ(after.money, 0);
    // Exactly one prize: one more attachment, weapon or perk, or some experience.
    auto attachments = [](const SaveData& d) {
        std::size_t n = 0;
        for (const auto& [id, weapon] : d.weaponsUnlocked) n += weapon.attachments.size();
        return n;
    };
    // Experience counts as one however much it is, while the other gains count items. A new weapon
    // that arrived with attachments would push the sum above one and fail.
    const int gains = static_cast<int>(attachments(after) - attachments(before)) +
                      static_cast<int>(after.weaponsUnlocked.size() - before.weaponsUnlocked.size()) +
                      static_cast<int>(after.perksUnlocked.size() - before.perksUnlocked.size()) +
                      (after.xp > before.xp ? 1 : 0);
    EXPECT_EQ(gains, 1);
    // Saved at once; the popup waits for the wheel.
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 0);
    EXPECT_TRUE(Manager()->spinning());
    EXPECT_EQ(PopupText(), "");
    Steps(3);
    EXPECT_FALSE(Manager()->spinning());
    EXPECT_NE(PopupText(), "");
}

TEST_F(Shop, WithEverythingOwnedEverySpinIsExperienceWithinTheLevelsRange) {
    SaveData data = OwnsEverything();
    data.xpLevel = 9;
    data.xp = 0;
    Write(data);
    Open(shopSceneIndex);
    PlayerDatas* datas = Datas();
    const SaveData before = datas->myData;
    for (int spin = 0; spin < 30; ++spin) {
        SCOPED_TRACE(spin);
        const int xp = datas->myData.xp;
        // Called again with no frame in between, so a prize has to be granted within the call
        // itself and not when the wheel stops.
        Manager()->SpinReward();
        const int gained = datas->myData.xp - xp;
        // At level 9 the factor is sqrt(16) = 4, so the limits are 35 × 4 = 140 and 75 × 4 = 300.
        EXPECT_GE(gained, 140);
        EXPECT_LE(gained, 300);
        // WheelPrizeFor names experience only from 0.70 up to 0.78. Thirty out of thirty therefore
        // shows that a draw for something already owned turns into experience.
        EXPECT_EQ(Manager()->lastPrize, WheelPrize::Experience);
        // Level-ups would change the range; keep the level.
        datas->myData.xp = 0;
    }
    // Falling back to experience must not leave duplicates or other traces in the lists of perks
    // and weapons.
    EXPECT_EQ(datas->myData.perksUnlocked, before.perksUnlocked);
    EXPECT_EQ(datas->myData.weaponsUnlocked, before.weaponsUnlocked);
    Steps(3);
    const std::string text = PopupText();
    EXPECT_NE(text.find(" xp"), std::string::npos) << text;
}

TEST_F(Shop, AttachmentPrizesFillEachListInCatalogueOrderAndTheS686GetsNone) {
    // A fresh profile's weapons (M4, M9, S686) and coins for many spins.
    Write(Profile(350 * 60));
    Open(shopSceneIndex);
    PlayerDatas* datas = Datas();
    int attachmentPrizes = 0;
    for (int spin = 0; spin < 60; ++spin) {
        Manager()->SpinReward();
        attachmentPrizes += Manager()->lastPrize == WheelPrize::Attachment;
        datas->myData.xp = 0;
    }
    // Empty lists would pass the order check below, so enough attachments must really have been
    // won first.
    EXPECT_GT(attachmentPrizes, 10);
    for (const auto& [id, weapon] : datas->myData.weaponsUnlocked) {
        SCOPED_TRACE(id);
        const std::vector<int>& order = *datas->gunAttachmentsAvailable.Find(id);
        // This has to come before std::equal, which reads as many entries of the catalogue list as
        // the weapon has attachments and would run past the end of a shorter one.
        ASSERT_LE(weapon.attachments.size(), order.size());
        // A weapon's list must be a beginning of its catalogue list. For the M4, whose list is 1,
        // 2, 4, 5, having 1, 2 is right, while 1, 4 or 2, 1 would fail.
        EXPECT_TRUE(std::equal(weapon.attachments.begin(), weapon.attachments.end(), order.begin()));
    }
    EXPECT_TRUE(datas->myData.weaponsUnlocked.Find(9)->attachments.empty());
    // 60 spins give the M4 its whole list: red dot, ACOG, silencer, extended magazine.
    EXPECT_EQ(datas->myData.weaponsUnlocked.Find(0)->attachments, (std::vector<int>{1, 2, 4, 5}));
    // Only the wheel-only weapons and perks came as prizes.
    for (const auto& [id, weapon] : datas->myData.weaponsUnlocked)
        EXPECT_TRUE(id == 0 || id == 4 || id == 9 || id == 7 || id == 11) << id;
    // Perk 0 is the one owned from the start; 4 and 7 are those the wheel can add.
    for (int perk : datas->myData.perksUnlocked) EXPECT_TRUE(perk == 0 || perk == 4 || perk == 7) << perk;
}

TEST_F(Shop, PrizeTextsInEnglishAndChinese) {
    struct Case {
        std::string language;
        SaveData profile;
        std::string text;
    };
    // Only one prize can be given: the M4's last attachment, then the wheel's perk.
    SaveData attachmentOnly = OwnsEverything();
    // The full list is 1, 2, 4, 5, so only 5, the extended magazine, is left to win.
    attachmentOnly.weaponsUnlocked.Find(0)->attachments = {1, 2, 4};
    SaveData perkOnly = OwnsEverything();
    // Perk 4 is missing, so the Sprinter is the only prize left besides experience.
    perkOnly.perksUnlocked = {0, 7};
    const Case cases[] = {
        {"English", attachmentOnly, "Extended Mag for M4"},
        {"Chinese", attachmentOnly, "扩容弹匣 配件给 M4"},
        {"English", perkOnly, "Sprinter (perk)"},
        {"Chinese", perkOnly, "跑步高手 (技能)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + " " + c.text);
        MyPlayerPrefs::SetString("language", c.language);
        Write(c.profile);
        Open(shopSceneIndex);
        // Relies on lastPrize being Experience in a freshly opened shop; with another starting
        // value the loop would not spin at all. The perk comes up only for draws from 0.78, so
        // several spins may be needed, and the profile's coins cover all 20.
        for (int spin = 0; spin < 20 && Manager()->lastPrize == WheelPrize::Experience; ++spin) {
            Manager()->SpinReward();
            Steps(3);
            // An experience popup is removed before the next spin, because PopupText finds popups
            // by name and could otherwise return the old text.
            if (Manager()->lastPrize == WheelPrize::Experience)
                if (auto* popup = engine::GameObject::Find("MessagePopup")) engine::Destroy(popup);
        }
        EXPECT_EQ(PopupText(), c.text);
    }
}

TEST_F(Shop, RemovingAdvertsCostsExactly550OnceAndLeavesTheVideos) {
    Write(Profile(550));
    Open(shopSceneIndex);
    engine::Button* noAds = ButtonNamed("NoAdsButton");
    ASSERT_TRUE(noAds->interactable);
    noAds->onClick.Invoke();
    EXPECT_EQ(Datas()->myData.money, 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("blockedAds"), 1);
    EXPECT_FALSE(noAds->interactable);
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 0);

    // A second press, even with the coins, does nothing; the button stays off on the next visit.
    Write(Profile(1100));
    Open(shopSceneIndex);
    EXPECT_FALSE(ButtonNamed("NoAdsButton")->interactable);
    // Calling the manager directly goes past the disabled button, so this checks that RemoveAds
    // itself refuses a second purchase. The 1100 coins would pay for it twice over.
    Manager()->RemoveAds();
    EXPECT_EQ(Datas()->myData.money, 1100);
    // The video button is still there and still the video button.
    EXPECT_NE(engine::GameObject::Find("Freecoinsvid")->GetComponent<RewardedAdsButton>(), nullptr);

    // With the flag cleared, only the price can stop the purchase: 549 is one coin short of 550.
    // The flag lives in the preferences, so writing a new profile does not clear it.
    MyPlayerPrefs::SetInt("blockedAds", 0);
    Write(Profile(549));
    Open(shopSceneIndex);
    Manager()->RemoveAds();
    EXPECT_EQ(Datas()->myData.money, 549);
    EXPECT_EQ(MyPlayerPrefs::GetInt("blockedAds"), 0);
}

TEST_F(Shop, WithoutAnAdvertTheButtonsStayInertAndTheBackButtonLeads) {
    MyPlayerPrefs::SetInt("playAdsTimer", 5);
    Write(Profile(100));
    Open(shopSceneIndex);
    // The load fails on its own time. Until this message is logged, an inert button could simply
    // mean that the request is still under way.
    EXPECT_TRUE(
        StepUntil([] { return engine::Log::Contains("HandleRewardedAdFailedToLoad event received with message: "); }));
    engine::Button* video = ButtonNamed("Freecoinsvid");
    EXPECT_FALSE(video->interactable);
    auto* ads = video->gameObject().GetComponent<RewardedAdsButton>();
    // Both calls bypass the disabled button. Without a loaded advert they must open no panel and
    // leave the threshold and the playAdsTimer count alone.
    ads->ShowRewardedVideo();
    ads->ShowInterstitial();
    EXPECT_EQ(ads->calledThreshold, 0);
    EXPECT_EQ(engine::GameObject::Find("AdvertPanel"), nullptr);
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 5);
    // Desktop: no review button.
    EXPECT_EQ(engine::GameObject::Find("ReviewButton"), nullptr);
    ButtonNamed("BackButton")->onClick.Invoke();
    // The click only asks for the scene; the change is visible after the next step.
    world->Step(0.02f);
    EXPECT_EQ(world->activeSceneIndex(), mainMenuSceneIndex);
}

TEST_F(Shop, TheMenusShopButtonOpensTheShop) {
    Open(mainMenuSceneIndex);
    engine::Button* shop = ButtonNamed("ShopButton");
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->interactable);
    shop->onClick.Invoke();
    world->Step(0.02f);
    EXPECT_EQ(world->activeSceneIndex(), shopSceneIndex);
    EXPECT_NE(engine::GameObject::Find("Shop"), nullptr);
}

TEST_F(Shop, TheAdvertisingObjectSurvivesSceneChangesAndItsCopiesGo) {
    // Set before the scenes are built, since whether the review button is there depends on the
    // device type.
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    Open(mainMenuSceneIndex);
    engine::GameObject* first = engine::GameObject::Find("AdMobManager");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AdMobInitializer::instance.get(), first);
    // Loads within the same world. Open would create a new one, in which no object could survive
    // the change.
    world->LoadScene(shopSceneIndex);
    world->Step(0.02f);
    world->Step(0.02f);
    EXPECT_EQ(world->FindObjectsOfType<AdMobInitializer>().size(), 1u);
    // The same pointer as before: the object from the menu stayed, and it was the shop's own copy
    // that went.
    EXPECT_EQ(engine::GameObject::Find("AdMobManager"), first);
    // Its button is the one of the scene on screen now.
    EXPECT_EQ(first->GetComponent<AdMobInitializer>()->Controller(),
              engine::GameObject::Find("Freecoinsvid")->GetComponent<RewardedAdsButton>());
    // Handheld: the review button stays.
    EXPECT_NE(engine::GameObject::Find("ReviewButton"), nullptr);
}

// No advert can play here, so these tests call the button's reward steps directly, as if a video
// had ended.
class AdvertRewards : public Shop {};

TEST_F(AdvertRewards, DailyRewardGoesToTheFileAndIsAnnouncedAfterTheReload) {
    SaveData data = Profile(100);
    data.consecutiveSigninDays = 10;
    Write(data);
    MyPlayerPrefs::SetInt("canRewardDaily", 1);
    Open(mainMenuSceneIndex);
    auto* button = engine::GameObject::Find("Freecoinsvid")->GetComponent<RewardedAdsButton>();
    // Streak 10 with the video gives (75 + 250) × 2 = 650, so the saved balance goes from 100 to
    // 750. The reward is written to the file, and the reloaded scene reads it from there.
    button->CreateDailyReward(true);
    EXPECT_EQ(MyPlayerPrefs::GetInt("canRewardDaily"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("rewardAmount"), 650);
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 750);
    EXPECT_TRUE(engine::Log::Contains("finished and rewarded!"));
    world->Step(0.02f);  // the reload
    world->Step(0.02f);
    // The flag asks the next scene load to announce the reward; it is cleared once that is done,
    // so the popup does not return on later visits.
    EXPECT_EQ(MyPlayerPrefs::GetInt("rewarded"), 0);
    EXPECT_EQ(PopupText(), "You received 650 coins!");
    EXPECT_EQ(engine::GameObject::Find("MenuMaster")->GetComponent<PlayerDatas>()->myData.money, 750);
}

TEST_F(AdvertRewards, AVideoRewardAtNoVideosLeftLeavesTheCountNegative) {
    SaveData data = Profile(100);
    data.availableVideos = 0;
    Write(data);
    Open(shopSceneIndex);
    auto* button = engine::GameObject::Find("Freecoinsvid")->GetComponent<RewardedAdsButton>();
    button->RewardPlayer();
    const SaveData saved = BinaryPlayerSave::LoadData();
    EXPECT_EQ(saved.availableVideos, -1);
    // The amount is drawn at random, so the saved money is checked against the amount recorded in
    // the preferences and not against a fixed sum.
    const int amount = MyPlayerPrefs::GetInt("rewardAmount");
    EXPECT_GE(amount, 125);
    EXPECT_LE(amount, 189);
    EXPECT_EQ(saved.money, 100 + amount);
    EXPECT_EQ(MyPlayerPrefs::GetInt("rewarded"), 1);
    // FinishedRewarded follows "daily": the shop's button is not the daily one.
    EXPECT_EQ(MyPlayerPrefs::GetInt("daily"), 0);
    // With "daily" at 0 this takes the video path and uses up another video, from -1 to -2; the
    // count is not held at zero.
    button->FinishedRewarded();
    EXPECT_EQ(BinaryPlayerSave::LoadData().availableVideos, -2);
}

TEST_F(AdvertRewards, TheDailyPopupIsForHandheldDevicesWithALoadedVideoOnly) {
    // No advert loads here: even on a phone with the reward due, no popup.
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    MyPlayerPrefs::SetInt("canRewardDaily", 1);
    Open(mainMenuSceneIndex);
    // A second of frames gives the popup time to appear, so its absence means something. Device
    // and due reward both fit; only the loaded video is lacking.
    Steps(1);
    EXPECT_EQ(engine::GameObject::Find("DailyRewardPopup"), nullptr);
}

}  // namespace
}  // namespace kestrune
