#pragma once

// What the window playthrough programs share: a private data folder, a driver that runs the window
// at a fixed frame time with scripted input, and screenshots that say where they went.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/render/Window.h"
#include "engine/render/WindowRun.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"

namespace kestrune::playthrough {

// A fresh data folder under out, so a playthrough never touches the player's files.
inline std::string UseFreshDataFolder(const std::string& out) {
    std::filesystem::create_directories(out);
    const std::string data = out + "/data";
    std::filesystem::remove_all(data);
    engine::Platform::EnsureFolder(data);
    engine::Platform::SetDataDir(data);
    return data;
}

// Fixed frame time and a script that may press keys and buttons each frame; the window still
// presents and polls its events.
class ScriptDriver final : public engine::FrameDriver {
public:
    // Its frames are its own, as fast as the window draws them: no frame cap.
    ScriptDriver(engine::Window& w, engine::World& world) : live(w, world) { live.pacer.enabled = false; }
    bool NextFrame(engine::RawInput& raw, float& dt) override {
        engine::RawInput ignored;
        float ignoredDt = 0;
        if (!live.NextFrame(ignored, ignoredDt)) return false;
        raw = script.NextFrame();
        dt = 1.0f / 60.0f;
        return true;
    }
    engine::WindowFrameDriver live;
    engine::ScriptedInput script;
};

// Every playthrough's start once its data folder is set: false (having said so, and the program then
// exits 77: skipped) without a display; else the randomness seeded with `seed` and the sound off.
inline bool Prepare(int seed) {
    if (!engine::DisplayAvailable()) {
        std::puts("SKIPPED: no display");
        return false;
    }
    engine::Random::InitState(seed);
    engine::Audio::SetHeadless(true);
    return true;
}

// A window with `options` that draws `world`, or none, having said why (the program then exits 77:
// skipped).
inline std::unique_ptr<engine::Window> OpenWindow(engine::World& world, const engine::WindowOptions& options = {}) {
    std::string error;
    auto window = engine::Window::Open(options, error);
    if (!window) {
        std::printf("SKIPPED: %s\n", error.c_str());
        return nullptr;
    }
    engine::AttachRenderer(world, *window);
    return window;
}

// The game registered in `world` and the scene that `options` start with loaded; -1 when it did not
// load, else the scene's index.
inline int Launch(engine::World& world, const LaunchOptions& options) {
    RegisterGame(world);
    const int scene = PrepareLaunch(world, options);
    return scene >= 0 && world.LoadSceneNow(scene) ? scene : -1;
}

// Writes out/name and says so; false (with the reason) when it could not.
inline bool Screenshot(engine::Window& window, engine::World& world, const std::string& out, const char* name) {
    std::string why;
    const std::string path = out + "/" + name;
    if (!window.SaveScreenshot(path, why)) {
        std::printf("screenshot %s failed: %s\n", name, why.c_str());
        return false;
    }
    std::printf("screenshot %s at %.2f s\n", path.c_str(), world.time().time);
    return true;
}

// The game launched with `options` in `world` and then a window drawing it: 0 when both are up, 77
// (skipped) without a window, 1 when no scene loaded or not `expectedScene` (any when -1).
inline int LaunchInWindow(engine::World& world, const LaunchOptions& options, std::unique_ptr<engine::Window>& window,
                          int expectedScene = -1) {
    const int scene = Launch(world, options);
    if (scene < 0 || (expectedScene >= 0 && scene != expectedScene)) return 1;
    window = OpenWindow(world);
    return window ? 0 : 77;
}

}  // namespace kestrune::playthrough
