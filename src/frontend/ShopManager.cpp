/*
 * Sells a spin of the reward wheel and the removal of adverts for the coins in the player's
 * profile. A spin takes its price, then draws until a prize can be given. The prize enters the
 * profile at once, so the turning wheel is only for show: ShowPrize hides the popup and sets the
 * end angles, Update turns the wheel frame by frame, and RevealPrize shows the popup when it
 * stops.
 */
#include "src/frontend/ShopManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"

namespace kestrune {

namespace {

// These are running upper bounds, not widths: attachments take 62 % of the range, weapons 8 %,
// experience 8 % and perks the last 22 %. They must stay in rising order, since WheelPrizeFor
// tests them one after another.
constexpr float attachmentShare = 0.62f;
constexpr float weaponShare = 0.70f;
constexpr float experienceShare = 0.78f;
constexpr int fewestExperienceFactor = 35;
constexpr int mostExperienceFactor = 75;
// Every wheel-only prize owned: the experience prize is the only one left, drawn with 8 % a time, so
// this many draws without it do not happen; the bound only keeps the loop finite.
constexpr int mostDraws = 10000;
constexpr float turnsPerSpin = 4;

std::string T(const std::string& text) { return CustomFunctions::TranslateText(text); }

template <class Map, class Key>
std::string NameOf(const Map& names, const Key& key) {
    const std::string* name = names.Find(key);
    return name ? *name : std::to_string(key);
}

// The angle (degrees, counter-clockwise from the top) at the middle of a prize's slice of the wheel.
float SliceMiddle(WheelPrize prize) {
    // The prize's enum value is the index, so the enum must keep the order of these bounds. Weapon
    // is 1: (0.62 + 0.70) / 2 × 360 = 237.6 degrees.
    const float starts[] = {0, attachmentShare, weaponShare, experienceShare, 1};
    const int i = static_cast<int>(prize);
    return (starts[i] + starts[i + 1]) * 0.5f * 360.0f;
}

}  // namespace

WheelPrize WheelPrizeFor(float r) {
    if (r < attachmentShare) return WheelPrize::Attachment;
    if (r < weaponShare) return WheelPrize::Weapon;
    if (r < experienceShare) return WheelPrize::Experience;
    return WheelPrize::Perk;
}

int ExperiencePrize(int xpLevel, int a) {
    // At level 2 the root is 3, so a factor of 35 gives 105 and one of 75 gives 225.
    const float root = std::sqrt(static_cast<float>(xpLevel + 7));
    return static_cast<int>(root * static_cast<float>(a));
}

void ShopManager::Start() {
    if (noAdsButton && MyPlayerPrefs::GetInt("blockedAds") == 1) noAdsButton->interactable = false;
}

void ShopManager::ToScene(int index) { gameObject().world().LoadScene(index); }

void ShopManager::RemoveAds() {
    // The stored flag keeps a second press from charging again.
    if (!localData || localData->myData.money < removeAdsPrice || MyPlayerPrefs::GetInt("blockedAds") != 0) return;
    MyPlayerPrefs::SetInt("blockedAds", 1);
    localData->myData.money -= removeAdsPrice;
    localData->SaveFile();
    if (noAdsButton) noAdsButton->interactable = false;
}

void ShopManager::SpinReward() {
    if (!localData || localData->myData.money < spinPrice) return;
    localData->myData.money -= spinPrice;
    GenerateReward();
    // Saved after the draw, so that the price and the prize go out in the same save.
    localData->SaveFile();
}

void ShopManager::GenerateReward() {
    if (!localData) return;
    for (int draw = 0; draw < mostDraws; ++draw)
        if (TryPrize(WheelPrizeFor(engine::Random::value()))) return;
    // The experience case has no way to fail, so the player gets a prize even when the draws run
    // out.
    TryPrize(WheelPrize::Experience);
}

// Writes the prize into the profile in memory and leaves saving to the caller. It relies on
// GenerateReward having checked localData. In each case lastPrize is set before ShowPrize, which
// reads it to find the slice.
bool ShopManager::TryPrize(WheelPrize prize) {
    PlayerDatas& data = *localData;
    SaveData& profile = data.myData;
    switch (prize) {
        case WheelPrize::Attachment: {
            // Each owned weapon offers the first attachment of its list it does not have yet.
            std::vector<std::pair<int, int>> pairs;
            for (const auto& [weaponId, attachments] : data.gunAttachmentsAvailable) {
                const ShopWeapon* owned = profile.weaponsUnlocked.Find(weaponId);
                if (!owned) continue;
                for (int attachment : attachments)
                    if (std::find(owned->attachments.begin(), owned->attachments.end(), attachment) ==
                        owned->attachments.end()) {
                        pairs.emplace_back(weaponId, attachment);
                        // One pair per weapon: a gun missing three attachments is as likely to be
                        // picked as a gun missing one, and the list's order is the order in which
                        // they are won.
                        break;
                    }
            }
            if (pairs.empty()) return false;
            const auto [weaponId, attachment] =
                pairs[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(pairs.size())))];
            profile.weaponsUnlocked.Find(weaponId)->attachments.push_back(attachment);
            lastPrize = prize;
            ShowPrize(T(NameOf(data.attachmentNames, attachment)) + " " + T("for") + " " +
                      T(NameOf(data.weaponNames, weaponId)));
            return true;
        }
        case WheelPrize::Weapon: {
            std::vector<int> ids;
            for (const auto& [weaponId, weapon] : data.weapons) {
                const int* level = data.gunUnlockLevels.Find(weaponId);
                // A negative unlock level marks a weapon for the wheel; one with no level entry is
                // passed over.
                if (level && *level < 0 && !profile.weaponsUnlocked.ContainsKey(weaponId)) ids.push_back(weaponId);
            }
            if (ids.empty()) return false;
            const int weaponId = ids[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ids.size())))];
            profile.weaponsUnlocked.Add(weaponId, ShopWeapon(weaponId));
            lastPrize = prize;
            ShowPrize(T(NameOf(data.weaponNames, weaponId)));
            return true;
        }
        case WheelPrize::Experience: {
            const int n = ExperiencePrize(profile.xpLevel,
                                          engine::Random::Range(fewestExperienceFactor, mostExperienceFactor + 1));
            profile.xp += n;
            lastPrize = prize;
            ShowPrize(std::to_string(n) + T(" ") + T("xp"));
            return true;
        }
        case WheelPrize::Perk: {
            std::vector<int> ids;
            for (const auto& [perkId, level] : data.perkUnlockLevels)
                if (level < 0 && std::find(profile.perksUnlocked.begin(), profile.perksUnlocked.end(), perkId) ==
                                     profile.perksUnlocked.end())
                    ids.push_back(perkId);
            if (ids.empty()) return false;
            const int perkId = ids[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ids.size())))];
            profile.perksUnlocked.push_back(perkId);
            lastPrize = prize;
            ShowPrize(T(NameOf(data.perkNames, perkId)) + " (" + T("perk") + ")");
            return true;
        }
    }
    return false;
}

