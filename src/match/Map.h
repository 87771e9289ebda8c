#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
struct PhysicMaterial;
}  // namespace engine

namespace kestrune {

class TankController;
class PlaneController;
class StationaryGun;

// One map of the match scene: where soldiers appear and which vehicles it holds. The index of a
// vehicle in `tanks` or `airplanes` is the vehicle number both ends of the wire speak.
class Map final : public engine::Component {
public:
    std::shared_ptr<engine::PhysicMaterial> zeroFriction;
    std::vector<engine::Ref<engine::GameObject>> spawnpoints;
    std::vector<engine::Ref<TankController>> tanks;
    std::vector<engine::Ref<PlaneController>> airplanes;
    std::vector<engine::Ref<StationaryGun>> stationaryGuns;

    // Where the map data puts its vehicles; the vehicles are built there.
    std::vector<engine::Ref<engine::GameObject>> tankPlaces;
    std::vector<engine::Ref<engine::GameObject>> planePlaces;
    std::string mapName;

    void Awake() override;
};

}  // namespace kestrune
