/*
 * Checks the path from a map's JSON file to the objects a match plays on. The shipped maps are
 * loaded first as data, for order and playability, and then built into a world, where spawn
 * points, blocks, tanks and planes are compared with the data they came from. The numbering of
 * vehicles matters as much as their number, since the list position is their id. The MapFile tests
 * write faulty files into a temporary folder and check that the message names the file and the
 * place of the mistake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "src/match/Map.h"
#include "src/scenes/MapAsset.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

namespace kestrune {
namespace {

TEST(MapAsset, TheFiveMapsLoadInMapNumberOrderAndArePlayable) {
    auto maps = LoadMatchMaps();
    ASSERT_TRUE(maps) << maps.error;
    const char* names[] = {"Shipment", "Warehouse", "Town", "Desert", "Village"};
    ASSERT_EQ(maps.value->size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const MapData& m = (*maps.value)[i];
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.name, names[i]);
        // The index written in the file must equal the position in the list, so that a map number
        // can be used directly to pick a map.
        EXPECT_EQ(m.index, static_cast<int>(i));
        ASSERT_GE(m.spawnpoints.size(), 8u);
        EXPECT_TRUE(std::any_of(m.boxes.begin(), m.boxes.end(), [](const MapBox& b) { return b.tag == "Ladder"; }));
        EXPECT_TRUE(std::any_of(m.boxes.begin(), m.boxes.end(), [](const MapBox& b) { return b.tag == "Ground"; }));
        // Two sides: spawn points on both halves, and no two of them on top of each other.
        int south = 0, north = 0;
        float closest = 1e9f;
        // The inner loop starts at a + 1, so each pair is measured once and no point against
        // itself: 8 points give 28 distances. A spawn point at exactly z = 0 counts as north.
        for (std::size_t a = 0; a < m.spawnpoints.size(); ++a) {
            (m.spawnpoints[a].position.z < 0 ? south : north)++;
            for (std::size_t b = a + 1; b < m.spawnpoints.size(); ++b)
                closest =
                    std::min(closest, engine::Vector3::Distance(m.spawnpoints[a].position, m.spawnpoints[b].position));
        }
        EXPECT_GE(south, 4);
        EXPECT_GE(north, 4);
        EXPECT_GT(closest, 5.0f);
    }
}

TEST(MapAsset, BuildingAMapGivesItsComponentSpawnPointsAndTaggedBlocks) {
    engine::World world;
    auto map = LoadMapAsset(AssetPath("maps/town.json"));
    ASSERT_TRUE(map) << map.error;
    engine::GameObject* root = BuildMapObject(world, *map.value);
    Map* component = root->GetComponent<Map>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(root->name, "Town");
    ASSERT_EQ(component->spawnpoints.size(), map.value->spawnpoints.size());
    const auto world0 = component->spawnpoints[0]->transform().position();
    // Spawn points in the file are relative to the map's origin, while the built ones are read in
    // world space, so the origin has to be added before comparing.
    const auto expected = map.value->spawnpoints[0].position + map.value->origin;
    EXPECT_LT(engine::Vector3::Distance(world0, expected), 1e-4f);
    EXPECT_EQ(component->tankPlaces.size(), map.value->tanks.size());
    // A tank stands at every tank place, numbered in the map's order.
    ASSERT_EQ(component->tanks.size(), map.value->tanks.size());
    for (std::size_t i = 0; i < component->tanks.size(); ++i) {
        ASSERT_TRUE(component->tanks[i]);
        EXPECT_EQ(component->tanks[i]->tankId, static_cast<int>(i));
        EXPECT_LT(engine::Vector3::Distance(component->tanks[i]->transform().position(),
                                            component->tankPlaces[i]->transform().position()),
                  1e-4f);
    }
    EXPECT_FALSE(world.FindGameObjectsWithTag("Ladder").empty());

    // Every block stops soldiers without holding them back: one frictionless material for the map.
    ASSERT_TRUE(component->zeroFriction);
    EXPECT_EQ(component->zeroFriction->dynamicFriction, 0);
    EXPECT_EQ(component->zeroFriction->staticFriction, 0);
    std::vector<engine::BoxCollider*> colliders;  // the blocks', not the tanks'

    for (auto* c : root->GetComponentsInChildren<engine::BoxCollider>())
        if (c->GetComponent<MapBlock>()) colliders.push_back(c);
    // Also guards the loop below, which would pass without checking anything if no block had been
    // found.
    ASSERT_EQ(colliders.size(), map.value->boxes.size());
    // Compares pointers: the blocks must share the map's one material object, and another material
    // with equal friction would not do.
    for (const auto* c : colliders) EXPECT_EQ(c->material, component->zeroFriction);
}

// Every map has a tank, the large outdoor maps have planes as well, and each list is numbered in the
// map's order: the numbers are what both ends of the wire call the vehicles.
TEST(MapAsset, EveryMapHasATankAndTheOutdoorMapsPlanesNumberedInOrder) {
    // `planes` says that a map must have planes. False only means that none are required; it does
    // not forbid them.
    struct Case {
        const char* file;
        bool planes;
    };
    const Case cases[] = {{"maps/shipment.json", false},
                          {"maps/warehouse.json", false},
                          {"maps/town.json", false},
                          {"maps/desert.json", true},
                          {"maps/village.json", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        engine::World world;
        auto map = LoadMapAsset(AssetPath(c.file));
        ASSERT_TRUE(map) << map.error;
        Map* component = BuildMapObject(world, *map.value)->GetComponent<Map>();
        ASSERT_NE(component, nullptr);
        EXPECT_GE(component->tanks.size(), 1u);
        if (c.planes) {
            EXPECT_GE(component->airplanes.size(), 1u);
        }
        // Holds for the maps without planes as well: the built list is as long as the file's, even
        // when that is 0.
        ASSERT_EQ(component->airplanes.size(), map.value->planes.size());
        ASSERT_EQ(component->planePlaces.size(), component->airplanes.size());
        for (std::size_t i = 0; i < component->airplanes.size(); ++i) {
            ASSERT_TRUE(component->airplanes[i]);
            EXPECT_EQ(component->airplanes[i]->planeId, static_cast<int>(i));
            // Over its place; it stands on its wheels, a little above.
            engine::Vector3 off =
                component->airplanes[i]->transform().position() - component->planePlaces[i]->transform().position();
            // Height is left out, so the plane must be within 0.5 of its place along the ground.
            off.y = 0;
            EXPECT_LT(off.magnitude(), 0.5f);
        }
    }
}

// Gives each test a folder named after the process id and removes it afterwards, so runs going on
// side by side do not meet and no faulty file stays behind.
class MapFile : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kestrune-maps-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes to the same broken.json each time, replacing the text of the case before. The unnamed
    // stream is closed at the end of its statement, so the file is complete when the returned path
    // is opened.
    std::string Write(const std::string& text) {
        auto p = dir / "broken.json";
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(MapFile, ErrorsNameTheFileAndThePlace) {
    const std::string good = R"({"name": "Yard", "index": 0, "boxes": [], "spawnpoints": [{"at": [0, 0, 0]}]})";
    // Shows that the basic shape is accepted, so the failures below come from the one thing
    // changed in each text and not from the shape itself.
    ASSERT_TRUE(ParseMapData(nlohmann::json::parse(good), "x")) << ParseMapData(nlohmann::json::parse(good), "x").error;
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"{\n  \"name\": \"Yard\",\n  \"index\": 0,,\n}", "broken.json: line 3, column 14: syntax error"},
        {"{\"name\": \"Yard\"", "broken.json: line 1, column 16: syntax error"},
        {"", "broken.json: line 1, column 1: syntax error"},
        {R"({"name": "Yard", "index": 0, "boxes": [{"at": [0, 0], "size": [1, 1, 1]}], "spawnpoints": []})",
         "broken.json: /boxes/0/at: expected an array of 3 numbers"},
        {R"({"name": "Yard", "index": 0, "boxes": [{"at": [0, 0, 0], "size": [1, -1, 1]}], "spawnpoints": []})",
         "broken.json: /boxes/0/size: every side must be above 0"},
        {R"({"name": "Yard", "index": 0, "boxes": [], "spawnpoints": []})",
         "broken.json: /spawnpoints: a map needs at least one spawn point"},
        {R"({"name": "Yard", "boxes": [], "spawnpoints": [{"at": [0, 0, 0]}]})", "broken.json: /index: missing"},
        {R"({"name": 3, "index": 0})", "broken.json: /name: expected a string, found number"},
        {R"([1, 2])", "broken.json: /: expected an object, found array"},
        {R"({"name": "Yard", "index": 0, "boxes": [], "spawnpoints": [{"at": [0, 1e300, 0]}]})",
         "broken.json: /spawnpoints/0/at: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto result = LoadMapAsset(Write(c.text));
        ASSERT_FALSE(result);
        // The message starts with the whole path, so the expected text is searched for anywhere in
        // it; the next check covers the full path.
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << result.error;
        EXPECT_NE(result.error.find((dir / "broken.json").string()), std::string::npos) << result.error;
    }
}

TEST_F(MapFile, AMissingFileSaysSo) {
    // The folder exists and only the file is absent, so the failure comes from opening it and not
    // from parsing.
    auto result = LoadMapAsset((dir / "nowhere.json").string());
    ASSERT_FALSE(result);
    EXPECT_NE(result.error.find("nowhere.json: cannot open the file"), std::string::npos);
}

}  // namespace
}  // namespace kestrune
