#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Object.h"
#include "engine/task/Task.h"

namespace engine {
class GameObject;
}  // namespace engine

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

// Moves a remote rider's vehicle toward the received place over `time` seconds; time 0 or a target
// beyond `snapDistance` places it at once. Each frame checks the vehicle still exists.
engine::Task InterpolateVehicle(engine::Ref<engine::GameObject> vehicle, engine::Vector3 position,
                                engine::Vector3 rotation, float time, float snapDistance);

// Moves the soldier toward the target over `time` seconds, each frame from where it was when the task
// began; time 0 or a target beyond the snap distance places it at once.
engine::Task InterpolateTransforms(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                                   float spine, float crouch, float ph, float time);

}  // namespace kestrune
