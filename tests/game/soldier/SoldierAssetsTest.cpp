/*
 * Checks that the soldier's shipped asset files load and fit together, and that a broken one is
 * reported with its file and place. The failure test works on temporary copies: each case damages
 * one thing in a fresh AssetCopy, loads that folder and looks for fragments in the error. The
 * other tests read the shipped folder directly and look at the resulting weapon templates and
 * animation controller.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/animation/AnimatorController.h"
#include "src/soldier/SoldierAnimation.h"
#include "src/soldier/SoldierTemplate.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string and no error here; in Edit the JSON parser
// then throws on it.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the soldier's asset files in a fresh folder, to break one thing at a time.
struct AssetCopy {
    fs::path root;
    AssetCopy() {
        // The name is built from the seed and the running test, so a copy can only be made inside
        // a test, where current_test_info() isn't null. Two copies alive in one test would share a
        // folder, and the second would wipe the first.
        root = fs::temp_directory_path() /
               ("kestrune-soldier-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, because copy_file throws when its target
        // already exists.
        fs::remove_all(root);
        fs::create_directories(root / "animation");
        fs::copy_file(fs::path(KESTRUNE_ASSETS) / "soldier.json", root / "soldier.json");
        fs::copy_file(fs::path(KESTRUNE_ASSETS) / "weapons.json", root / "weapons.json");
        for (const char* f : {"soldier.json", "soldier_clips.json"})
            fs::copy_file(fs::path(KESTRUNE_ASSETS) / "animation" / f, root / "animation" / f);
    }
    ~AssetCopy() { fs::remove_all(root); }
    void Edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json j = nlohmann::json::parse(ReadText(root / file));
        change(j);
        // The temporary stream is flushed and closed at the end of the statement, so the loader
        // that runs next sees the complete text.
        std::ofstream(root / file) << j.dump(2);
    }
    void Write(const std::string& file, const std::string& text) { std::ofstream(root / file) << text; }
};

TEST(SoldierAssets, ShippedFilesLoadAndEveryWeaponIdResolves) {
    auto a = LoadSoldierAssets(KESTRUNE_ASSETS);
    ASSERT_TRUE(a) << a.error;
    EXPECT_FLOAT_EQ(a.value->maxHealth, 100);
    EXPECT_LT(a.value->minGunRotation, 0);
    EXPECT_GT(a.value->maxGunRotation, 0);
    const auto templates = MakeWeaponTemplates(a.value->weapons);
    // Ids are used as indexes into the templates. 2 and 5 are not in the list, so they are checked
    // only if the melee or grenade id has that value.
    for (int id : {a.value->meleePrefab, a.value->grenadePrefab, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
        SCOPED_TRACE(id);
        // Must stop the test, not just record a failure, or the next line would index past the
        // end.
        ASSERT_LT(id, static_cast<int>(templates.size()));
        EXPECT_TRUE(templates[static_cast<std::size_t>(id)]);
    }
}

TEST(SoldierAssets, BrokenFilesNameTheFileAndThePlace) {
    struct Case {
        const char* name;
        std::function<void(AssetCopy&)> breakIt;
        std::vector<std::string> expected;  // fragments of the message
    };
    const Case cases[] = {
        {"missing file", [](AssetCopy& c) { fs::remove(c.root / "soldier.json"); }, {"soldier.json", "cannot open"}},
        {"syntax error",
         [](AssetCopy& c) { c.Write("soldier.json", "{\n  \"maxHealth\": 100,\n  oops\n}"); },
         {"soldier.json", "line 3"}},
        {"wrong kind",
         [](AssetCopy& c) { c.Edit("soldier.json", [](auto& j) { j["maxHealth"] = "lots"; }); },
         {"soldier.json", "/maxHealth", "number"}},
        {"missing member",
         [](AssetCopy& c) { c.Edit("soldier.json", [](auto& j) { j["body"].erase("mass"); }); },
         {"soldier.json", "/body/mass", "missing"}},
        {"melee id without a weapon",
         [](AssetCopy& c) { c.Edit("soldier.json", [](auto& j) { j["meleePrefab"] = 99; }); },
         {"soldier.json", "/meleePrefab", "99"}},
        {"bot weapon missing",
         [](AssetCopy& c) {
             c.Edit("weapons.json", [](auto& j) {
                 auto& w = j["weapons"];
                 // Erasing entry 12 moves any later entries down by one, and the error is still
                 // expected to name 12.
                 w.erase(w.begin() + 12);
             });
         },
         {"weapons.json", "/weapons", "12"}},
        {"animation file outside the assets",
         [](AssetCopy& c) { c.Edit("soldier.json", [](auto& j) { j["animation"] = "../x.json"; }); },
         {"soldier.json", "/animation"}},
        {"animation state with an unknown clip",
         [](AssetCopy& c) {
             // This is the controller in the animation folder, not the soldier.json of the same
             // name at the root.
             c.Edit("animation/soldier.json", [](auto& j) { j["layers"][0]["states"][1]["clip"] = "moonwalk"; });
         },
         {"animation/soldier.json", "states[1]", "moonwalk"}},
        {"transition to an unknown state",
         [](AssetCopy& c) {
             c.Edit("animation/soldier.json", [](auto& j) { j["layers"][0]["transitions"][0]["to"] = "nowhere"; });
         },
         {"animation/soldier.json", "nowhere"}},
        {"clip file missing",
         [](AssetCopy& c) { fs::remove(c.root / "animation" / "soldier_clips.json"); },
         {"soldier_clips.json", "cannot open"}},
        {"key frames going back in time",
         [](AssetCopy& c) {
             c.Edit("animation/soldier_clips.json", [](auto& j) {
                 for (auto& clip : j["clips"])
                     if (clip["name"] == "die") clip["channels"][0]["keys"] = {{0.5, 0, 0, 0}, {0.2, 1, 1, 1}};
             });
         },
         {"animation/soldier_clips.json", "/keys/1", "decrease"}},
        {"channel without motion",
         [](AssetCopy& c) {
             c.Edit("animation/soldier_clips.json", [](auto& j) { j["clips"][0]["channels"][0].erase("wave"); });
         },
         {"animation/soldier_clips.json", "/clips/0/channels/0", "wave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round and deleted at its end, so the damage of one case never reaches
        // the next.
        AssetCopy copy;
        c.breakIt(copy);
        auto a = LoadSoldierAssets(copy.root.string());
        ASSERT_FALSE(a);
        // Fragments may stand anywhere in the message and in any order, which leaves its wording
        // free to change around them.
        for (const auto& fragment : c.expected) EXPECT_NE(a.error.find(fragment), std::string::npos) << a.error;
    }
}

TEST(SoldierAssets, ControllerHasTheParametersAndTaggedStates) {
    auto a = LoadSoldierAssets(KESTRUNE_ASSETS);
    ASSERT_TRUE(a) << a.error;
    const auto& controller = *a.value->controller;
    std::vector<std::string> names;
    for (const auto& p : controller.parameters) names.push_back(p.name);
    // Compares the order as well as the names, while the tags below may sit on any state of the
    // first layer.
    EXPECT_EQ(names, (std::vector<std::string>{"MovingForward", "ForwardSpeed", "Respawn", "SoldierDie"}));
    std::vector<std::string> tags;
    for (const auto& s : controller.layers.at(0).states) tags.push_back(s.tag);
    EXPECT_NE(std::find(tags.begin(), tags.end(), "respawn"), tags.end());
    EXPECT_NE(std::find(tags.begin(), tags.end(), "motion"), tags.end());
}

}  // namespace
}  // namespace kestrune
