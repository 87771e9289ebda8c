#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// Marks a magazine model, in a weapon or left in a soldier's hand.
class Magazine final : public engine::Component {};

// How a weapon's model is built: the family of its shape and the sizes that set one member apart
// from another (a Deagle is a bigger pistol than an M9; an Akm has a curved magazine and wood).
struct WeaponModelSpec {
    std::string kind = "rifle";  // rifle, smg, pistol, shotgun, sniper, knife, grenade, mounted
    float length = 0.8f;         // receiver to muzzle, units
    float barrel = 0.3f;         // barrel beyond the receiver
    float magazine = 0.17f;      // magazine length
    bool curvedMagazine = false;
    bool woodFurniture = false;
    bool stock = true;
    engine::Color body{0.16f, 0.16f, 0.17f, 1};
};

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
