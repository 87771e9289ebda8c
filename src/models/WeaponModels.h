#pragma once

#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

struct WeaponModelSpec;

// An assault rifle "Rifle" laid along +Z with its origin at the grip. Children by name:
// "magazine" (the detachable magazine), "aimAnchor" (the eye point when aimed, behind the sight),
// "muzzle" (the barrel's end, facing +Z).
engine::GameObject* BuildRifleModel(engine::World& world, engine::Transform* parent = nullptr);

// The nodes of a weapon model that the weapon itself drives. Any may be null where the weapon has
// no such part (a knife has no magazine).
struct WeaponModelNodes {
    engine::GameObject* root = nullptr;
    engine::GameObject* magazine = nullptr;
    engine::GameObject* aimAnchor = nullptr;  // the weapon's own sight: iron sight or telescopic scope
    engine::GameObject* muzzle = nullptr;
    engine::GameObject* redDot = nullptr;  // sight model with its sight point
    engine::GameObject* acog = nullptr;
    engine::GameObject* silencer = nullptr;
};

struct WeaponModelOptions {
    bool scoped = false;
    bool redDot = false;
    bool acog = false;
    bool silencer = false;
};

// Any weapon of the game, laid along +Z with its origin at the grip, shaped by its kind (rifle, smg,
// pistol, shotgun, sniper, knife, grenade, mounted) and sizes.
WeaponModelNodes BuildWeaponModel(engine::World& world, engine::Transform* parent, const WeaponModelSpec& spec,
                                  const WeaponModelOptions& options);

// Muzzle-flash pictures: star bursts with different spikes, made once.
const std::vector<engine::Sprite>& MuzzleFlashSprites();

// The view through a telescopic sight for a screen of this width ÷ height: the lens clear, a
// reticle, the rest dark.
engine::Sprite ScopeOverlaySprite(float aspect);

}  // namespace kestrune
