#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Animator;
class AudioSource;
class Collider;
class Image;
class Rigidbody;
}  // namespace engine

namespace kestrune {

class SoldierController;
class WeaponController;

// The classic soldier's stationary opponent: while the soldier stays in its trigger volume it faces
// him and shoots him at its weapon's rate with a share of the damage.
class SoldierEnemy final : public engine::Component {
public:
    float health = 100;  // the editor's value is the starting health
    float maxHealth = 100;
    engine::Ref<engine::Image> healthBar;
    bool ragdollDeath = false;
    std::string weaponId;  // also the animation bool that raises the weapon
    std::vector<engine::Ref<WeaponController>> weapons;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<WeaponController> currentWeapon;
    engine::Ref<SoldierController> playerScript;
    engine::Ref<engine::Animator> anim;
    std::vector<engine::Ref<engine::Rigidbody>> rigidbodys;
    float time = 0;  // gathered towards the next shot
    float difficultyMultiplier = 0.5f;

    void Start() override;
    void FixedUpdate() override;  // a new physics step: no collider has left the volume in it yet
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void ShootPlayer();
    void Fire();
    void DamageHealth(float ammount);

private:
    // A collider left in this physics step: the weapon stays lowered until the next one, even
    // when the engine reports the soldier's stay after the exit.
    bool leftThisStep = false;
};

// The damage a classic enemy's shot deals: weaponDamage × difficultyMultiplier, rounded to the
// nearest whole number with halves going to the even neighbour (12.5 → 12, 7.5 → 8).
float EnemyShotDamage(float weaponDamage, float difficultyMultiplier);

}  // namespace kestrune
