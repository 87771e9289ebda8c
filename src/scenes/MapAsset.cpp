#include "src/scenes/MapAsset.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/match/Map.h"

namespace kestrune {

namespace {

// Keeps a broken file from building a map a player could not walk on or that would not fit memory.
constexpr std::size_t maxBoxes = 4000;
constexpr std::size_t maxPlaces = 256;
constexpr float maxExtent = 5000;

std::vector<MapPlace> ReadPlaces(AssetReader& r, const nlohmann::json& root, const char* key, bool required) {
    std::vector<MapPlace> out;
    const nlohmann::json* list = r.Array(root, "", key, required);
    if (!list) return out;
    if (list->size() > maxPlaces) {
        r.Fail(std::string("/") + key, "too many entries");
        return out;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string place = std::string("/") + key + "/" + std::to_string(i);
        MapPlace p;
        p.position = r.Vector((*list)[i], place, "at");
        p.yaw = r.Number((*list)[i], place, "yaw", 0, false);
        out.push_back(p);
    }
    return out;
}

const std::shared_ptr<engine::Mesh>& UnitBox() {
    static const auto mesh = engine::Mesh::Primitive(engine::PrimitiveType::Box);
    return mesh;
}

bool Inside(engine::Vector3 v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

AssetResult<MapData> ParseMapData(const nlohmann::json& root, const std::string& file) {
    AssetReader r(file);
    MapData data;
    data.name = r.String(root, "", "name");
    if (r.ok() && data.name.empty()) r.Fail("/name", "must not be empty");
    data.index = r.Integer(root, "", "index");
    data.origin = r.Vector(root, "", "origin", {}, false);

    if (const nlohmann::json* boxes = r.Array(root, "", "boxes")) {
        if (boxes->size() > maxBoxes) r.Fail("/boxes", "too many entries");
        for (std::size_t i = 0; r.ok() && i < boxes->size(); ++i) {
            const std::string place = "/boxes/" + std::to_string(i);
            const nlohmann::json& b = (*boxes)[i];
            MapBox box;
            box.name = r.String(b, place, "name", "Block", false);
            box.tag = r.String(b, place, "tag", "Ground", false);
            box.position = r.Vector(b, place, "at");
            box.size = r.Vector(b, place, "size");
            box.rotation = r.Vector(b, place, "rotation", {}, false);
            box.color = r.Colour(b, place, "color");
            if (r.ok() && (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0 || !Inside(box.size, maxExtent)))
                r.Fail(place + "/size", "every side must be above 0 and at most 5000");
            if (r.ok() && !Inside(box.position, maxExtent)) r.Fail(place + "/at", "outside the map area");
            data.boxes.push_back(box);
        }
    }
    data.spawnpoints = ReadPlaces(r, root, "spawnpoints", true);
    // A match places every soldier at a spawn point; a map without one cannot be played.
    if (r.ok() && data.spawnpoints.empty()) r.Fail("/spawnpoints", "a map needs at least one spawn point");
    data.tanks = ReadPlaces(r, root, "tanks", false);
    data.planes = ReadPlaces(r, root, "planes", false);
    if (!r.ok()) return {std::nullopt, r.message()};
    return {std::move(data), {}};
}

AssetResult<MapData> LoadMapAsset(const std::string& path) {
    auto json = LoadJsonAsset(path);
    if (!json) return {std::nullopt, json.error};
    return ParseMapData(*json.value, path);
}

AssetResult<std::vector<MapData>> LoadMatchMaps() {
    std::vector<MapData> maps;
    for (const char* file : mapFiles) {
        auto map = LoadMapAsset(AssetPath(file));
        if (!map) return {std::nullopt, map.error};
        if (map.value->index != static_cast<int>(maps.size()))
            return {std::nullopt, AssetPath(file) + ": /index: expected " + std::to_string(maps.size())};
        maps.push_back(std::move(*map.value));
    }
    return {std::move(maps), {}};
}

engine::GameObject* BuildMapObject(engine::World& world, const MapData& data, engine::Transform* parent) {
    // The map's creation zeroes its material, so it must wait until the material is in place.
    engine::World::BuildScope scope(world);
    engine::GameObject* root = world.CreateObject(data.name, parent);
    root->transform().SetPosition(data.origin);
    Map* map = root->AddComponent<Map>();
    map->mapName = data.name;
    map->zeroFriction = std::make_shared<engine::PhysicMaterial>();

    for (const MapBox& box : data.boxes) {
        engine::GameObject* o = world.CreateObject(box.name, &root->transform());
        o->tag = box.tag;
        o->transform().SetLocalPosition(box.position);
        o->transform().SetLocalEulerAngles(box.rotation);
        auto* block = o->AddComponent<MapBlock>();
        block->size = box.size;
        block->color = box.color;
        auto* collider = o->AddComponent<engine::BoxCollider>();
        collider->SetSize(box.size);
        collider->material = map->zeroFriction;
        // The model is a scaled child so the collider keeps the block's true size.
        engine::GameObject* model = world.CreateObject("Model", &o->transform());
        model->transform().SetLocalScale(box.size);
        model->AddComponent<engine::MeshRenderer>(UnitBox(), box.color);
    }
    auto places = [&](const std::vector<MapPlace>& list, const char* prefix,
                      std::vector<engine::Ref<engine::GameObject>>& into) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            engine::GameObject* o = world.CreateObject(prefix + std::to_string(i), &root->transform());
            o->transform().SetLocalPosition(list[i].position);
            o->transform().SetLocalEulerAngles({0, list[i].yaw, 0});
            into.emplace_back(o);
        }
    };
    places(data.spawnpoints, "SpawnPoint ", map->spawnpoints);
    places(data.tanks, "TankPlace ", map->tankPlaces);
    places(data.planes, "PlanePlace ", map->planePlaces);
    return root;
}

}  // namespace kestrune
