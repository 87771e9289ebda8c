#pragma once

#include <string>
#include <vector>

namespace kestrune {

// What a soldier did in the match, for the run's summary. The code that sees each event counts it
// (the life cycle its deaths and respawns); weapons and vehicles add theirs here as they arrive.
struct SoldierCounters {
    int kills = 0;
    int deaths = 0;
    int respawns = 0;     // back on the map after a death (the first appearance is not one)
    int shotsFired = 0;   // a shotgun shot counts once
    int hits = 0;         // shots that met a soldier, per pellet
    int reloads = 0;      // reloads that filled the magazine from the reserve
    int weaponSwaps = 0;  // weapons drawn into the hand by a swap (not at a respawn)
    int scopedAims = 0;   // aims finished through a telescopic scope
    int grenadesThrown = 0;
    int vehiclesBoarded = 0;
    int vehiclesDestroyed = 0;  // vehicles blown up under this soldier
    // The local player's killer at each death, in order (its own name for its own blast, empty when
    // nobody harmed it).
    std::vector<std::string> killers;
};

}  // namespace kestrune
