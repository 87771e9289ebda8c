#pragma once

#include "engine/input/Input.h"

#include <functional>
#include <optional>

namespace engine {

class World;

// Supplies each frame's length and input: a fixed frame time and a script (headless, tests,
// replays), or a window's clock and events.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // False ends the run (window closed, script finished).
    virtual bool NextFrame(RawInput& input, float& frameTime) = 0;
    // Once, after the last frame of the run (a recording flushes, a script takes its last pictures).
    virtual void Finish() {}
};

class FixedFrameDriver final : public FrameDriver {
public:
    explicit FixedFrameDriver(float frameTime) : frameTime(frameTime) {}
    bool NextFrame(RawInput& input, float& dt) override {
        input = script.NextFrame();
        dt = frameTime;
        return true;
    }
    ScriptedInput script;
    float frameTime;
};

struct RunLimits {
    std::optional<double> seconds;  // of game time
    std::optional<long> frames;
    // Called after every frame; returning false stops the run.
    std::function<bool()> afterFrame;
};

// Ends the run after the current frame (a quit button, a scene that closes the game).
struct Application {
    static void Quit();
    static bool isQuitting();
    // Clears the request (tests, a second run in one process).
    static void ResetQuit();
};

// The main loop: input, then one World::Step, until the driver, a limit or Application::Quit ends it.
// Returns the number of frames run.
long RunLoop(World& world, FrameDriver& driver, const RunLimits& limits);

// True when a window can be opened: an X or Wayland display, or an SDL video driver chosen explicitly.
bool DisplayAvailable();

}  // namespace engine