void ShopManager::ShowPrize(const std::string& text) {
    // A popup still waiting for the last spin shows now.
    RevealPrize();
    engine::GameObject* popup = localData->CreatePopup(popupPrefab, text);
    if (!wheel || !popup || spinSeconds <= 0) return;
    popup->SetActive(false);
    pendingPopup = popup;
    // The wheel turns a few times and stops with the pointer at the top on the prize's slice.
    spinFrom = std::fmod(wheelAngle, 360.0f);
    // Turning by a counter-clockwise brings the slice at angle m to m + a: it stops at the top at a = −m.
    spinTo = turnsPerSpin * 360.0f + (360.0f - SliceMiddle(lastPrize));
    // A value above zero makes Update run the spin. For a weapon the wheel ends at 1440 + (360 −
    // 237.6) = 1562.4 degrees, which looks the same as 122.4, the angle the next spin starts from.
    spinLeft = spinSeconds;
}

void ShopManager::RevealPrize() {
    if (pendingPopup) pendingPopup->SetActive(true);
    pendingPopup = nullptr;
    spinLeft = 0;
}

void ShopManager::Update() {
    if (spinLeft <= 0) return;
    // Clamped at zero so that t ends at exactly 1 and the wheel stops at spinTo, however long the
    // last frame was.
    spinLeft = std::max(0.0f, spinLeft - engine::Time::deltaTime());
    // Eases out: fast at first, slowing to a stop.
    const float t = 1 - spinLeft / spinSeconds;
    // Halfway through the time, t = 0.5 gives 1 − 0.125 = 0.875 of the turn.
    const float eased = 1 - (1 - t) * (1 - t) * (1 - t);
    wheelAngle = spinFrom + (spinTo - spinFrom) * eased;
    if (wheel) wheel->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, wheelAngle));
    if (spinLeft <= 0) RevealPrize();
}

}  // namespace kestrune
