/*
 * Reads map files into checked MapData and turns that data into scene objects. Parsing reports a
 * failure as a message with the place in the file, so the builders can rely on positive box sizes
 * and at least one spawn point. BuildMapObject makes the playable map with colliders, places and
 * vehicles, while BuildMapScenery makes only the visible blocks. Both draw a block through the
 * same helper, so a picture of a map matches the map in play.
 */
#include "src/scenes/MapAsset.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/match/Map.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/StationaryGun.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

namespace {

// Keeps a broken file from building a map a player could not walk on or that would not fit memory.
constexpr std::size_t maxBoxes = 4000;
// Applies to each list of places separately, not to their sum.
constexpr std::size_t maxPlaces = 256;
// Limits a box's sides to 5000 and each coordinate of its centre to between -5000 and 5000.
constexpr float maxExtent = 5000;

// Reads one list of positions with headings. An absent optional list gives an empty result; errors
// are left in r, so the caller must check r.ok() before using what comes back.
std::vector<MapPlace> ReadPlaces(AssetReader& r, const nlohmann::json& root, const char* key, bool required) {
    std::vector<MapPlace> out;
    const nlohmann::json* list = r.Array(root, "", key, required);
    if (!list) return out;
    if (list->size() > maxPlaces) {
        r.Fail(std::string("/") + key, "too many entries");
        return out;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Names the entry in error messages, for example "/tanks/2" for the third tank.
        const std::string place = std::string("/") + key + "/" + std::to_string(i);
        MapPlace p;
        p.position = r.Vector((*list)[i], place, "at");
        p.yaw = r.Number((*list)[i], place, "yaw", 0, false);
        out.push_back(p);
    }
    return out;
}

// Surfaces of one colour read flat on screen; a tile pattern of a fixed size in the world shows
// distance and slope. Tiles are 2 units on the ground and 1 unit on everything else.
std::shared_ptr<engine::Texture> TileTexture(bool ground) {
    constexpr int n = 32;
    auto t = std::make_shared<engine::Texture>();
    t->width = t->height = n;
    // TiledBox produces coordinates far outside 0 to 1, so the texture has to repeat.
    t->repeat = true;
    t->rgba.resize(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Only the first row and column are darkened, since repetition puts them next to the
            // far side of the neighbouring tile. The ground's extra lines at texel 16 divide each
            // 2-unit repeat into four squares of 1 unit.
            const bool edge = x < 1 || y < 1 || (ground && (x == n / 2 || y == n / 2));
            // A faint diagonal grain keeps large faces from looking empty between the joints.
            const int grain = ((x * 7 + y * 13) % 11) - 5;
            // The grain runs from -5 to 5, so joints come out at 195 to 205 and the rest at 240 to
            // 250. For x = 1, y = 2 the sum is 33, the grain -5 and the value 240. The clamp
            // matters only if these base values are changed.
            const int v = std::clamp((edge ? 200 : 245) + grain, 0, 255);
            std::uint8_t* px = &t->rgba[(y * n + x) * 4];
            // Equal channels keep the pattern grey, leaving the hue to the block's own colour.
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(v);
            px[3] = 255;
        }
    return t;
}

// Both textures are made on the first call and then shared by all blocks; only the meshes differ
// from block to block.
const std::shared_ptr<engine::Texture>& BlockTexture(bool ground) {
    static const auto groundTiles = TileTexture(true), blockTiles = TileTexture(false);
    return ground ? groundTiles : blockTiles;
}

// A unit box whose texture coordinates count tiles of the block's real size on each face.
std::shared_ptr<engine::Mesh> TiledBox(engine::Vector3 size, float tile) {
    // Each block needs a mesh of its own because its texture coordinates depend on its size.
    auto mesh = std::make_shared<engine::Mesh>(engine::Mesh::Box());
    for (auto& v : mesh->vertices) {
        const engine::Vector3 p{v.position.x * size.x, v.position.y * size.y, v.position.z * size.z};
        // The largest part of the normal tells which way the face points, and the other two axes
        // supply the coordinates. On a box of 4 by 3 by 10 with 1-unit tiles, a face pointing
        // along x gets 10 tiles across and 3 up.
        const engine::Vector3 a{std::fabs(v.normal.x), std::fabs(v.normal.y), std::fabs(v.normal.z)};
        if (a.x >= a.y && a.x >= a.z)
            v.uv = {p.z / tile, p.y / tile};
        else if (a.y >= a.z)
            v.uv = {p.x / tile, p.z / tile};
        else
            v.uv = {p.x / tile, p.y / tile};
    }
    // The vertices were changed after the mesh was made, so its version has to move on with them.
    ++mesh->version;
    return mesh;
}

// The block's look: a scaled child, so a collider on the block keeps the block's true size.
void AddBlockModel(engine::World& world, engine::GameObject& block, const MapBox& box) {
    engine::GameObject* model = world.CreateObject("Model", &block.transform());
    model->transform().SetLocalScale(box.size);
    // The name decides, not the tag: boxes without a tag are tagged "Ground" too, yet still get
    // the 1-unit tiles.
    const bool ground = box.name == "Ground";
    auto* renderer = model->AddComponent<engine::MeshRenderer>(TiledBox(box.size, ground ? 2.0f : 1.0f), box.color);
    renderer->material.mainTexture = BlockTexture(ground);
}

// The limit itself is allowed, and a value that is not a number fails because its comparison is
// false.
bool Inside(engine::Vector3 v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

// Reads everything through one reader and returns the data only if no step failed. The checks made
// here test r.ok() first, so that a value that could not be read is not reported again as out of
// range.
AssetResult<MapData> ParseMapData(const nlohmann::json& root, const std::string& file) {
    AssetReader r(file);
    MapData data;
    data.name = r.String(root, "", "name");
    if (r.ok() && data.name.empty()) r.Fail("/name", "must not be empty");
    data.index = r.Integer(root, "", "index");
    data.origin = r.Vector(root, "", "origin", {}, false);

    if (const nlohmann::json* boxes = r.Array(root, "", "boxes")) {
        if (boxes->size() > maxBoxes) r.Fail("/boxes", "too many entries");
        // The loop ends at the first error, and does not start at all when the list was too long.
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
            // A side of exactly 5000 passes and a side of 0 is refused, as it would leave a block
            // with no volume.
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
    data.stationaryGuns = ReadPlaces(r, root, "stationaryGuns", false);
    // The single exit for all failures above; the partly filled data is dropped.
    if (!r.ok()) return {std::nullopt, r.message()};
    return {std::move(data), {}};
}

AssetResult<MapData> LoadMapAsset(const std::string& path) {
    auto json = LoadJsonAsset(path);
    if (!json) return {std::nullopt, json.error};
    return ParseMapData(*json.value, path);
}

// Loads the maps in the order of mapFiles and gives up at the first one that fails, so the result
// holds all of them or none.
AssetResult<std::vector<MapData>> LoadMatchMaps() {
    std::vector<MapData> maps;
    for (const char* file : mapFiles) {
        auto map = LoadMapAsset(AssetPath(file));
        if (!map) return {std::nullopt, map.error};
        // Each file must state its own position in the list, so that an index into the result is
        // also the map number. The third file, for instance, must say 2.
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
    // The origin is a world position here, even under a parent, whereas BuildMapScenery places it
    // relative to the parent.
    root->transform().SetPosition(data.origin);
    Map* map = root->AddComponent<Map>();
    map->mapName = data.name;
    // One material is shared by all block colliders of this map, so a change to it affects every
    // block at once.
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
        // The block object itself stays unscaled, so the collider takes the full size directly.
        collider->SetSize(box.size);
        collider->material = map->zeroFriction;
        AddBlockModel(world, *o, box);
    }
    auto places = [&](const std::vector<MapPlace>& list, const char* prefix,
                      std::vector<engine::Ref<engine::GameObject>>& into) {
        // Objects are named by list position, such as "TankPlace 0", and are stored in the same
        // order as the data.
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
    // Needs the place objects created just above. Their world position and heading are passed on,
    // and i links tanks[i] to tankPlaces[i].
    for (std::size_t i = 0; i < map->tankPlaces.size(); ++i) {
        const engine::Transform& at = map->tankPlaces[i]->transform();
        map->tanks.emplace_back(
            BuildTank(world, &root->transform(), at.position(), at.eulerAngles().y, static_cast<int>(i)));
    }
    // Guns get no place object, so the position is converted from map to world coordinates here:
    // with the map's origin at (100, 0, 0) and no turned parent, (5, 0, 2) becomes (105, 0, 2).
    for (const MapPlace& place : data.stationaryGuns)
        map->stationaryGuns.emplace_back(
            BuildStationaryGun(world, &root->transform(), root->transform().TransformPoint(place.position), place.yaw));
    // Planes follow the tanks' scheme: airplanes[i] starts at planePlaces[i] and receives i as its
    // number.
    for (std::size_t i = 0; i < map->planePlaces.size(); ++i) {
        const engine::Transform& at = map->planePlaces[i]->transform();
        map->airplanes.emplace_back(
            BuildPlane(world, &root->transform(), at.position(), at.eulerAngles().y, static_cast<int>(i)));
    }
    return root;
}

engine::GameObject* BuildMapScenery(engine::World& world, const MapData& data, engine::Transform* parent) {
    engine::World::BuildScope scope(world);
    engine::GameObject* root = world.CreateObject(data.name + " Scenery", parent);
    // Relative to the parent, so the whole scenery can be moved by moving the parent.
    root->transform().SetLocalPosition(data.origin);
    for (const MapBox& box : data.boxes) {
        engine::GameObject* o = world.CreateObject(box.name, &root->transform());
        o->transform().SetLocalPosition(box.position);
        o->transform().SetLocalEulerAngles(box.rotation);
        // The block object carries only its position and rotation; the helper adds the scaled,
        // textured child.
        AddBlockModel(world, *o, box);
    }
    return root;
}

}  // namespace kestrune
