#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/math/Vector.h"

namespace engine {
class World;
}

namespace kestrune {

// Follows the match frame by frame for what the player table does not keep: how far each soldier
// walked, measured from its actual positions.
class MatchTracker {
public:
    // After every frame.
    void Sample(engine::World& world);
    // Horizontal distance on foot; 0 for an id never seen.
    double DistanceWalked(int id) const;

private:
    struct Track {
        engine::Vector3 last;
        int respawns = 0;
        double walked = 0;
    };
    std::map<int, Track> tracks;
};

// What the run itself knows of its end; the match part comes from the world.
struct RunFacts {
    std::string build;
    std::uint32_t seed = 0;
    std::uint32_t matchSeed = 0;
    double wallSeconds = 0;
    long frames = 0;
    // Steady-clock seconds (CLOCK_MONOTONIC) at the end of the first frame; 0: none ran.
    double firstFrameClock = 0;
};

// One JSON document: build, seed, the scene the run ended in, map and mode, game and wall time,
// frames, every player's counters and the team totals (online: the server and its snapshots).
std::string MatchSummaryJson(engine::World& world, const MatchTracker& tracker, const RunFacts& facts);
// False with `error` when the file cannot be written.
bool WriteMatchSummary(const std::string& path, const std::string& json, std::string& error);

}  // namespace kestrune
