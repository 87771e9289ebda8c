/*
 * Runs the main loop over a world and a driver, and keeps the process-wide quit request that the
 * loop checks after each step.
 */
#include "engine/platform/Runner.h"

#include "engine/scene/World.h"

#include <cstdlib>

namespace engine {
namespace {
bool gQuitRequested = false;
}  // namespace

void Application::Quit() { gQuitRequested = true; }
bool Application::isQuitting() { return gQuitRequested; }
void Application::ResetQuit() { gQuitRequested = false; }

long RunLoop(World& world, FrameDriver& driver, const RunLimits& limits) {
    long frames = 0;
    RawInput input;
    float dt = 0;
    const double start = world.time().unscaledTime;
    while (true) {
        // Limits are checked before the driver is asked, so no frame is taken from it and then
        // left unrun.
        if (limits.frames && frames >= *limits.frames) break;
        // Frame times are floats: 50 frames of 0.02f fall a hair short of 1 s.
        if (limits.seconds && world.time().unscaledTime - start >= *limits.seconds - 1e-5) break;
        if (!driver.NextFrame(input, dt)) break;
        world.MakeCurrent();
        world.input().BeginFrame(input, dt);
        world.Step(dt);
        ++frames;
        if (limits.afterFrame && !limits.afterFrame()) break;
        // The request stays set after the loop ends; without ResetQuit a second run would stop
        // after one frame.
        if (Application::isQuitting()) break;
    }
    driver.Finish();
    return frames;
}

bool DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as missing.
        if (v && *v) return true;
    }
    return false;
}

}  // namespace engine
