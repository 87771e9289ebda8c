#pragma once

#include <functional>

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

// How long a remote soldier takes to reach each received place. Snapshots come every callTime on a
// quick link, and the time is callTime × 2.5; on a slow one they come as the round trip allows, and
// a time shorter than their spacing shows the soldier stopping and rushing between them (late ones
// after a lost packet most of all). So the time follows the spacing seen: a smoothed mean plus
// twice its mean deviation (as TCP estimates its retransmission timeout), never less than
// callTime × 2.5 and at most a second.
struct SnapshotSpacing {
    float mean = 0;
    float deviation = 0;
    bool seen = false;

    // The time since the previous snapshot, when one arrives.
    void Add(float gap);
    float InterpolationTime(float callTime) const;
};
inline constexpr float longestInterpolation = 1;

// Starts one InterpolateTransforms task on the soldier (p is the pick-up angle). Each snapshot
// starts a new one; an earlier task stops as soon as a later one has begun, so a jump (a respawn)
// is not pulled back toward older targets, and times that follow the snapshots' spacing never let
// an old, longer task outlast the latest.
void InterpolatePlayer(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                       float spineRotations, float crouchRotations, float p, float time);

// Moves a remote rider's vehicle toward the received place over `time` seconds; time 0 or a target
// beyond `snapDistance` places it at once. Each frame checks the vehicle still exists, and stops
// once `superseded` says a later task has begun.
engine::Task InterpolateVehicle(engine::Ref<engine::GameObject> vehicle, engine::Vector3 position,
                                engine::Vector3 rotation, float time, float snapDistance,
                                std::function<bool()> superseded = {});

// Moves the soldier toward the target over `time` seconds, each frame from where it was when the task
// began; time 0 or a target beyond the snap distance places it at once.
engine::Task InterpolateTransforms(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                                   float spine, float crouch, float ph, float time);

}  // namespace kestrune
