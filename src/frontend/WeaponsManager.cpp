/*
 * Runs the loadout screen in the mode stored under "weaponMode". Start removes the controls the
 * mode does not need, restores the stored choice, marks entries that are not owned and calls the
 * handler for that mode. OnWeaponChanged shows the gun, rebuilds its attachment list and passes on
 * to OnAttachmentChanged, which sizes the statistics bars. Both work on localSelectedGun, and
 * attachmentIds must match the attachment dropdown entry by entry. A locked weapon, perk or
 * attachment can be looked at but is not stored as the choice.
 */
#include "src/frontend/WeaponsManager.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

namespace {

constexpr int primaryMode = 0;
constexpr int shotgunId = 9;  // its shells come one at a time: no magazine to extend

// For gun 9 the keys are "gun9Attachment", which holds the attachment's id, and
// "gun9AttachmentRaw", which holds its position in the dropdown. The two can differ, because the
// options depend on the gun.
std::string AttachmentKey(int weaponId) { return "gun" + std::to_string(weaponId) + "Attachment"; }
std::string AttachmentRawKey(int weaponId) { return AttachmentKey(weaponId) + "Raw"; }

// The lock icon of a dropdown is the image on its first child.
void ShowLock(engine::Dropdown* dropdown, bool shown) {
    if (!dropdown || dropdown->transform().childCount() == 0) return;
    if (auto* lock = dropdown->transform().GetChild(0)->gameObject().GetComponent<engine::Image>())
        lock->SetEnabled(shown);
}

// Changes the option's text in place, so a second call on the same option would add the mark
// twice. The caller refreshes the dropdown afterwards.
void Relabel(engine::Dropdown& dropdown, int option, int unlockLevel) {
    if (option < 0 || option >= static_cast<int>(dropdown.options.size())) return;
    auto& text = dropdown.options[static_cast<std::size_t>(option)].text;
    text = WeaponsManager::LockedLabel(text, unlockLevel);
}

// Gives null for an index outside the list, which the callers take as nothing to show or store.
template <class T>
const T* At(const std::vector<T>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(index)] : nullptr;
}

void DestroyObjectOf(engine::Component* c) {
    if (c) engine::Destroy(&c->gameObject());
}

}  // namespace

std::string WeaponsManager::LockedLabel(const std::string& text, int unlockLevel) {
    if (unlockLevel == -1) return text + " (" + CustomFunctions::TranslateText("Shop") + ")";
    return text + " (" + CustomFunctions::TranslateText("Level") + " " + std::to_string(unlockLevel) + ")";
}

void WeaponsManager::Start() {
    localData = GetComponent<PlayerDatas>();
    const int mode = MyPlayerPrefs::GetInt("weaponMode");
    const SaveData* data = localData ? &localData->myData : nullptr;
    auto unlockLevel = [&](const Dictionary<int, int>& levels, int id) {
        const int* level = localData ? levels.Find(id) : nullptr;
        // An id without an entry counts as −1, which LockedLabel marks as a shop item.
        return level ? *level : -1;
    };
    if (mode == 0 || mode == 1) {
        engine::Dropdown* side = mode == 0 ? primaryWeaponDropdown.get() : secondaryWeaponsDropdown.get();
        const std::vector<int>& ids = mode == 0 ? primaryWeaponIds : secondaryWeaponIds;
        DestroyObjectOf(mode == 0 ? secondaryWeaponsDropdown.get() : primaryWeaponDropdown.get());
        DestroyObjectOf(perksDropdown.get());
        DestroyObjectOf(perkText.get());
        if (side) {
            // Set without notifying, so that the handler does not run on a half-prepared screen;
            // Start calls it once at the end.
            side->SetValueWithoutNotify(MyPlayerPrefs::GetInt(mode == 0 ? "mg" : "ps"));
            for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
                const int id = ids[static_cast<std::size_t>(i)];
                // Option i of the dropdown stands for ids[i], so the two lists must keep the same
                // order.
                if (!data || !data->weaponsUnlocked.ContainsKey(id))
                    Relabel(*side, i, unlockLevel(localData->gunUnlockLevels, id));
            }
            side->RefreshShownValue();
        }
    } else {
        if (statsParent) engine::Destroy(statsParent.get());
        if (perksDropdown) {
            perksDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("pk"));
            // A perk's option number is also its id, so no separate id list is needed here.
            for (int k = 0; k < static_cast<int>(perksDropdown->options.size()); ++k) {
                const auto& owned = data ? data->perksUnlocked : std::vector<std::int32_t>{};
                if (std::find(owned.begin(), owned.end(), k) == owned.end())
                    Relabel(*perksDropdown, k, unlockLevel(localData->perkUnlockLevels, k));
            }
            perksDropdown->RefreshShownValue();
        }
        DestroyObjectOf(primaryWeaponDropdown.get());
        DestroyObjectOf(secondaryWeaponsDropdown.get());
        DestroyObjectOf(attachmentDropdown.get());
    }
    // Any mode but the two weapon ones shows the perks, so only the perk handler may store anything:
    // a weapon handler here would write from dropdowns that are on their way out.
    if (mode == 0 || mode == 1)
        OnWeaponChanged();
    else
        OnPerkChanged();
}

