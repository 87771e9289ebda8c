#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/arena/MatchHud.h"
#include "src/assets/AssetFile.h"
#include "src/match/NetworkManager.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune::test {

// Paints each frame's 2D layer the way the window's renderer does (every overlay in its order, then
// the frame-rate readout), into a recording: what the player sees over the 3D picture, headless.
class RecordingDevice final : public engine::RenderDevice {
public:
    uitest::RecordingPainter frame;
    int frames = 0;

    void DrawFrame(engine::World& world, engine::Renderer& renderer) override {
        frame = {};
        ++frames;
        std::vector<engine::Overlay2D*> overlays;
        for (engine::WorldSystem* s : world.Systems())
            if (auto* o = dynamic_cast<engine::Overlay2D*>(s)) overlays.push_back(o);
        std::stable_sort(overlays.begin(), overlays.end(), [](engine::Overlay2D* a, engine::Overlay2D* b) {
            return a->overlayOrder() < b->overlayOrder();
        });
        for (engine::Overlay2D* o : overlays) o->Paint(frame);
        if (renderer.showFrameRate) renderer.PaintFrameRate(frame);
    }
};

inline bool Visible(const uitest::RecordingPainter::Op& op) { return op.color.a > 0.01f; }

// The match scene as `kestrune --offline` builds it from the assets, stepped frame by frame with
// scripted input, at the 1280 × 720 screen the game opens with.
class MatchScene : public ::testing::Test {
protected:
    static constexpr float dt = 1.0f / 60;

    engine::World world;
    engine::ScriptedInput input;
    RecordingDevice* device = nullptr;
    NetworkManager* nm = nullptr;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        testing::ResetTestSettings();
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        testing::ResetTestSettings();
        engine::Platform::Reset();
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
    }

    static LaunchOptions Offline(int bots, unsigned seed = 1, int map = 0) {
        LaunchOptions o;
        o.headless = true;
        o.offline = true;
        o.bots = bots;
        o.seed = seed;
        o.map = map;
        return o;
    }

    // Builds the match scene into `into` as the quick start does and records what it draws; nothing
    // has run a frame yet. Null when the scene does not load.
    static RecordingDevice* LoadInto(engine::World& into, const LaunchOptions& options) {
        RegisterGame(into);
        const int scene = PrepareLaunch(into, options);
        if (scene != 1 || !into.LoadSceneNow(scene)) return nullptr;
        auto recording = std::make_unique<RecordingDevice>();
        RecordingDevice* seen = recording.get();
        into.Service<engine::Renderer>().SetDevice(std::move(recording));
        return seen;
    }
    void Load(const LaunchOptions& options) {
        device = LoadInto(world, options);
        ASSERT_NE(device, nullptr);
        nm = FindNetworkManager(world);
        ASSERT_NE(nm, nullptr);
    }

    void Step(int frames = 1) { StepWorld(world, frames); }
    void StepWorld(engine::World& w, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            w.input().BeginFrame(input.NextFrame(), dt);
            w.Step(dt);
        }
    }
    void Tap(engine::KeyCode key) {
        input.Press(key);
        Step();
        input.Release(key);
        Step();
    }

    const uitest::RecordingPainter& Frame() const { return device->frame; }
    // The paint of `image` in the last frame (a texture, or a fill where it has no sprite), at its
    // place and width, or null.
    const uitest::RecordingPainter::Op* Painted(
        const engine::Image* image,
        uitest::RecordingPainter::Op::Kind kind = uitest::RecordingPainter::Op::Texture) const {
        if (!image || !image->isActiveAndEnabled()) return nullptr;
        const engine::Rect r = engine::RectOf(image->gameObject()).pixelRect();
        for (const auto& op : Frame().ops)
            if (op.kind == kind && Visible(op) && std::abs(op.rect.width - r.width) < 1 &&
                std::abs(op.rect.x - r.x) < 1 && std::abs(op.rect.y - r.y) < 1)
                return &op;
        return nullptr;
    }
    // The crosshair's lines, and the ammunition count, as painted in the last frame.
    bool SightPainted() const {
        engine::GameObject* sight = nm->Hud().crossHair.get();
        if (!sight) return false;
        for (const engine::Image* line : sight->GetComponentsInChildren<engine::Image>())
            if (Painted(line, uitest::RecordingPainter::Op::Fill)) return true;
        return false;
    }
    bool AmmoPainted() const {
        const engine::Text* ammo = nm->Hud().ammoTex.get();
        if (!ammo || ammo->text.empty()) return false;
        return std::any_of(Frame().ops.begin(), Frame().ops.end(), [&](const uitest::RecordingPainter::Op& op) {
            return op.kind == uitest::RecordingPainter::Op::Text && Visible(op) && op.text == ammo->text;
        });
    }
};

}  // namespace kestrune::test
