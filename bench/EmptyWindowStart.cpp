// The floor under the game's windowed start-up: a process of the same engine that opens the
// window the game opens (sized to the display, OpenGL 3.3 core context) and takes its events once,
// where the game would draw its first frame. Like the game's "firstFrameClock" (taken before that
// frame is swapped to the screen), it prints the steady clock (CLOCK_MONOTONIC) seconds at that
// point, so bench/cold-start.py can subtract its start from the game's.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/input/SdlInput.h"
#include "engine/render/Window.h"

int main() {
    engine::WindowOptions options;
    options.sizeToDisplay = true;
    std::string error;
    std::unique_ptr<engine::Window> window = engine::Window::Open(options, error);
    if (!window) {
        std::fprintf(stderr, "bench_empty_window: %s\n", error.c_str());
        return 1;
    }
    engine::SdlInput input;
    window->PollEvents(input);
    const double clock = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::printf("{\"firstFrameClock\": %.6f}\n", clock);
    return 0;
}
