#pragma once

#include "engine/math/Vector.h"
#include "engine/task/Task.h"

namespace kestrune {

class SoldierAnimator;

// Beyond these distances a remote soldier (or its tank) jumps to the received place instead of
// sliding there; a plane flies faster and slides from further away.
inline constexpr float snapDistanceOnFoot = 9;
inline constexpr float snapDistanceTank = 9;
inline constexpr float snapDistancePlane = 25;

// Starts one InterpolateTransforms task on the soldier (p is the pick-up angle). Tasks are never
// cancelled: each snapshot starts a new one while earlier ones run on to their own end.
void InterpolatePlayer(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                       float spineRotations, float crouchRotations, float p, float time);

// Moves the soldier toward the target over `time` seconds, each frame from where it was when the task
// began; time 0 or a target beyond the snap distance places it at once.
engine::Task InterpolateTransforms(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                                   float spine, float crouch, float ph, float time);

}  // namespace kestrune
