#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "src/assets/AssetFile.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace kestrune {

// One static block of a map: ground, wall, crate, ramp (a tilted block) or ladder.
struct MapBox {
    std::string name;
    std::string tag = "Ground";
    engine::Vector3 position;  // centre, relative to the map's origin
    engine::Vector3 size;
    engine::Vector3 rotation;  // Euler angles in degrees
    engine::Color color = engine::Color::white();
};

struct MapPlace {
    engine::Vector3 position;
    float yaw = 0;
};

// A map as its data file describes it.
struct MapData {
    std::string name;
    int index = 0;
    engine::Vector3 origin;  // maps sit apart so that the ones a match drops never touch the one it keeps
    std::vector<MapBox> boxes;
    std::vector<MapPlace> spawnpoints;
    std::vector<MapPlace> tanks;
    std::vector<MapPlace> planes;
    std::vector<MapPlace> stationaryGuns;
};

// The size and colour of a map block, kept for the collider and the model that draw and stop it.
class MapBlock final : public engine::Component {
public:
    engine::Vector3 size;
    engine::Color color = engine::Color::white();
};

AssetResult<MapData> ParseMapData(const nlohmann::json& json, const std::string& file);
AssetResult<MapData> LoadMapAsset(const std::string& path);
// The five maps of the match scene in map-number order ("maps/<name>.json" under the asset root).
AssetResult<std::vector<MapData>> LoadMatchMaps();
inline constexpr const char* mapFiles[] = {"maps/shipment.json", "maps/warehouse.json", "maps/town.json",
                                           "maps/desert.json", "maps/village.json"};

// The map's scene object: its `Map` component, its blocks, spawn points and vehicle places.
engine::GameObject* BuildMapObject(engine::World& world, const MapData& data, engine::Transform* parent = nullptr);
// Only what the map looks like: its blocks as a match draws them, at the map's origin under
// `parent`, without colliders, places or vehicles (pictures of the map).
engine::GameObject* BuildMapScenery(engine::World& world, const MapData& data, engine::Transform* parent = nullptr);

}  // namespace kestrune
