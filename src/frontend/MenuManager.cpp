/*
 * Runs the main menu: it fills the screen from the stored preferences, keeps the name and level
 * display current, and writes the choices back before another scene loads. Start also counts
 * visits, which leads to the review request, and on phones plans reminder notifications.
 * Preferences carry the name, side and language across scene loads, while a static flag tells
 * Start that a reload is only a language switch.
 */
#include "src/frontend/MenuManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/frontend/AdMobInitializer.h"
#include "src/frontend/ModelSoldier.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/SettingsManager.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/FirstStart.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"

namespace kestrune {

namespace {
constexpr int reviewAfterVisits = 14;
// After a request the count restarts here, so the next one comes 115 visits later, when it reaches
// 15.
constexpr int visitsAfterReview = -100;

struct ReminderText {
    const char* title;
    const char* body;
    const char* chineseTitle;
    const char* chineseBody;
};
constexpr ReminderText reminderTexts[] = {
    {"Try some new modes!", "Third person is available in settings.", "尝试一些新玩法吧！", "第三人称视角练习吃鸡。"},
    {"Try some multiplayer!", "Tanks and planes work in multiplayer as well. Play with a friend?", "多人模式玩玩？",
     "多人可以开坦克飞机了！！！"},
    {"Come back and hone your skills", "Try using a silencer in combat!", "联系一下你的技巧？", "试试各种配件吧？"},
    {"Drive a plane!", "Vehicles are fun to use!", "尝试开一下坦克？", "试一试坦克大战吧！"},
    {"Drive a tank!", "Try fighting in tank combat!", "尝试开飞机？", "也可以用枪打飞机的（多人模式）"},
};
const engine::NotificationChannel reminderChannel{"channel_1", "Default Game Channel", "Generic notifications"};
}  // namespace

ReviewRequest DesktopReviewRequest() {
    // No store review on a desktop computer: the request completes with an error, never a success.
    return [](ReviewDone done) { done(std::string("not available on this platform")); };
}

// The separators are all ASCII, so they never match a byte inside a multi-byte UTF-8 character:
// "a|b=c" becomes "abc", and accented or Chinese letters stay whole.
std::string StripNameSeparators(std::string name) {
    std::erase_if(name, [](char c) { return c == '|' || c == '=' || c == ':' || c == '+' || c == '&'; });
    return name;
}

void MenuManager::Start() {
    localStorage = gameObject().GetComponent<PlayerDatas>();
    if (!displayImages.empty()) {
        // One picture is chosen for each start of the menu; the loop hides the others.
        const int pick = engine::Random::Range(0, static_cast<int>(displayImages.size()));
        for (int i = 0; i < static_cast<int>(displayImages.size()); ++i)
            if (displayImages[i]) displayImages[i]->SetActive(i == pick);
    }

    PlayerPrefsData prefs = MyPlayerPrefs::LoadData();
    // The copy shows which values the first-start step changed. Only sensitivity and pistol are
    // written back, and only when they differ.
    PlayerPrefsData before = prefs;
    ApplyFirstStartValues(prefs);
    if (prefs.GetFloat("sensitivity") != before.GetFloat("sensitivity"))
        MyPlayerPrefs::SetFloat("sensitivity", prefs.GetFloat("sensitivity"));
    if (prefs.GetInt("pistol") != before.GetInt("pistol")) MyPlayerPrefs::SetInt("pistol", prefs.GetInt("pistol"));

    ApplyMasterVolume();
    isMobile = engine::Platform::deviceType() == engine::DeviceType::Handheld;
    if (isMobile) {
        ScheduleNotification();
        for (auto& object : hideOnMobile)
            if (object) engine::Destroy(object.get());
    }

    // A rebuild for a language switch is the same visit.
    if (languageRebuild) {
        // The flag is static because the reload replaces this component; it is cleared here so the
        // next ordinary start counts again.
        languageRebuild = false;
    } else {
        CountVisit();
    }

    // -1 is not an option of the dropdown, so it becomes 0 before the dropdown is filled.
    if (MyPlayerPrefs::GetInt("alliance") == -1) MyPlayerPrefs::SetInt("alliance", 0);
    if (allianceDropdown) allianceDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("alliance"));
    if (playerNameInput) playerNameInput->SetTextWithoutNotify(MyPlayerPrefs::GetString("playerName"));
    // Comes after the dropdown is filled, because the skin is worked out from its value.
    SkinsUpdate();
}

void MenuManager::CountVisit() {
    int visits = MyPlayerPrefs::GetInt("Visits") + 1;
    MyPlayerPrefs::SetInt("Visits", visits);
    engine::Log::Write(std::to_string(visits) + "_visits");
    if (visits > reviewAfterVisits) {
        // Reset before the answer arrives, so a failed request also waits for the next round.
        MyPlayerPrefs::SetInt("Visits", visitsAfterReview);
        engine::Log::Write("asked for review");
        if (requestReview) {
            // The callback holds its own copy of the launcher, not this menu, so it may finish
            // after the scene has changed.
            auto launch = launchReview;
            requestReview([launch](std::optional<std::string> error) {
                if (error) {
                    engine::Log::Write("review not available: " + *error);
                    return;
                }
                if (launch) launch();
            });
        }
    }
}

