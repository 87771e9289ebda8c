#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Dropdown;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace kestrune {

class PlayerDatas;
class SoldierWeaponsManager;

inline constexpr int loadoutSceneIndex = 3;

// The loadout screen: primary or secondary weapon with its attachment, or the perk. Entries the
// profile does not own stay selectable but are marked and locked, and only owned choices reach the
// settings the match reads.
class WeaponsManager final : public engine::Component {
public:
    engine::Ref<SoldierWeaponsManager> weaponsManager;
    engine::Ref<engine::Dropdown> primaryWeaponDropdown;
    engine::Ref<engine::Dropdown> secondaryWeaponsDropdown;
    engine::Ref<engine::Dropdown> attachmentDropdown;
    engine::Ref<engine::Dropdown> perksDropdown;
    engine::Ref<engine::Image> gunDisplayer1;
    engine::Ref<engine::Image> gunDisplayer2;
    engine::Ref<engine::Image> attachmentDisplay;
    engine::Ref<engine::Image> perkDisplayer;
    std::vector<engine::Sprite> primaryWeaponSprites;
    std::vector<engine::Sprite> pistolSprites;
    std::vector<engine::Sprite> attachmentSprites;
    std::vector<engine::Sprite> perkSprites;
    std::vector<int> primaryWeaponIds;
    std::vector<int> secondaryWeaponIds;
    std::vector<int> attachmentIds;
    engine::Ref<PlayerDatas> localData;
    engine::Ref<engine::Text> perkText;
    engine::Ref<engine::GameObject> statsParent;
    std::array<engine::Ref<engine::RectTransform>, 5> statistics;
    int localSelectedGun = 0;

    void Start() override;

    // Menu buttons: open the screen in a mode (0 primary, 1 secondary, 2 perks).
    void SetGunPS(int weaponMode);
    void ToScene(int index);
    void OnWeaponChanged();
    void OnAttachmentChanged();
    void OnPerkChanged();
    bool CheckWeaponAndAttachmentUnlocked(int attachmentId) const;

    // " (Shop)" for an entry only the reward wheel grants (level −1), else " (Level N)".
    static std::string LockedLabel(const std::string& text, int unlockLevel);
};

}  // namespace kestrune
