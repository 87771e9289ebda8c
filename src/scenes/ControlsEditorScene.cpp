/*
 * Builds the screen on which the player moves the touch controls. It takes the movable controls
 * out of the game's own HUD file, adds the editor's buttons from a second file, and hands both
 * sets to a CustomizeControlsUI component. The buttons and the Escape key then act through that
 * component.
 */
#include "src/scenes/ControlsEditorScene.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIBuilders.h"
#include "src/assets/AssetFile.h"
#include "src/frontend/BackOnEscape.h"
#include "src/frontend/CustomizeControlsUI.h"
#include "src/scenes/HudAsset.h"

namespace kestrune {

namespace {

// The movable controls and everything under them, in file order (a parent before its children).
std::vector<HudElement> ControlsOf(const std::vector<HudElement>& hud) {
    // The set grows as elements are kept, so a grandchild is kept through its parent. This relies
    // on the file order: a child listed before a parent that is not itself movable would be
    // dropped.
    std::set<std::string> kept(std::begin(movableControls), std::end(movableControls));
    std::vector<HudElement> out;
    for (const HudElement& e : hud)
        if (kept.count(e.id) || (!e.parent.empty() && kept.count(e.parent))) {
            kept.insert(e.id);
            out.push_back(e);
        }
    return out;
}

void BuildControlsEditor(engine::World& world) {
    auto hud = LoadHudAsset(AssetPath("ui/hud.json"));
    auto own = LoadHudAsset(AssetPath("ui/controls-editor.json"));
    // Both files are needed, and nothing has been created yet, so a failure leaves the scene empty
    // with one logged error.
    if (!hud || !own) {
        engine::Log::Write(!hud ? hud.error : own.error);
        return;
    }
    engine::World::BuildScope scope(world);
    engine::GameObject* view = world.CreateObject("EditorCamera");
    view->tag = "MainCamera";
    auto* camera = view->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.16f, 0.2f, 0.24f, 1};
    // The camera draws no layer at all; it just clears the screen to the background colour behind
    // the canvas.
    camera->cullingMask = 0;

    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "Canvas");
    canvas->referenceHeight = handheldLayoutHeight;
    auto built = BuildHudElements(canvas->transform(), ControlsOf(*hud.value));
    const auto buttons = BuildHudElements(canvas->transform(), *own.value);
    // Inserting keeps entries that exist, so if both files use an id, the control stays under it.
    built.insert(buttons.begin(), buttons.end());

    auto* editor = canvas->gameObject().AddComponent<CustomizeControlsUI>();
    editor->isEditable = true;
    for (const char* id : movableControls) {
        auto it = built.find(id);
        // A missing control becomes a null entry, which keeps `objects` in step with the indexes
        // of movableControls.
        editor->objects.emplace_back(it == built.end() ? nullptr : it->second);
    }
    for (const auto& [id, object] : buttons) editor->keepClearOf.emplace_back(object);
    // The listeners hold this reference and test it, so a click after the editor is gone does
    // nothing.
    engine::Ref<CustomizeControlsUI> ref(editor);
    auto bind = [&](const char* id, auto action) {
        auto it = built.find(id);
        if (it == built.end()) return;
        if (auto* b = it->second->GetComponent<engine::Button>())
            b->onClick.AddListener([ref, action] {
                if (ref) action(*ref);
            });
    };
    bind("ResetButton", [](CustomizeControlsUI& c) { c.ResetDefault(); });
    bind("BackButton", [](CustomizeControlsUI& c) { c.ChangeScene(0); });
    if (auto it = built.find("BackButton"); it != built.end())
        GoBackOnEscape(it->second->GetComponent<engine::Button>());
}

}  // namespace

void RegisterControlsEditorScene(engine::World& world) {
    world.RegisterScene(customizeControlsSceneIndex, "CustomizeControls", &BuildControlsEditor);
}

}  // namespace kestrune
