/*
 * Keeps the player's profile in memory beside a fixed catalogue and moves it forward by experience
 * and by the server's clock. The constructor fills the catalogue from the tables below, Awake
 * loads the saved profile and grants what its level has reached, and Update turns surplus
 * experience into levels. CheckTime waits for the web service's time and hands it to
 * ApplyServerTime, which updates the daily and video fields. Changes to myData made here end in
 * SaveFile.
 */
#include "src/profile/PlayerDatas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/TimeSource.h"

namespace kestrune {

namespace {

constexpr std::int64_t dailyGap = 86500;    // one day and 100 seconds
constexpr std::int64_t streakGap = 170000;  // a missed day ends the streak
constexpr std::int64_t videoGap = 7200;     // the video allowance refills every two hours
constexpr std::int64_t longestStreak = 10;
constexpr int videosPerWindow = 3;

// earlier < t − gap, without the overflow that subtraction gives for clocks near the int64 limits.
bool MoreThanApart(std::int64_t earlier, std::int64_t t, std::int64_t gap) {
    // The order test comes first, so a clock that stands still or runs backwards counts as no gap,
    // and the unsigned difference is then the true distance.
    return t > earlier &&
           static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(earlier) > static_cast<std::uint64_t>(gap);
}

// A level of -1 keeps a row out of UnlockByLevel; attachments holds keys of attachmentNames.
struct WeaponRow {
    int id;
    const char* name;
    int level;
    std::vector<int> attachments;
};
struct PerkRow {
    int id;
    const char* name;
    int level;
    const char* english;
    const char* chinese;
};

// The reward wheel walks these in this order, so the order is part of the game.
const WeaponRow weaponRows[] = {
    {0, "M4", 1, {1, 2, 4, 5}},     {1, "M1911", 5, {5}},
    {3, "Akm", 2, {1, 2, 4, 5}},    {4, "M9", 1, {4, 5}},
    {6, "SKS", 4, {1, 2, 4, 5}},    {7, "Uzi", -1, {1, 4, 5}},
    {8, "Mp5", 6, {1, 2, 4, 5}},    {9, "S686", 1, {}},
    {10, "Deagle", 9, {5}},         {11, "VSS", -1, {1, 2, 5}},
    {12, "P17C", 7, {4, 5}},        {13, "M107", 15, {1, 2, 4, 5}},
    {14, "G36C", 10, {1, 2, 4, 5}}, {15, "G3A4", 12, {1, 2, 4, 5}},
};
const PerkRow perkRows[] = {
    {0, "No perk", 0, "No perk selected", "未选择技能"},
    {1, "Sleight of hand", 3, "+ Reloading is 15% faster", "+ 更换弹夹加快15%"},
    {2, "Juggernaut", 5, "+ Player has 15% more health\n- Player is 10% slower", "+ 生命值增加15%\n- 速度减慢10%"},
    {3, "Tighter grip", 7, "+ Side and vertical recoil is reduced by 15%", "+ 后坐力减少15%"},
    {4, "Sprinter", -1, "+ Player is 15% faster", "+ 速度增加15%"},
    {5, "Deep impact", 12, "+ Player does 12% more damage\n- Player has 5% less health",
     "+ 伤害增加12%\n- 生命值减少5%"},
    {6, "Extra frag", 17, "+ Player has an extra grenade\n- Player has 20% less ammunition",
     "+ 多一个手榴弹\n- 弹药减少20%"},
    {7, "Respiration", -1, "+ Healing is 25% faster", "+ 恢复生命值加快25%"},
    {8, "Double tap", 21, "+ Shooting is 12% faster", "+ 射击速度加快12%"},
};

}  // namespace

int LevelCurve(int level) {
    const float power = std::pow(static_cast<float>(level), 1.25f);
    // For example, level 1 needs 25, and level 2 gives 25 × 2.378 = 59.46, cut to 59.
    const float product = 25.0f * power;
    return static_cast<int>(product);
}

bool ApplyServerTime(SaveData& data, std::int64_t t) {
    bool opened = false;
    // Both tests need the old sign-in time, so it is overwritten last. With a streak of 4, a gap
    // of 100000 seconds gives 5 and one of 200000 gives 0; a streak of 10 stays at 10. A gap of
    // exactly 86500 opens nothing yet.
    if (MoreThanApart(data.lastDailySignin, t, dailyGap)) {
        // This flag goes to the settings store, while the fields of data wait for the caller to
        // save them.
        MyPlayerPrefs::SetInt("canRewardDaily", 1);
        if (MoreThanApart(data.lastDailySignin, t, streakGap))
            data.consecutiveSigninDays = 0;
        else if (data.consecutiveSigninDays < longestStreak)
            data.consecutiveSigninDays += 1;
        data.lastDailySignin = t;
        opened = true;
    }
    if (MoreThanApart(data.lastVideoWatchTime, t, videoGap)) {
        // The allowance is set, not added to: 1 video left becomes 3, so unused ones do not pile
        // up.
        data.availableVideos = videosPerWindow;
        data.lastVideoWatchTime = t;
    }
    return opened;
}

PlayerDatas::PlayerDatas() {
    for (const WeaponRow& row : weaponRows) {
        weaponNames.Add(row.id, row.name);
        gunUnlockLevels.Add(row.id, row.level);
        gunAttachmentsAvailable.Add(row.id, row.attachments);
        weapons.Add(row.id, ShopWeapon(row.id));
    }
    attachmentNames.Add(1, "Red Dot");
    attachmentNames.Add(2, "ACOG");
    attachmentNames.Add(3, "Default Scope");
    attachmentNames.Add(4, "Silencer");
    attachmentNames.Add(5, "Extended Mag");
    for (const PerkRow& row : perkRows) {
        perkUnlockLevels.Add(row.id, row.level);
        perkNames.Add(row.id, row.name);
        perkDescriptions.Add(row.id, row.english);
        perkChineseDescriptions.Add(row.id, row.chinese);
    }
}

void PlayerDatas::Awake() {
    myData = BinaryPlayerSave::LoadData();
    StartTask(CheckTime());
    // Worked out again from the level, so whatever threshold the file held is replaced before
    // LevelUpOnce compares against it.
    myData.upgradeXp = LevelCurve(myData.xpLevel);
    UnlockByLevel();
    SaveFile();
}

// Ids already owned are skipped, so repeated calls add nothing twice and leave the attachments of
// owned weapons alone. A fresh profile at level 1 gets weapons 0, 4 and 9 and perk 0. Saving is
// left to the caller.
bool PlayerDatas::UnlockByLevel() {
    bool added = false;
    for (const auto& [id, level] : gunUnlockLevels) {
        if (level == -1 || myData.xpLevel < level || myData.weaponsUnlocked.ContainsKey(id)) continue;
        myData.weaponsUnlocked.Add(id, ShopWeapon(id));
        added = true;
    }
    for (const auto& [id, level] : perkUnlockLevels) {
        if (level == -1 || myData.xpLevel < level) continue;
        if (std::find(myData.perksUnlocked.begin(), myData.perksUnlocked.end(), id) != myData.perksUnlocked.end())
            continue;
        myData.perksUnlocked.push_back(id);
        added = true;
    }
    return added;
}

void PlayerDatas::Start() {
    if (MyPlayerPrefs::GetInt("rewarded") != 1) return;
    // Cleared before the popup is built, so that one reward is announced once.
    MyPlayerPrefs::SetInt("rewarded", 0);
    CreatePopup(popupPrefab, CustomFunctions::TranslateText("You received ") +
                                 std::to_string(MyPlayerPrefs::GetInt("rewardAmount")) +
                                 CustomFunctions::TranslateText(" coins!"));
    engine::Log::Write("yay");
}

void PlayerDatas::Update() {
    if (moneyText) moneyText->text = std::to_string(myData.money);
    LevelUpOnce();
}

bool PlayerDatas::LevelUpOnce() {
    // The experience must exceed the threshold: at level 1, 25 points do nothing, while 30 leave
    // 5, pay 1 × 15 + 135 = 150 coins and lead to level 2. The payment uses the level being left,
    // so it comes before the increment. A larger surplus is worked off over later frames, one
    // level each.
    if (myData.xp <= myData.upgradeXp) return false;
    myData.xp -= myData.upgradeXp;
    myData.money += myData.xpLevel * 15 + 135;
    myData.xpLevel += 1;
    myData.upgradeXp = LevelCurve(myData.xpLevel);
    SaveFile();
    return true;
}

engine::Task PlayerDatas::CheckTime() {
    // The reply lands in shared state: the task may be stopped with its scene before it comes.
    struct Pending {
        engine::AsyncOperation done;
        std::optional<std::string> body;
    };
    auto pending = std::make_shared<Pending>();
    auto url = ClockUrl(WebHostSetting());
    if (url) {
        TimeSource::Current().Get(*url, [pending](std::optional<std::string> body) {
            // Stored before Complete, since the waiting task reads the body once the operation is
            // done.
            pending->body = std::move(body);
            pending->done.Complete();
        });
    } else {
        engine::Log::Write("woe " + url.error().message);
        pending->done.Complete();
    }
    co_await pending->done;
    // Without a reply, or with one that is no whole number, the clock fields keep their values.
    if (auto t = pending->body ? ParseServerTime(*pending->body) : std::nullopt) ApplyServerTime(myData, *t);
    SaveFile();
}

engine::GameObject* PlayerDatas::CreatePopup(const engine::Template& popup, const std::string& text) {
    if (!popup) return nullptr;
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    engine::GameObject* spawned = engine::Instantiate(popup, canvas ? &canvas->transform() : nullptr);
    if (!spawned) return nullptr;
    // The canvas lays its children out from its centre, which is the screen's.
    spawned->transform().SetLocalPosition({0, 0, 1});
    try {
        MessageWindow* window = spawned->GetComponent<MessageWindow>();
        if (!window) throw std::runtime_error("no message label");
        window->ShowMessage(text);
    } catch (const std::exception&) {
        engine::Log::Write("tried to assign text but failed");
    }
    return spawned;
}

void PlayerDatas::AddMatchExperience(int amount) {
    // Levelling up subtracts from xp, so matchExperience keeps its own sum.
    myData.xp += amount;
    matchExperience += amount;
    SaveFile();
}

bool PlayerDatas::SaveFile() { return BinaryPlayerSave::SaveData(myData); }

}  // namespace kestrune
