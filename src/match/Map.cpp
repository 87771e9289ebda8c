#include "src/match/Map.h"

#include "engine/physics/Collider.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

void Map::Awake() {
    // Soldiers write their own velocity every frame; friction against the map would fight it.
    if (zeroFriction) {
        zeroFriction->staticFriction = 0;
        zeroFriction->dynamicFriction = 0;
    }
    // The index in each list is the vehicle's number on the wire.
    for (std::size_t i = 0; i < tanks.size(); ++i)
        if (TankController* t = tanks[i].get()) t->tankId = static_cast<int>(i);
    for (std::size_t i = 0; i < airplanes.size(); ++i)
        if (PlaneController* p = airplanes[i].get()) p->planeId = static_cast<int>(i);
}

}  // namespace kestrune
