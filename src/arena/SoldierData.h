#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Vector.h"
#include "engine/scene/Object.h"

namespace kestrune {

class SoldierAnimator;

// The record of one player in the match's player table. It owns no scene object: the table owns the
// records and the scene owns the soldiers, so `player` reads as empty once its soldier is gone.
struct SoldierData {
    engine::Ref<SoldierAnimator> player;
    engine::Vector3 position;
    engine::Vector3 deltaPosition;
    engine::Vector3 rotation;  // on foot (gunRotation, yaw, reloadRotation); riding, the vehicle's angles
    std::string playerName;
    std::int32_t score = 0;
    bool dying = false;
    bool deltaDying = false;
    bool moving = false;
    bool running = false;
    float pickupGunRotation = 0;
    bool online = false;
    std::int32_t weapon = 0;
    float spineRotation = 0;
    float crouchRotation = 0;
    std::int32_t shootingCount = 0;
    std::int32_t shootingCode = 0;
    std::int32_t deltaShootingCode = 0;

    // Pushes the record into its soldier after a snapshot: pose, flags and weapon at once, position and
    // angles over pollTime (a respawn jumps). Shots reported before this client's first snapshot
    // (firstTime) are never replayed.
    void UpdatePlayer(float pollTime, bool firstTime);
};

}  // namespace kestrune
