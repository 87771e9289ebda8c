/*
 * Checks how HUD descriptions in JSON become UI objects. Most tests hand a literal to
 * ParseHudElements and give the parsed value to BuildHudElements, which returns the built objects
 * by id, so a widget can be looked up and its settings or pixel rectangle compared. The later
 * tests use files instead: the real HUD asset for its pictures, and a temporary asset folder for a
 * HUD that lacks an element. Screen size, device type and asset root are process-wide settings
 * that have to be in place before the build or load that reads them.
 */
#include "src/assets/AssetFile.h"
#include "src/scenes/HudAsset.h"
#include "src/scenes/MatchScene.h"
#include "src/scenes/TouchSprites.h"

#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {

TEST(HudAsset, ElementsBuildUnderTheirParentsWithTheirSettings) {
    // The second argument is the name that error messages start with; nothing is read from disk
    // here.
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
    // Panel is listed before Label because a parent has to come earlier in the list than its
    // children.
    EXPECT_EQ(label->transform().parent(), &built.at("Panel")->transform());
    EXPECT_FALSE(built.at("Map")->activeSelf());
}

// A round button: its face in the file's colour with its drawn pad, the label in its own colour in
// the area left under the icon.
TEST(HudAsset, AButtonTakesItsFaceColourSpriteAndLabelPlace) {
    auto parsed = ParseHudElements(nlohmann::json::parse(R"({"elements": [
        {"id": "Jump", "kind": "button", "anchor": [0, 0], "pivot": [0, 0], "size": [80, 80], "sprite": "pad",
         "color": [0.5, 1, 1, 0.8], "text": "Jump", "textColor": [1, 1, 1, 1], "textArea": [0, 5, 0, 58]},
        {"id": "JumpIcon", "parent": "Jump", "kind": "image", "sprite": "jump", "size": [40, 40]}]})"),
                                   "hud.json");
    ASSERT_TRUE(parsed) << parsed.error;
    engine::World world;
    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    const auto built = BuildHudElements(canvas->transform(), *parsed.value);
    auto* face = built.at("Jump")->GetComponent<engine::Image>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->color, (engine::Color{0.5f, 1, 1, 0.8f}));
    ASSERT_NE(face->sprite.texture, nullptr);
    EXPECT_NE(built.at("JumpIcon")->GetComponent<engine::Image>()->sprite.texture, face->sprite.texture);
    engine::Text* label = engine::ui::LabelOf(*built.at("Jump"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, engine::Color::white());
    // The button is 80 high and textArea is [0, 5, 0, 58], so 5 is taken off below and 58 above:
    // the label starts at y 5 and has 80 - 5 - 58 = 17 left.
    const engine::Rect area = label->GetComponent<engine::RectTransform>()->pixelRect();
    EXPECT_FLOAT_EQ(area.y, 5);
    EXPECT_FLOAT_EQ(area.height, 17);
}

// On a handheld a control can sit elsewhere (the chat bar leaves the joystick's corner); the rest of
// the element stays as written, and a desktop keeps the element's own place.
TEST(HudAsset, AHandheldPlacementMovesTheControlOnlyOnAHandheld) {
    auto parsed = ParseHudElements(nlohmann::json::parse(R"({"elements": [
        {"id": "Bar", "kind": "object", "anchor": [0, 0], "position": [20, 80], "size": [420, 40],
         "handheld": {"anchor": [0, 1], "position": [310, -60]}}]})"),
                                   "hud.json");
    ASSERT_TRUE(parsed) << parsed.error;
    // The handheld case hangs from the top edge, so its expected y depends on this height: 720 -
    // 60 = 660 is the top of the bar, and its 40 of height put the lower edge at 620.
    engine::Screen::SetSize(1280, 720);
    struct Case {
        engine::DeviceType device;
        engine::Rect expected;
    } cases[] = {{engine::DeviceType::Desktop, {20, 80, 420, 40}}, {engine::DeviceType::Handheld, {310, 620, 420, 40}}};
    for (const Case& c : cases) {
        // The device is set after parsing and before building. One parsed value serves both cases,
        // so the choice between the two placements has to be made while the objects are built.
        engine::Platform::SetDeviceType(c.device);
        engine::World world;
        engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
        const auto built = BuildHudElements(canvas->transform(), *parsed.value);
        const engine::Rect r = built.at("Bar")->GetComponent<engine::RectTransform>()->pixelRect();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
    }
    // The device type outlives the test, so it is put back for whatever runs next in this process.
    // The loop uses EXPECT rather than ASSERT, so a wrong rectangle does not skip this line.
    engine::Platform::Reset();
}

