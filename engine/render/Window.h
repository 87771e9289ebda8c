#pragma once

#include "engine/input/SdlInput.h"
#include "engine/platform/Runner.h"
#include "engine/platform/Screen.h"
#include "engine/render/FramePacer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;

struct WindowOptions {
    std::string title = "Kestrune";
    // The size in screen points, kept as given (tests and benchmarks draw at a known size)...
    int width = 1280, height = 720;
    // ...unless the window is sized to the display: `remembered` (the size an earlier run ended
    // with, when it has one) or a share of the display, never beyond its usable area (ChooseWindowSize).
    bool sizeToDisplay = false;
    WindowSize remembered;
    bool vsync = true;
    bool resizable = true;
    // The window's icon: iconSize × iconSize RGBA pixels, top row first; none when empty.
    std::vector<std::uint8_t> icon;
    int iconSize = 0;
};

// An SDL2 window with an OpenGL 3.3 core context. Only windowed runs make one; headless runs never
// load SDL video or OpenGL.
class Window {
public:
    // Null with `error` set when no window or no OpenGL 3.3 context can be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Feeds the pending events to `input`; false once the window was asked to close. Keeps Screen's
    // size in step with the drawable and applies Screen::SetFullScreen requests.
    bool PollEvents(SdlInput& input);
    // Whether the window was uncovered, shown or resized since the last call: its picture must be
    // drawn again.
    bool TakeExposed();
    void Present();
    // Blocks until the GPU has drawn everything asked of it (measuring frame times).
    void WaitForGpu();
    void SetVSync(bool on);
    // Resizes the window so that its drawable is `pixels` (a high-density display takes fewer
    // screen points for it).
    void SetDrawableSize(WindowSize pixels);
    int drawableWidth() const;
    int drawableHeight() const;
    // The size in screen points the window last had while not full-screen: the one to reopen at.
    WindowSize windowedSize() const;
    SDL_Window* handle() const;

    // The picture last drawn (before Present), bottom row first, RGBA.
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    bool SaveScreenshot(const std::string& path, std::string& error) const;

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Gives the world's renderer an OpenGL device drawing into this window.
void AttachRenderer(World& world, Window& window);

// Real frame times from the clock and input from the window's events; ends when the window closes.
class WindowFrameDriver final : public FrameDriver {
public:
    WindowFrameDriver(Window& window, World& world);
    bool NextFrame(RawInput& input, float& frameTime) override;
    // Caps the frames at the display's rate where vertical sync is not honoured; `enabled` false lifts it.
    FramePacer pacer;

private:
    Window& window;
    World& world;
    SdlInput input;
    std::uint64_t lastCounter = 0;
    std::uint64_t busySince = 0;  // the end of the last wait: what follows is the frame's own work
    bool first = true;
};

}  // namespace engine