void WeaponsManager::SetGunPS(int weaponMode) {
    // Stored before the scene loads, since Start reads the mode to decide which controls to keep.
    MyPlayerPrefs::SetInt("weaponMode", weaponMode);
    gameObject().world().LoadScene(loadoutSceneIndex);
}

void WeaponsManager::ToScene(int index) { gameObject().world().LoadScene(index); }

void WeaponsManager::OnWeaponChanged() {
    const bool secondary = MyPlayerPrefs::GetInt("weaponMode") != primaryMode;
    engine::Dropdown* side = secondary ? secondaryWeaponsDropdown.get() : primaryWeaponDropdown.get();
    if (!side) return;
    const int option = side->value();
    engine::Image* displayer = secondary ? gunDisplayer2.get() : gunDisplayer1.get();
    if (const engine::Sprite* picture = At(secondary ? pistolSprites : primaryWeaponSprites, option);
        picture && displayer)
        displayer->sprite = *picture;

    const int* id = At(secondary ? secondaryWeaponIds : primaryWeaponIds, option);
    if (!id) return;
    // Set even for a gun that is not owned: the attachment list and the statistics describe the
    // gun on show, not the stored one.
    localSelectedGun = *id;
    if (localData && localData->myData.weaponsUnlocked.ContainsKey(localSelectedGun)) {
        // The id goes under one key and the dropdown position, which Start restores, under
        // another. For a locked gun neither is written, so the earlier choice stays.
        MyPlayerPrefs::SetInt(secondary ? "pistol" : "mainGun", localSelectedGun);
        MyPlayerPrefs::SetInt(secondary ? "ps" : "mg", option);
        ShowLock(side, false);
    } else {
        ShowLock(side, true);
    }

    if (!attachmentDropdown) return;
    // Cleared together with the options, because OnAttachmentChanged looks up the id by option
    // number.
    attachmentIds.clear();
    attachmentDropdown->ClearOptions();
    const WeaponSpec* gun = weaponsManager ? weaponsManager->Spec(localSelectedGun) : nullptr;
    std::vector<std::string> labels;
    // Option 0 is what the gun comes with: id 3 for a scoped gun, 0 otherwise. OnAttachmentChanged
    // accepts it without an ownership check.
    if (gun && gun->scoped) {
        labels.push_back(CustomFunctions::TranslateText("Default Scope"));
        attachmentIds.push_back(3);
    } else {
        labels.push_back(CustomFunctions::TranslateText("No Attachment"));
        attachmentIds.push_back(0);
    }
    auto optional = [&](const char* name, int attachmentId) {
        std::string label = CustomFunctions::TranslateText(name);
        label += ' ';
        if (!CheckWeaponAndAttachmentUnlocked(attachmentId)) {
            label += '(';
            label += CustomFunctions::TranslateText("Shop");
            label += ')';
        }
        labels.push_back(std::move(label));
        attachmentIds.push_back(attachmentId);
    };
    // A gun without a scope that takes just a silencer and an extended magazine ends up with the
    // ids 0, 4, 5 at positions 0, 1, 2.
    if (gun && gun->redDot) optional("Red Dot", 1);
    if (gun && gun->acog) optional("ACOG", 2);
    if (gun && gun->silencer) optional("Silencer", 4);
    if (localSelectedGun != shotgunId) optional("Extended Mag", 5);
    attachmentDropdown->AddOptions(labels);
    attachmentDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt(AttachmentRawKey(localSelectedGun)));
    attachmentDropdown->RefreshShownValue();
    OnAttachmentChanged();
}

