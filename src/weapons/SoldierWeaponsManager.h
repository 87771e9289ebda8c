#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Template.h"
#include "src/models/WeaponModels.h"

namespace engine {
class AudioClip;
}

namespace kestrune {

// The shot's sound: the parameters of a generated blast, and the weapon source's pitch and volume.
struct WeaponSoundSpec {
    float seconds = 0.45f;
    int seed = 11;
    float cutoff = 2500;
    float decay = 0.055f;
    float thump = 110;
    float thumpLevel = 0.8f;
    float pitch = 1;
    float volume = 1;
};

// What a weapon template is made from (assets/weapons.json).
struct WeaponSpec {
    int id = 0;
    std::string name;
    bool isAuto = false;
    bool isMelee = false;
    bool isGrenade = false;
    bool scoped = false;
    int magSize = 0;
    int totalBullets = 0;
    float damage = 0;
    float spread = 1;
    float recoil = 1;
    float caliber = 1;
    float aimTime = 0.3f;
    float shootCooldown = 0.1f;
    float reloadTime = 2;
    float effectiveDistance = 100;
    int extraBurstBullets = 0;
    float zoomingTimes = 1.3f;
    bool redDot = false;
    bool acog = false;
    bool silencer = false;
    float explosionDamage = 100;  // a grenade's blast
    WeaponModelSpec model;
    WeaponSoundSpec sound;
    std::shared_ptr<const engine::AudioClip> clip;  // made once from `sound` when the list is built
};

// The soldier's weapon list: the template at index i is the weapon with id i.
class SoldierWeaponsManager final : public engine::Component {
public:
    std::vector<engine::Template> weapons;
    // The values each template was made from, by id (null in gaps), so that a template's counts
    // can be read without spawning it.
    std::vector<std::shared_ptr<const WeaponSpec>> specs;

    const WeaponSpec* Spec(int id) const;
};

inline constexpr const char* kBulletHoleTemplate = "bulletHole";
inline constexpr const char* kFiringIconTemplate = "firingMapIcon";
inline constexpr const char* kExplosionTemplate = "grenadeExplosion";

// One template per weapon: a weapon object carrying a Gun with its values, model, sound and flash;
// index = id.
std::vector<engine::Template> MakeWeaponTemplates(const std::vector<WeaponSpec>& specs);
std::vector<engine::Template> MakeWeaponTemplates(const std::vector<std::shared_ptr<const WeaponSpec>>& indexed);
std::vector<std::shared_ptr<const WeaponSpec>> IndexWeaponSpecs(const std::vector<WeaponSpec>& specs);
// Generates each weapon's shot sound (a swish for the knife, the pin for the grenade) into `clip`.
void MakeWeaponSounds(std::vector<WeaponSpec>& specs);

// The effect templates the weapons spawn: bullet hole, firing icon on the overhead map, grenade blast.
engine::Template MakeBulletHoleTemplate();
engine::Template MakeFiringIconTemplate();
engine::Template MakeExplosionTemplate(float damage);

}  // namespace kestrune
