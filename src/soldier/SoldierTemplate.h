#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/assets/AssetFile.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace engine {
class AnimatorController;
class GameObject;
class World;
}  // namespace engine

namespace kestrune {

class MatchContext;

// The editor values of the soldier template (assets/soldier.json) and its animation controller.
struct SoldierAssets {
    float maxHealth = 100;
    float maxGunRotation = 70;
    float minGunRotation = -80;
    int meleePrefab = 2;
    int grenadePrefab = 5;
    int gunPrefab = 0;
    int gun2Prefab = 3;
    float mass = 7;
    float drag = 0;
    float capsuleRadius = 0.3f;
    float capsuleHeight = 1.8f;
    engine::Vector3 capsuleCenter{0, 0.9f, 0};
    // The arms' holding pose until a weapon brings its own: upper arms in world angles of the
    // unrotated soldier, lower arms and hands in local angles.
    engine::Vector3 rightArm, leftArm, rightLowerArm, leftLowerArm, rightHand, leftHand;
    std::vector<WeaponSpec> weapons;
    std::shared_ptr<const engine::AnimatorController> controller;
};

// Reads the weapon list (weapons.json): one entry per weapon id with its values, model and sound.
AssetResult<std::vector<WeaponSpec>> LoadWeaponSpecs(const std::string& path);

// Reads soldier.json and the animation file it names, under the asset root. A missing or malformed
// file gives a message naming the file and the place of the error.
AssetResult<SoldierAssets> LoadSoldierAssets(const std::string& assetRoot = AssetRoot());

inline constexpr const char* kSoldierTemplateName = "playerPrefab";

// The soldier object tree: body (capsule, rigid body, audio source, weapon list, SoldierAnimator),
// the Russian and American skins with their bones, hit zones, name tag, map icon and bot boxes.
engine::GameObject* BuildSoldier(engine::World& world, const SoldierAssets& assets, bool isPlayer);
engine::Template MakeSoldierTemplate(std::shared_ptr<const SoldierAssets> assets);

// Registers "playerPrefab" in the world; returns the asset error (and registers nothing) on failure.
std::string RegisterSoldierTemplates(engine::World& world);
// The scene's own soldier, `isPlayer` set, bound to its match manager. Null when the assets fail
// (the reason goes to the console).
engine::GameObject* BuildLocalSoldier(engine::World& world, MatchContext* master);

}  // namespace kestrune