// Tried every frame, since the advert may finish loading long after the menu opens. It needs a
// handheld device, a loaded rewarded advert and canRewardDaily equal to 1; spawned then stops a
// second popup.
void MenuManager::ShowDailyPopup() {
    if (spawned || !localStorage || !rewardedAdsMaster) return;
    if (engine::Platform::deviceType() != engine::DeviceType::Handheld) return;
    if (!rewardedAdsMaster->admobControl || !rewardedAdsMaster->admobControl->RewardedLoaded()) return;
    if (MyPlayerPrefs::GetInt("canRewardDaily") != 1) return;
    localStorage->CreatePopup(dailyLoginPrefab, CustomFunctions::TranslateText("Streak: ") +
                                                    std::to_string(localStorage->myData.consecutiveSigninDays) +
                                                    CustomFunctions::TranslateText(" day(s)"));
    spawned = true;
}

void MenuManager::Update() {
    ShowDailyPopup();
    if (playerNameInput) {
        std::string clean = StripNameSeparators(playerNameInput->text());
        // Written back only when something was removed, so ordinary typing is left undisturbed.
        if (clean != playerNameInput->text()) playerNameInput->SetText(clean);
    }
    if (!localStorage) return;
    const SaveData& data = localStorage->myData;
    if (levelBarr) {
        // The bar's horizontal scale is the share of the level done: 30 of 120 gives 0.25. A zero
        // upgradeXp gives an empty bar instead of a division by zero.
        const float fraction =
            data.upgradeXp > 0 ? static_cast<float>(data.xp) / static_cast<float>(data.upgradeXp) : 0;
        levelBarr->transform().SetLocalScale({fraction, 1, 1});
    }
    if (levelText)
        levelText->text = CustomFunctions::TranslateText("Level") + " " + std::to_string(data.xpLevel) + " (" +
                          std::to_string(data.xp) + "/" + std::to_string(data.upgradeXp) + ")";
}

void MenuManager::ToScene(int index) {
    if (allianceDropdown) MyPlayerPrefs::SetInt("alliance", allianceDropdown->value());
    // An empty name becomes "Player" before it is stored below, so the next scene finds a name.
    if (playerNameInput && playerNameInput->text().empty()) playerNameInput->SetTextWithoutNotify("Player");
    if (localStorage) localStorage->SaveFile();
    if (playerNameInput) MyPlayerPrefs::SetString("playerName", playerNameInput->text());
    gameObject().world().LoadScene(index);
}

void MenuManager::SetLanguage(const std::string& language) {
    // Stored before the reload, so the rebuilt menu already reads the new language.
    MyPlayerPrefs::SetString("language", language);
    // The name and side typed so far survive the rebuild; an empty name stays empty.
    if (allianceDropdown) MyPlayerPrefs::SetInt("alliance", allianceDropdown->value());
    if (playerNameInput) MyPlayerPrefs::SetString("playerName", playerNameInput->text());
    // Must be set before the scene loads, or the new Start would count another visit.
    languageRebuild = true;
    gameObject().world().LoadScene(gameObject().world().activeSceneIndex());
}

void MenuManager::ToggleFullscreen() { engine::Screen::SetFullScreen(!engine::Screen::fullScreen()); }

void MenuManager::ScheduleNotification() {
    if (!manager.initialized()) manager.Initialize({reminderChannel});
    bool anyScheduled = false;
    const std::vector<engine::LocalNotification> pending = manager.PendingNotifications();
    for (std::size_t i = 0; i < pending.size(); ++i) {
        anyScheduled = anyScheduled || pending[i].scheduled;
        // Each menu start moves pending reminders to between about 4 and 8.7 days from now, so a
        // player who returns often keeps postponing them.
        manager.SetDeliveryTime(i, manager.Now() + engine::Random::Range(350000, 750000));
    }
    // A first reminder comes sooner, after about 2.3 to 4 days.
    if (!anyScheduled) ShowNotificationAfterDelay(engine::Random::Range(200000, 350000));
}

void MenuManager::ShowNotificationAfterDelay(int sec) {
    // The bound 5 is the number of rows in reminderTexts and must change with it. Title and body
    // come from the same row, in the language current now, not at delivery.
    const ReminderText& row = reminderTexts[engine::Random::Range(0, 5)];
    const bool chinese = CustomFunctions::IsChinese();
    ShowNotificationAfterDelay(chinese ? row.chineseTitle : row.title, chinese ? row.chineseBody : row.body,
                               manager.Now() + sec);
}

void MenuManager::ShowNotificationAfterDelay(const std::string& title, const std::string& body, std::int64_t time) {
    std::optional<engine::LocalNotification> notification = manager.CreateNotification();
    // When no notification can be created, the reminder is dropped silently.
    if (!notification) return;
    notification->title = title;
    notification->body = body;
    notification->deliveryTime = time;
    manager.ScheduleNotification(std::move(*notification));
}

void MenuManager::SkinsUpdate() {
    // Options 0 and 1 both stand for the first team's Russian skin, 2 for the American one.
    const int option = allianceDropdown ? allianceDropdown->value() : 0;
    // Options 0 and 1 give 0 and option 2 gives 1; a negative value also gives 0.
    soldierCountry = option <= 0 ? 0 : option - 1;
    if (soldierModel) {
        // Country and weapon are set first, because UpdateSkinAndWeapon shows whatever these
        // fields hold.
        soldierModel->soldierCountry = soldierCountry;
        soldierModel->weapon = MyPlayerPrefs::GetInt("mainGun");
        soldierModel->UpdateSkinAndWeapon();
    }
    if (onSkinChanged) onSkinChanged(soldierCountry, MyPlayerPrefs::GetInt("mainGun"));
}

}  // namespace kestrune
