#pragma once

#include <string>

#include "engine/math/Vector.h"

namespace kestrune {

// Harm older than this (in seconds of game time) did not kill: health has grown back since.
inline constexpr double kKillerMemory = 10;

// The last harm done to a soldier, kept so that the HUD can say who it came from and where from.
struct DamageSource {
    enum class Kind { None, Shot, Blast };
    Kind kind = Kind::None;
    int attackerId = -1;
    std::string attackerName;
    std::string weapon;  // empty where the match does not know it (a shot reported by the server)
    bool self = false;   // the soldier's own blast (a grenade, a vehicle it rode blowing up)
    engine::Vector3 from;
    double at = 0;   // game time
    int serial = 0;  // counts every harm, so that each one is noticed even at equal times
};

// The last shot of a soldier that met an enemy soldier, for the sight's confirmation.
struct HitConfirm {
    bool head = false;
    bool kill = false;
    int serial = 0;
};

}  // namespace kestrune
