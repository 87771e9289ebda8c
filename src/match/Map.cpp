#include "src/match/Map.h"

#include "engine/physics/Collider.h"

namespace kestrune {

void Map::Awake() {
    // Soldiers write their own velocity every frame; friction against the map would fight it.
    if (zeroFriction) {
        zeroFriction->staticFriction = 0;
        zeroFriction->dynamicFriction = 0;
    }
}

}  // namespace kestrune
