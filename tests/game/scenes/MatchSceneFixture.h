#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/match/NetworkManager.h"
#include "src/scenes/AssetFile.h"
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
        std::stable_sort(overlays.begin(), overlays.end(),
                         [](engine::Overlay2D* a, engine::Overlay2D* b) { return a->overlayOrder() < b->overlayOrder(); });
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

    // Loads the scene; nothing has run a frame yet.
    void Load(const LaunchOptions& options) {
        RegisterGame(world);
        const int scene = PrepareLaunch(world, options);
        ASSERT_EQ(scene, 1);
        ASSERT_TRUE(world.LoadSceneNow(scene));
        auto recording = std::make_unique<RecordingDevice>();
        device = recording.get();
        world.Service<engine::Renderer>().SetDevice(std::move(recording));
        nm = FindNetworkManager(world);
        ASSERT_NE(nm, nullptr);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.input().BeginFrame(input.NextFrame(), dt);
            world.Step(dt);
        }
    }
    void Tap(engine::KeyCode key) {
        input.Press(key);
        Step();
        input.Release(key);
        Step();
    }

    const uitest::RecordingPainter& Frame() const { return device->frame; }
};

}  // namespace kestrune::test
