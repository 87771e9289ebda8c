/*
 * Builds the animator controllers of the classic soldier, his enemies and the muzzle flash in
 * code. Their clips are functions that compute a pose from the clip time, in one case also from
 * animator parameters, and keep nothing between calls. Game code drives them by setting the
 * declared parameters, and the transitions pick the state whose clip then writes the bones. Layers
 * split the work by bone, so a shot can play over walking or aiming. The soldier's controller is
 * built anew on each call, while the enemy and flash controllers are kept and shared.
 */
#include "src/classic/ClassicAnimations.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/math/Mathf.h"

namespace kestrune {

namespace {

using engine::AnimationClip;
using engine::AnimationClipContext;
using engine::AnimationPose;
using engine::AnimatorConditionMode;
using engine::AnimatorControllerParameterType;
using engine::Quaternion;
using engine::Vector3;

// Wraps a pose function as a clip. Many of the functions below repeat the length as a literal for
// their own timing, so a new length has to be changed in both places.
std::shared_ptr<const AnimationClip> Clip(std::string name, float length, engine::ProceduralClip evaluate) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->evaluate = std::move(evaluate);
    return clip;
}

// One full sine period over `length`, starting and ending at 0, so a looping clip has no jump:
// with a length of 0.8, t = 0.2 gives 1 and t = 0.6 gives -1.
float Wave(float t, float length) { return std::sin(t / length * 2 * engine::Mathf::PI); }

// 0 → 1 → 0 over the clip, peaking at `peak` (share of the length).
float Pulse(const AnimationClipContext& c, float length, float peak) {
    // The clamp holds the result at 0 after the end. For the recoil, with length 0.09 and peak
    // 0.25, the top is at 0.0225 s, and at 0.045 s the value is 1 - 0.25 / 0.75, about 0.67.
    // `peak` must stay below 1, or the falling side divides by zero.
    float u = std::clamp(c.time / length, 0.0f, 1.0f);
    return u < peak ? u / peak : 1 - (u - peak) / (1 - peak);
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> ClassicSoldierController(const ClassicGait& gait) {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "ClassicSoldier";
    c->AddParameter("isRunning", AnimatorControllerParameterType::Bool);
    c->AddParameter("Vertical", AnimatorControllerParameterType::Float);
    c->AddParameter("Horizontal", AnimatorControllerParameterType::Float);
    c->AddParameter("Aiming", AnimatorControllerParameterType::Bool);
    c->AddParameter("Fire", AnimatorControllerParameterType::Trigger);
    c->AddParameter("Reload", AnimatorControllerParameterType::Trigger);
    c->AddParameter("Death", AnimatorControllerParameterType::Trigger);

    auto& base = c->AddLayer("Base");
    // The clip captures `gait` by value because the controller outlives the reference passed in;
    // later changes to the caller's gait have no effect on it.
    base.AddState(
        "Locomotion", "motion", Clip("classicWalk", 0.8f, [gait](AnimationPose& pose, const AnimationClipContext& ctx) {
            const engine::Animator& a = *ctx.animator;
            const float run = a.GetBool("isRunning") ? gait.runFactor : 1.0f;
            const float v = a.GetFloat("Vertical"), h = a.GetFloat("Horizontal");
            // At full "Vertical" this is 2.4 units per second with the default gait, and 2.4 * 1.9
            // = 4.56 while running.
            pose.SetRootVelocity(Vector3(h * gait.sideways, 0, v * gait.forward) * run);
            // The held weapon bobs with the steps, less while aiming.
            const float pace = std::min(1.0f, std::sqrt(v * v + h * h)) * run;
            const float sway = a.GetBool("Aiming") ? 0.15f : 1.0f;
            // Sideways the bone swings once per clip; the absolute value makes it dip twice, once
            // for each step. Walking at full pace it reaches 0.012 to the side, and 0.0018 while
            // aiming.
            pose.SetLocalPosition(
                "WeaponSway",
                Vector3(Wave(ctx.time, 0.8f) * 0.012f, std::fabs(Wave(ctx.time, 0.8f)) * -0.014f, 0) * pace * sway);
        }));

    auto& weapon = c->AddLayer("Weapon");
    weapon.defaultState = "Ready";
    // Writes the neutral pose explicitly, so the transitions back from the recoil and the reload
    // have a zero offset to blend towards.
    weapon.AddState("Ready", "ready", Clip("classicReady", 1, [](AnimationPose& pose, const AnimationClipContext&) {
                        pose.SetLocalPosition("WeaponKick", Vector3::zero());
                        pose.SetLocalRotation("WeaponKick", Quaternion::identity());
                    }));
    weapon
        .AddState("Recoil", "fire",
                  Clip("classicRecoil", 0.09f,
                       [](AnimationPose& pose, const AnimationClipContext& ctx) {
                           // The kick is strongest a quarter of the way in, at 0.0225 s, with
                           // 0.045 units along -z and 4 degrees of pitch, and then takes three
                           // times as long to settle.
                           float k = Pulse(ctx, 0.09f, 0.25f);
                           pose.SetLocalPosition("WeaponKick", {0, 0.004f * k, -0.045f * k});
                           pose.SetLocalRotation("WeaponKick", Quaternion::Euler(-4 * k, 0, 0));
                       }))
        .loop = false;
    weapon
        .AddState("Reload", "reload",
                  Clip("classicReload", 1.4f,
                       [](AnimationPose& pose, const AnimationClipContext& ctx) {
                           // Half a sine wave: 0 at both ends and 1 at 0.7 s, so the weapon leaves
                           // and rejoins the ready pose without a jump and is lowest in the
                           // middle, 0.12 units down.
                           float k = std::sin(std::clamp(ctx.time / 1.4f, 0.0f, 1.0f) * engine::Mathf::PI);
                           pose.SetLocalPosition("WeaponKick", {0, -0.12f * k, -0.03f * k});
                           pose.SetLocalRotation("WeaponKick", Quaternion::Euler(35 * k, 0, -25 * k));
                       }))
        .loop = false;
    // Without the self-transition, a second "Reload" trigger during the reload does not start the
    // clip again.
    weapon.AddAnyStateTransition("Reload").AddCondition(AnimatorConditionMode::If, "Reload").canTransitionToSelf =
        false;
    weapon.AddAnyStateTransition("Recoil").AddCondition(AnimatorConditionMode::If, "Fire");
    // These transitions carry no condition, so the exit time alone ends both states: each clip
    // plays through once and then blends back over 0.05 s.
    for (const char* from : {"Recoil", "Reload"}) {
        auto& back = weapon.AddTransition(from, "Ready");
        back.hasExitTime = true;
        back.exitTime = 1;
        back.duration = 0.05f;
    }
    return c;
}

std::shared_ptr<const engine::AnimatorController> ClassicEnemyController(const std::string& weaponId) {
    // One controller per weapon id, because the id is itself the name of the bool that raises the
    // arms. Enemies with the same weapon share it, and it stays alive until the program ends.
    static std::map<std::string, std::shared_ptr<const engine::AnimatorController>> made;
    if (auto it = made.find(weaponId); it != made.end()) return it->second;

    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "ClassicEnemy";
    c->AddParameter(weaponId, AnimatorControllerParameterType::Bool);
    c->AddParameter("Fire", AnimatorControllerParameterType::Trigger);
    c->AddParameter("TakeHit", AnimatorControllerParameterType::Trigger);
    c->AddParameter("Death", AnimatorControllerParameterType::Trigger);

    // Arms as the holding pose has them, lowered by `low` (0 raised … 1 lowered).
    auto arms = [](AnimationPose& pose, float low) {
        // From raised to lowered the right upper arm goes from -50 to -15 degrees and the left
        // from -70 to -30. The left forearm alone turns the other way, from -25 to -35.
        pose.SetLocalEulerAngles("rightArm", Vector3(-50 + 35 * low, 0, -8));
        pose.SetLocalEulerAngles("rightLowerArm", Vector3(-50 + 20 * low, 0, 0));
        pose.SetLocalEulerAngles("leftArm", Vector3(-70 + 40 * low, 25, 0));
        pose.SetLocalEulerAngles("leftLowerArm", Vector3(-25 - 10 * low, 0, 0));
    };
    auto& base = c->AddLayer("Base");
    base.AddState("Lowered", "idle",
                  Clip("enemyLowered", 3, [arms](AnimationPose& pose, const AnimationClipContext& ctx) {
                      arms(pose, 1);
                      // A slow sway of 1.5 degrees either way every 3 seconds; the raised state
                      // sets the same bone to zero to hold the aim still.
                      pose.SetLocalEulerAngles("spine", Vector3(1.5f * Wave(ctx.time, 3), 0, 0));
                  }));
    base.AddState("Raised", "aim", Clip("enemyRaised", 2, [arms](AnimationPose& pose, const AnimationClipContext&) {
                      arms(pose, 0);
                      pose.SetLocalEulerAngles("spine", Vector3::zero());
                  }));
    base.AddState("Dead", "dead",
                  Clip("enemyDie", 0.8f,
                       [arms](AnimationPose& pose, const AnimationClipContext& ctx) {
                           // The clamp keeps the last pose once 0.8 s have passed, so the body
                           // stays down.
                           float k = std::clamp(ctx.time / 0.8f, 0.0f, 1.0f);
                           arms(pose, 1);
                           // Squaring makes the fall gather speed: at 0.4 s the body has tipped 22
                           // of its 88 degrees, while the drop below, linear in k, is already half
                           // done.
                           pose.SetLocalEulerAngles("rootSpine", Vector3(-88 * k * k, 0, 0));
                           // The position set is absolute within the parent, so the drop is added
                           // to the bone's rest position; the offset alone would pull the body to
                           // the parent's origin.
                           pose.SetLocalPosition("rootSpine",
                                                 pose.restPosition("rootSpine") + Vector3(0, -0.75f, -0.3f) * k);
                           pose.SetLocalEulerAngles("leftLeg", Vector3(-10 * k, 0, 0));
                           pose.SetLocalEulerAngles("rightLeg", Vector3(-15 * k, 0, 0));
                       }))
        .loop = false;
    // Raising and lowering test the same bool with opposite conditions, so the arms follow it for
    // as long as it is set and the two transitions cannot both apply.
    auto& raise = base.AddTransition("Lowered", "Raised");
    raise.duration = 0.2f;
    raise.AddCondition(AnimatorConditionMode::If, weaponId);
    auto& lower = base.AddTransition("Raised", "Lowered");
    lower.duration = 0.3f;
    lower.AddCondition(AnimatorConditionMode::IfNot, weaponId);
    // No transition leads out of "Dead", and a repeated "Death" trigger does not restart the fall.
    base.AddAnyStateTransition("Dead").AddCondition(AnimatorConditionMode::If, "Death").canTransitionToSelf = false;

    // This layer moves only "spine1", a bone the base layer leaves alone, so a shot or hit can
    // play without disturbing the arms or the aim.
    auto& jolt = c->AddLayer("Jolt");
    jolt.defaultState = "Still";
    jolt.AddState("Still", "", nullptr);
    jolt.AddState("Shot", "fire",
                  Clip("enemyShot", 0.12f,
                       [](AnimationPose& pose, const AnimationClipContext& ctx) {
                           pose.SetLocalEulerAngles("spine1", Vector3(-4 * Pulse(ctx, 0.12f, 0.2f), 0, 0));
                       }))
        .loop = false;
    jolt.AddState("Hit", "hit",
                  Clip("enemyHit", 0.3f,
                       [](AnimationPose& pose, const AnimationClipContext& ctx) {
                           // Strongest at 0.075 s: 14 degrees of pitch and 8 of yaw, against 4
                           // degrees of pitch for the enemy's own shot.
                           float k = Pulse(ctx, 0.3f, 0.25f);
                           pose.SetLocalEulerAngles("spine1", Vector3(-14 * k, 8 * k, 0));
                       }))
        .loop = false;
    jolt.AddAnyStateTransition("Shot").AddCondition(AnimatorConditionMode::If, "Fire");
    jolt.AddAnyStateTransition("Hit").AddCondition(AnimatorConditionMode::If, "TakeHit");
    for (const char* from : {"Shot", "Hit"}) {
        auto& back = jolt.AddTransition(from, "Still");
        back.hasExitTime = true;
        back.exitTime = 1;
    }
    made.emplace(weaponId, c);
    return c;
}

// Built once and shared by all flashes, as nothing in it depends on the weapon.
std::shared_ptr<const engine::AnimatorController> MuzzleFlashController() {
    static std::shared_ptr<const engine::AnimatorController> made = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = "MuzzleFlash";
        c->AddParameter("Fire", AnimatorControllerParameterType::Trigger);
        auto& base = c->AddLayer("Base");
        base.AddState("Off", "", nullptr);
        // The clip poses nothing. The state is there for its tag and its 0.05 s, about three
        // frames at 60 per second, during which MuzzleFlash in ClassicGame.cpp shows the meshes.
        auto& on =
            base.AddState("Flash", "flash", Clip("flash", 0.05f, [](AnimationPose&, const AnimationClipContext&) {}));
        on.loop = false;
        base.AddAnyStateTransition("Flash").AddCondition(AnimatorConditionMode::If, "Fire");
        auto& off = base.AddTransition("Flash", "Off");
        off.hasExitTime = true;
        off.exitTime = 1;
        return std::shared_ptr<const engine::AnimatorController>(c);
    }();
    return made;
}

}  // namespace kestrune
