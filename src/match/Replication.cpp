/*
 * Applies received snapshot records to soldiers and moves them smoothly between records.
 * SnapshotSpacing estimates from the gaps between arrivals how long a movement should take.
 * SoldierData::UpdatePlayer copies a record's state, derives deaths, respawns and new shots by
 * comparing it with the previous record, and starts an InterpolateTransforms task. That task moves
 * the soldier on foot or, for a rider, hands over to InterpolateVehicle. The soldier's
 * interpolations counter lets a newer task end the older ones.
 */
#include "src/match/Replication.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/log/ControlText.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "protocol/Snapshot.h"
#include "src/arena/SoldierData.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Gun.h"

namespace kestrune {

namespace {

engine::Vector3 Vector(const double (&v)[3]) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

}  // namespace

// Keeps a running mean and deviation of the gaps, the deviation reacting faster. It is updated
// first because it needs the old mean. For gaps of 0.1 and then 0.18, both below
// longestInterpolation, the mean goes from 0.1 to 0.11 and the deviation from 0.05 to 0.0575, so
// the estimate is 0.11 + 0.115 = 0.225.
void SnapshotSpacing::Add(float gap) {
    gap = std::min(gap, longestInterpolation);
    if (!seen) {
        seen = true;
        mean = gap;
        deviation = gap / 2;
        return;
    }
    deviation += (std::abs(gap - mean) - deviation) / 4;
    mean += (gap - mean) / 8;
}

float SnapshotSpacing::InterpolationTime(float callTime) const {
    const float quick = callTime * 2.5f;
    if (!seen) return quick;
    // The upper bound is raised to quick when that is larger, because std::clamp requires the
    // lower bound not to exceed the upper.
    return std::clamp(mean + 2 * deviation, quick, std::max(quick, longestInterpolation));
}

void SoldierData::UpdatePlayer(const protocol::SnapshotRecord& received, float pollTime, bool firstTime) {
    dying = received.dying;
    // The name is drawn (tags, scoreboard): without the controls a hostile server could put in it.
    playerName = engine::StripControls(received.name);
    online = true;
    SoldierAnimator* soldier = player.get();
    // The record's own fields above are updated even when there is no soldier to show; everything
    // after this needs one.
    if (!soldier) return;
    const engine::Vector3 position = Vector(received.position);
    const int weapon = received.weapon;
    soldier->dying = dying;
    // A remote soldier's own life cycle never sees its health: its deaths and respawns are the
    // reported flag's changes.
    if (dying && !deltaDying) ++soldier->counters.deaths;
    if (deltaDying && !dying) ++soldier->counters.respawns;
    float duration = pollTime;
    if (deltaDying && !dying) {
        // A respawn: shown at the spawn point at once, not as a slide across the map.
        soldier->dyingAnimating = false;
        // A duration of zero makes the interpolation place the soldier directly instead of moving
        // it.
        duration = 0;
    }
    InterpolatePlayer(*soldier, position, Vector(received.angles), static_cast<float>(received.spine),
                      static_cast<float>(received.crouch), static_cast<float>(received.pickup), duration);
    soldier->movingForward = received.moving && !soldier->dying;
    soldier->running = received.running && !soldier->dying;

    const bool holdsReported = soldier->instantiatedGun && soldier->instantiatedGun->gunId == weapon;
    // The reported weapon indexes the soldier's list, so a negative or too large number is ignored
    // and the present gun stays. A rider's gun is not changed either.
    if (!holdsReported && !soldier->isVehicle && weapon >= 0 &&
        static_cast<std::size_t>(weapon) < soldier->weapons.size()) {
        // Shots still waiting belong to the old gun and are dropped before the change; shots from
        // this record are added further down and so go to the new one.
        soldier->shootingCumulatedStorage = 0;
        soldier->SetGun(soldier->weapons[static_cast<std::size_t>(weapon)], false);
    }
    // Without a report the previous one stands, and it has been replayed already.
    if (received.hasShots && received.shotCode != deltaShootingCode) {
        deltaShootingCode = received.shotCode;
        // On the first record the code is remembered but its shots are not queued, so firing from
        // before this client saw the soldier is not replayed.
        if (!firstTime) soldier->shootingCumulatedStorage += received.shotCount;
    }
    // Stored last, because the death and respawn tests above need the previous record's value. A
    // record that finds no soldier leaves both fields as they were.
    deltaDying = dying;
    deltaPosition = position;
}

engine::Task InterpolateVehicle(engine::Ref<engine::GameObject> vehicle, engine::Vector3 position,
                                engine::Vector3 rotation, float time, float snapDistance,
                                std::function<bool()> superseded) {
    // The vehicle is held by reference and looked up again after each wait, never kept as a plain
    // pointer across frames. A rider without a known vehicle ends here.
    engine::GameObject* v = vehicle.get();
    if (!v) co_return;
    const engine::Vector3 p0 = v->transform().position();
    const engine::Vector3 e0 = v->transform().eulerAngles();
    // A zero time, or a distance too large to be ordinary movement, places the vehicle at once.
    if (time == 0 || (position - p0).magnitude() > snapDistance) {
        v->transform().SetPosition(position);
        v->transform().SetRotation(engine::Quaternion::Euler(rotation));
        co_await engine::NextFrame();
        co_return;
    }
    const engine::Quaternion from = engine::Quaternion::Euler(e0);
    const engine::Quaternion to = engine::Quaternion::Euler(rotation);
    // The step is added after the wait, so it is the new frame's. With a time of 0.1 and frames of
    // 0.04 the fractions are 0, 0.4 and 0.8; the next record starts from wherever the vehicle then
    // is.
    for (float i = 0; i < time; i += engine::Time::deltaTime()) {
        if (superseded && superseded()) co_return;
        // The vehicle may be gone (its map unloaded) while the soldier's task runs on.
        if (engine::GameObject* still = vehicle.get()) {
            const float t = i / time;
            still->transform().SetPosition(p0 + (position - p0) * t);
            still->transform().SetRotation(engine::Quaternion::Lerp(from, to, t));
        }
        co_await engine::NextFrame();
    }
}

void InterpolatePlayer(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                       float spineRotations, float crouchRotations, float p, float time) {
    soldier.StartTask(InterpolateTransforms(soldier, position, rotation, spineRotations, crouchRotations, p, time));
}

engine::Task InterpolateTransforms(SoldierAnimator& soldier, engine::Vector3 position, engine::Vector3 rotation,
                                   float spine, float crouch, float ph, float time) {
    // Taking a new number makes every earlier task of this soldier see itself as superseded at its
    // next check. Without this, two tasks would pull the same body towards different places.
    const unsigned mine = ++soldier.interpolations;
    // The soldier is owned by the scene and outlives none of its tasks.
    auto superseded = [&soldier, mine] { return soldier.interpolations != mine; };
    // A rider's record is its vehicle's place: the vehicle moves, and the rider sits in it.
    if (soldier.isVehicle) {
        engine::Ref<engine::GameObject> vehicle;
        if (soldier.isPlane) {
            if (PlaneController* plane = soldier.nearbyPlane.get()) vehicle = &plane->gameObject();
        } else if (TankController* tank = soldier.nearbyTank.get()) {
            vehicle = &tank->gameObject();
        }
        // Planes and tanks have separate limits for how far a record may move them before they
        // jump instead of glide.
        const float snap = soldier.isPlane ? snapDistancePlane : snapDistanceTank;
        co_await InterpolateVehicle(vehicle, position, rotation, time, snap, superseded);
        co_return;
    }
    engine::Transform& body = soldier.transform();
    // The starting values are what is shown now, not the previous record's, so a movement cut
    // short by a newer one continues without a jump.
    const engine::Vector3 p0 = body.position();
    const float a0 = soldier.gunRotation;
    const float b0 = body.eulerAngles().y;
    const float c0 = soldier.reloadRotation;
    const float s0 = soldier.spineRotation;
    const float h0 = soldier.pickupGunRotation;
    const float k0 = soldier.crouchRotation;

    if (time == 0 || (position - p0).magnitude() > snapDistanceOnFoot) {
        body.SetPosition(position);
        // On foot the three angles serve different parts: y turns the body, x goes to the gun
        // rotation and z to the reload rotation. Only y reaches the transform, so the body stays
        // upright.
        body.SetRotation(engine::Quaternion::Euler(0, rotation.y, 0));
        soldier.gunRotation = rotation.x;
        soldier.reloadRotation = rotation.z;
        co_await engine::NextFrame();
        co_return;
    }
    const engine::Quaternion from = engine::Quaternion::Euler(0, b0, 0);
    const engine::Quaternion to = engine::Quaternion::Euler(0, rotation.y, 0);
    for (float i = 0; i < time; i += engine::Time::deltaTime()) {
        // Aboard a vehicle since the task began: the soldier sits in it, and later records place the vehicle.
        if (soldier.isVehicle || superseded()) co_return;
        // The same fraction drives position, turn and the pose values, which keeps them in step
        // within a frame.
        const float t = i / time;
        body.SetPosition(p0 + (position - p0) * t);
        body.SetRotation(engine::Quaternion::Lerp(from, to, t));
        soldier.gunRotation = a0 + (rotation.x - a0) * t;
        soldier.reloadRotation = c0 + (rotation.z - c0) * t;
        soldier.spineRotation = s0 + (spine - s0) * t;
        soldier.pickupGunRotation = h0 + (ph - h0) * t;
        soldier.crouchRotation = k0 + (crouch - k0) * t;
        co_await engine::NextFrame();
    }
}

}  // namespace kestrune
