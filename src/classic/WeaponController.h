#pragma once

#include <memory>
#include <string>

#include "engine/input/Input.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"

namespace engine {
class AudioClip;
class GameObject;
}  // namespace engine

namespace kestrune {

// The numbers of one classic weapon, shared by every weapon object built from them.
struct Weapon {
    int magazine = 30;        // cartridges per magazine
    float weaponDamage = 10;  // per hit
    float fireRate = 0.1f;    // seconds between shots
};

// A weapon in the hands of the classic soldier or a classic enemy: its key, its data and the nodes
// that its shots and the hand placement use.
class WeaponController final : public engine::Component {
public:
    engine::KeyCode weaponSwitchKey = engine::KeyCode::Alpha1;
    std::string weaponId;
    std::shared_ptr<const Weapon> weapon;
    engine::Ref<engine::GameObject> weaponEnd;  // the muzzle point
    engine::Ref<engine::GameObject> leftHandPosition;
    engine::Ref<engine::GameObject> weaponFlash;
    float weaponSwitchTime = 0.8f;
    engine::Template Projecticle;  // none: no physical projectile
    engine::Template hitEffect;
    float projectileSpeed = 0;
    float reloadSpeed = 2;
    std::shared_ptr<const engine::AudioClip> weaponSound;
    bool areaDamage = false;
    float areaRadius = 0;
    engine::Vector3 weaponIKOffset;
};

}  // namespace kestrune
