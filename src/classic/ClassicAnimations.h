#pragma once

#include <memory>
#include <string>

namespace engine {
class AnimatorController;
}

namespace kestrune {

// How fast the classic soldier's walk carries him at full axes (units per second), and how much
// faster running is. The movement is the locomotion clip's root motion.
struct ClassicGait {
    float forward = 2.4f;
    float sideways = 2.0f;
    float runFactor = 1.9f;
};

// The classic soldier's controller: a locomotion state whose root motion follows "Vertical",
// "Horizontal" and "isRunning" (and sways the bone "WeaponSway"), and a weapon layer whose "Fire"
// and "Reload" triggers kick and lower the bone "WeaponKick". Its bool "Aiming" steadies the sway.
std::shared_ptr<const engine::AnimatorController> ClassicSoldierController(const ClassicGait& gait);

// A classic enemy soldier on the soldier rig: arms low until the bool `weaponId` raises the
// weapon, "Fire" and "TakeHit" jolt the upper body, "Death" drops him for good.
std::shared_ptr<const engine::AnimatorController> ClassicEnemyController(const std::string& weaponId);

// A muzzle flash: the state tagged "flash" lasts a few hundredths of a second after "Fire".
std::shared_ptr<const engine::AnimatorController> MuzzleFlashController();

}  // namespace kestrune
