#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Vector.h"
#include "engine/scene/Object.h"

namespace kestrune {

class SoldierAnimator;
namespace protocol {
struct SnapshotRecord;
}  // namespace protocol

// The record of one player in the match's player table. It owns no scene object: the table owns the
// records and the scene owns the soldiers, so `player` reads as empty once its soldier is gone.
// What a snapshot says of a remote player goes straight to its soldier; the record keeps only what
// the match reads of it between snapshots and what the next snapshot is compared with.
struct SoldierData {
    engine::Ref<SoldierAnimator> player;
    engine::Vector3 deltaPosition;  // the last received position
    std::string playerName;
    std::int32_t score = 0;
    bool dying = false;
    bool deltaDying = false;
    bool online = false;
    std::int32_t deltaShootingCode = 0;

    // Applies a received record to the soldier: name, flags and weapon at once, position and angles
    // over pollTime (a respawn jumps); its shooting report once. Shots reported before this client's
    // first snapshot (firstTime) are never replayed.
    void UpdatePlayer(const protocol::SnapshotRecord& received, float pollTime, bool firstTime);
};

}  // namespace kestrune
