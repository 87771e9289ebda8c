#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "src/assets/AssetFile.h"
#include "src/classic/ClassicAnimations.h"
#include "src/scenes/HudAsset.h"
#include "src/scenes/MapAsset.h"
#include "src/scenes/PopupAsset.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace engine {
class AudioClip;
class World;
}  // namespace engine

namespace kestrune {

struct Weapon;

// One weapon of the classic scene as assets/classic/classic.json describes it.
struct ClassicWeaponSpec {
    std::string weaponId;
    engine::KeyCode key = engine::KeyCode::Alpha1;
    std::shared_ptr<const Weapon> weapon;
    float reloadSpeed = 2;
    float switchTime = 0.8f;
    bool areaDamage = false;
    float areaRadius = 0;
    float projectileSpeed = 0;  // above 0: it launches a shell
    WeaponModelSpec model;
    WeaponSoundSpec sound;
    std::shared_ptr<const engine::AudioClip> clip;
    std::string label, chinese;  // its HUD icon
};

struct ClassicEnemySpec {
    std::string name;
    engine::Vector3 position;
    float yaw = 0;
    std::string weaponId;
    float health = 100;
    float volume = 12;  // radius of the watch zone
    bool ragdoll = false;
    float difficultyMultiplier = 0.5f;
};

struct ClassicSoldierSpec {
    float health = 100, speed = 1, turnSpeed = 2;
    engine::KeyCode interactionKey = engine::KeyCode::E;
    float radius = 0.35f, height = 1.8f, stepOffset = 0.35f, slopeLimit = 45, eyeHeight = 1.6f;
    engine::Vector3 hipCamera{0, 0, 0.15f}, aimCamera{0.16f, -0.115f, 0.12f};
    ClassicGait gait;
};

// A place the mounts of the scene are set at (the jeep, the turrets, a parachute drop).
struct ClassicMountPlace {
    MapPlace place;
    bool autoFire = false;
};

struct ClassicAssets {
    MapData map;  // the ground (tagged "Ground") and the cover; spawn point 0 is the soldier's
    ClassicSoldierSpec soldier;
    std::vector<ClassicWeaponSpec> weapons;
    std::vector<ClassicWeaponSpec> enemyWeapons;
    std::vector<ClassicEnemySpec> enemies;
    std::vector<ClassicMountPlace> jeeps, turrets, parachuteDrops;
    std::vector<HudElement> hud;
    std::vector<PopupSpec> popups;
};

AssetResult<ClassicAssets> ParseClassicAssets(const nlohmann::json& json, const std::string& file);
// assets/classic/classic.json, hud.json and popups.json.
AssetResult<ClassicAssets> LoadClassicAssets();

// Registers the classic scene (classicSceneIndex), built from its assets.
void RegisterClassicScene(engine::World& world);
void BuildClassicScene(engine::World& world, const ClassicAssets& assets);

}  // namespace kestrune
