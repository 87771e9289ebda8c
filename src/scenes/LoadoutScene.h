#pragma once

#include <string>
#include <vector>

#include "src/scenes/HudAsset.h"
#include "src/scenes/PopupAsset.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace engine {
class World;
}

namespace kestrune {

// Everything the loadout screen is built from, read and checked before the scene loads.
struct LoadoutAssets {
    std::vector<HudElement> elements;
    std::vector<PopupSpec> popups;
    std::vector<WeaponSpec> weapons;
};

AssetResult<LoadoutAssets> LoadLoadoutAssets();

// Registers the loadout screen (build index 3).
void RegisterLoadoutScene(engine::World& world);
// Builds the screen for the mode in the setting "weaponMode": "Canvas" with the controls of
// assets/ui/loadout.json and "Loadout" with the profile holder and the WeaponsManager.
void BuildLoadoutScene(engine::World& world, const LoadoutAssets& assets);

}  // namespace kestrune