void WeaponsManager::OnAttachmentChanged() {
    if (!attachmentDropdown) return;
    const int option = attachmentDropdown->value();
    const int* id = At(attachmentIds, option);
    if (!id) return;
    // Attachment pictures are indexed by id, whereas gun pictures go by option.
    if (const engine::Sprite* picture = At(attachmentSprites, *id); picture && attachmentDisplay)
        attachmentDisplay->sprite = *picture;

    if (const WeaponSpec* gun = weaponsManager ? weaponsManager->Spec(localSelectedGun) : nullptr) {
        // A zero in a template would make a bar of infinite length; such a bar stays empty.
        auto ratio = [](float top, float value) { return value > 0 ? top / value : 0.0f; };
        // The order must match that of statistics. Damage and magazine size grow with the value:
        // 40 damage gives 0.5. Cooldown, recoil and reload time are better when small, so they
        // divide the reference instead: a cooldown of 0.12 gives 0.06 / 0.12 = 0.5.
        const float widths[5] = {gun->damage / 80.0f, ratio(0.06f, gun->shootCooldown),
                                 static_cast<float>(gun->magSize) / 50.0f, ratio(0.9f, gun->recoil),
                                 ratio(0.9f, gun->reloadTime)};
        for (std::size_t i = 0; i < statistics.size(); ++i)
            if (statistics[i]) statistics[i]->transform().SetLocalScale({widths[i], 1, 1});
    }

    // Checked after the picture and the bars are set, so a locked attachment can still be looked
    // at, while the return leaves the stored one alone.
    if (option != 0 && !CheckWeaponAndAttachmentUnlocked(*id)) {
        ShowLock(attachmentDropdown.get(), true);
        return;
    }
    ShowLock(attachmentDropdown.get(), false);
    MyPlayerPrefs::SetInt(AttachmentKey(localSelectedGun), *id);
    MyPlayerPrefs::SetInt(AttachmentRawKey(localSelectedGun), option);
}

void WeaponsManager::OnPerkChanged() {
    if (!perksDropdown) return;
    const int v = perksDropdown->value();
    if (const engine::Sprite* picture = At(perkSprites, v); picture && perkDisplayer) perkDisplayer->sprite = *picture;
    const auto* owned = localData ? &localData->myData.perksUnlocked : nullptr;
    // Option 0 can be chosen without owning it; any other perk must be in the profile, or the
    // stored perk stays as it was.
    if (v == 0 || (owned && std::find(owned->begin(), owned->end(), v) != owned->end())) {
        MyPlayerPrefs::SetInt("chosenPerk", v);
        MyPlayerPrefs::SetInt("pk", v);
        ShowLock(perksDropdown.get(), false);
    } else {
        ShowLock(perksDropdown.get(), true);
    }
    if (perkText && localData) {
        const auto& descriptions =
            CustomFunctions::IsChinese() ? localData->perkChineseDescriptions : localData->perkDescriptions;
        // The description follows the option on show, locked or not; a perk without one clears the
        // text.
        const std::string* text = descriptions.Find(v);
        perkText->text = text ? *text : std::string();
    }
}

bool WeaponsManager::CheckWeaponAndAttachmentUnlocked(int attachmentId) const {
    if (!localData) return false;
    // A gun that is not owned has no entry, so its attachments count as locked too.
    const ShopWeapon* weapon = localData->myData.weaponsUnlocked.Find(localSelectedGun);
    return weapon &&
           std::find(weapon->attachments.begin(), weapon->attachments.end(), attachmentId) != weapon->attachments.end();
}

}  // namespace kestrune
