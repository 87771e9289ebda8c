#pragma once

#include "engine/render/Window.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {

class World;

struct WindowRunOptions {
    WindowOptions window;
    std::optional<double> seconds;  // of game time
    std::optional<long> frames;
    // A PNG of the window at this much game time; the run ends once it is written.
    std::string screenshot;
    double screenshotAt = 0;
    // Prints the mean frame time at the end (measured runs).
    bool reportFrameTimes = false;
    // Times every render pass and prints the means at the end.
    bool reportPassTimes = false;
    // Frames are capped at the display's rate (else 60) where vertical sync is not honoured.
    bool capFrames = true;
    // Told the window's last windowed size in screen points when the run ends, to open the next
    // run at it (WindowOptions::remembered).
    std::function<void(WindowSize)> onEnd;
    // Wraps the window's own driver (a script, a recording, a replay) and returns the driver to
    // run; unset runs the window's driver as it is.
    std::function<FrameDriver&(FrameDriver& windowDriver, Window& window)> wrapDriver;
    // Called after every frame (run statistics).
    std::function<void()> afterFrame;
};

// Opens the window, draws the world through the renderer and runs frames with real frame times
// until the window closes or a limit is reached. Returns the process exit code (1 when no window
// could be opened or the screenshot could not be written, with the reason on stderr).
int RunInWindow(World& world, const WindowRunOptions& options);

}  // namespace engine