// Every picture the phone's HUD names is drawn: some of it solid, its corners clear, and the same
// texture each time it is asked for.
TEST(HudAsset, EveryPictureTheHudNamesIsDrawn) {
    auto hud = LoadHudAsset(AssetPath("ui/hud.json"));
    ASSERT_TRUE(hud) << hud.error;
    int named = 0;
    for (const HudElement& e : *hud.value) {
        if (e.sprite.empty()) continue;
        SCOPED_TRACE(e.sprite);
        ++named;
        const engine::Sprite sprite = TouchSprite(e.sprite);
        ASSERT_NE(sprite.texture, nullptr);
        EXPECT_EQ(TouchSprite(e.sprite).texture, sprite.texture);
        engine::Texture& t = *sprite.texture;
        // The pixels have to be made before rgba is read below.
        t.MakePixels();
        int solid = 0;
        // Four bytes make a pixel and the fourth is its alpha, so the walk starts at 3 and steps
        // by 4. Each comparison adds 1 for a pixel with alpha above 100.
        for (std::size_t i = 3; i < t.rgba.size(); i += 4) solid += t.rgba[i] > 100;
        // More than a fortieth of the picture must be solid: for 64 x 64 pixels that is 4096 / 40
        // = 102, so at least 103.
        EXPECT_GT(solid, t.width * t.height / 40) << "hardly anything drawn";
        EXPECT_EQ(t.rgba[3], 0) << "the corner is not clear";
    }
    // Without a lower bound the test would pass on a HUD that names no pictures, as the loop would
    // then check nothing.
    EXPECT_GE(named, 20);
    EXPECT_EQ(TouchSprite("no such picture").texture, nullptr);
}

TEST(HudAsset, MistakesAreNamedWithTheirPlace) {
    // Each pair is a faulty HUD and the start of the error it must give: the file name, then the
    // path of the faulty value inside the JSON.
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
        {R"({"elements": [{"id": "A", "kind": "image", "sprite": "../icon.png"}]})",
         "hud.json: /elements/0/sprite: unknown sprite \"../icon.png\""},
        {R"({"elements": [{"id": "A", "kind": "object", "handheld": [0, 1]}]})",
         "hud.json: /elements/0/handheld: expected an object"},
        {R"({"elements": [{"id": "A", "kind": "object", "handheld": {"position": [1]}}]})",
         "hud.json: /elements/0/handheld/position: expected an array of 2 numbers"},
        {R"({"elements": [{"id": "A", "kind": "button", "textArea": [0, 1, 2]}]})",
         "hud.json: /elements/0/textArea: expected an array of 4 numbers"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        auto parsed = ParseHudElements(nlohmann::json::parse(text), "hud.json");
        ASSERT_FALSE(parsed);
        // rfind with position 0 can only match at the very start, so this is a prefix test. It
        // lets the range case above name just the place and leave the wording after it open.
        EXPECT_EQ(parsed.error.rfind(expected, 0), 0u) << parsed.error;
    }
}

TEST(HudAsset, AHudWithoutAControlTheMatchDrivesStopsTheStart) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder;
    // the removal below clears what an earlier process with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("kestrune-hud-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "ui");
    // The maps and popups are the real ones, so the HUD file is the one thing wrong with this
    // asset folder.
    fs::copy(fs::path(KESTRUNE_ASSETS) / "maps", root / "maps");
    fs::copy_file(fs::path(KESTRUNE_ASSETS) / "ui" / "popups.json", root / "ui" / "popups.json");
    // The stream is a temporary, so it is closed and its text written out by the end of this
    // statement, before the assets are loaded.
    std::ofstream(root / "ui" / "hud.json") << R"({"elements": [{"id": "AmmoText", "kind": "text"}]})";
    SetAssetRoot(root.string());
    auto assets = LoadMatchAssets();
    // The root is restored and the folder deleted before the first assertion, because a failing
    // ASSERT returns at once and would leave later tests with a missing asset folder.
    SetAssetRoot(KESTRUNE_ASSETS);
    fs::remove_all(root);
    ASSERT_FALSE(assets);
    EXPECT_NE(assets.error.find("hud.json: the HUD needs an element \"HealthOverlay\""), std::string::npos)
        << assets.error;
}

}  // namespace
}  // namespace kestrune
