#include "src/scenes/HudAsset.h"
#include "src/scenes/MatchScene.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {

TEST(HudAsset, ElementsBuildUnderTheirParentsWithTheirSettings) {
    auto parsed = ParseHudElements(nlohmann::json::parse(R"({"elements": [
        {"id": "Panel", "kind": "object", "anchor": [0, 0], "position": [20, 30], "size": [300, 200]},
        {"id": "Label", "parent": "Panel", "kind": "text", "anchor": "fill", "text": "Hi", "align": "LowerLeft", "enabled": false},
        {"id": "Map", "kind": "rawImage", "anchor": [1, 1], "active": false}]})"),
                                   "hud.json");
    ASSERT_TRUE(parsed) << parsed.error;
    engine::World world;
    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    const auto built = BuildHudElements(canvas->transform(), *parsed.value);
    ASSERT_EQ(built.size(), 3u);
    engine::Text* label = built.at("Label")->GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Hi");
    EXPECT_EQ(label->alignment, engine::TextAnchor::LowerLeft);
    EXPECT_FALSE(label->enabled());
    EXPECT_EQ(label->transform().parent(), &built.at("Panel")->transform());
    EXPECT_FALSE(built.at("Map")->activeSelf());
}

TEST(HudAsset, MistakesAreNamedWithTheirPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"elements": [{"id": "A", "kind": "joystick"}]})", "hud.json: /elements/0/kind: unknown kind \"joystick\""},
        {R"({"elements": [{"id": "A", "kind": "slider", "range": [0]}]})", "hud.json: /elements/0/range"},
        {R"({"elements": [{"id": "A", "kind": "text", "parent": "B"}]})",
         "hud.json: /elements/0/parent: \"B\" is not an element listed before this one"},
        {R"({"elements": [{"id": "A", "kind": "text"}, {"id": "A", "kind": "image"}]})",
         "hud.json: /elements/1/id: \"A\" is used twice"},
        {R"({"elements": [{"id": "A", "kind": "text", "anchor": [1]}]})",
         "hud.json: /elements/0/anchor: expected an array of 2 numbers"},
        {R"({"elements": [{"id": "A", "kind": "text", "align": "Middle"}]})",
         "hud.json: /elements/0/align: unknown alignment \"Middle\""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto parsed = ParseHudElements(nlohmann::json::parse(text), "hud.json");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error.rfind(expected, 0), 0u) << parsed.error;
    }
}

TEST(HudAsset, AHudWithoutAControlTheMatchDrivesStopsTheStart) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kestrune-hud-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "ui");
    fs::copy(fs::path(KESTRUNE_ASSETS) / "maps", root / "maps");
    fs::copy_file(fs::path(KESTRUNE_ASSETS) / "ui" / "popups.json", root / "ui" / "popups.json");
    std::ofstream(root / "ui" / "hud.json") << R"({"elements": [{"id": "AmmoText", "kind": "text"}]})";
    SetAssetRoot(root.string());
    auto assets = LoadMatchAssets();
    SetAssetRoot(KESTRUNE_ASSETS);
    fs::remove_all(root);
    ASSERT_FALSE(assets);
    EXPECT_NE(assets.error.find("hud.json: the HUD needs an element \"HealthOverlay\""), std::string::npos)
        << assets.error;
}

}  // namespace
}  // namespace kestrune
