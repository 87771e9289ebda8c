/*
 * Opens an SDL window with an OpenGL 3.3 core context, reads its picture back, and paces the frame
 * loop. Window::Open acquires the video system, window and context in turn; when a step fails it
 * returns null and Impl's destructor releases what was already acquired. PollEvents passes events
 * to the input and keeps Screen's size equal to the drawable size in pixels, while SDL's own
 * window sizes are in window units. WindowFrameDriver::NextFrame presents the frame drawn since
 * the last call, sleeps if the pacer asks for it, then polls input for the next one, so drawing
 * belongs between two calls.
 */
#include "engine/render/Window.h"

#include "engine/platform/Screen.h"
#include "engine/render/Png.h"
#include "engine/scene/World.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace engine {

namespace {

// LeakSanitizer reports at exit, after the video system has unloaded the GL driver it loaded; the
// driver's frames would then have no library name for the suppressions to match. Under the
// sanitizers, everything loaded once the context exists stays loaded until the process ends.
void KeepLoadedLibrariesForLeakReports() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD finds a library that is already in memory and RTLD_NODELETE pins it
            // there; the handle is deliberately not closed. Entries without a name, such as the
            // main program, are skipped, and returning 0 continues the walk.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The state last applied to the window; PollEvents compares it with the wish held by Screen.
    bool fullScreen = false;
    // Last size seen while neither full screen nor minimised, in window units.
    WindowSize windowed;
    // The context goes before its window, and both before the video system. Either pointer may
    // still be null when Open stopped halfway.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    // Created only after the video system has started, so the SDL_QuitSubSystem in its destructor
    // pairs with a successful start.
    w->impl = std::make_unique<Impl>();
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    WindowSize size{o.width, o.height};
    WindowSize usable;
    if (o.sizeToDisplay) {
        // The first display, where a centred window opens; its usable area leaves out panels.
        SDL_Rect area{};
        // If this query fails, the window keeps SDL's centred position.
        if (SDL_GetDisplayUsableBounds(0, &area) == 0) usable = {area.w, area.h};
        size = ChooseWindowSize(usable, o.remembered);
        if (usable.width > 0) {
            // The area's origin is added so that the window stays clear of panels: an area at y 40
            // with height 1040 puts a 720-high window at 40 + 160 = 200.
            x = area.x + (area.w - size.width) / 2;
            y = area.y + (area.h - size.height) / 2;
        }
    }
    w->impl->window = SDL_CreateWindow(o.title.c_str(), x, y, size.width, size.height, flags);
    if (!w->impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The length must match exactly, because SDL reads iconSize rows of iconSize * 4 bytes: a
    // 32-pixel icon needs 4096. Any other length leaves the window without this icon.
    if (o.iconSize > 0 && o.icon.size() == static_cast<std::size_t>(o.iconSize) * o.iconSize * 4) {
        // SDL copies the pixels; the surface only lends them.
        if (SDL_Surface* icon =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(o.icon.data()), o.iconSize, o.iconSize, 32,
                                                   o.iconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(w->impl->window, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (o.sizeToDisplay && o.resizable) {
        // On a display smaller than the usual minimum, the minimum shrinks to the usable area, so
        // the window can still fit.
        const WindowSize least = usable.width > 0 ? WindowSize{std::min(minimumWindowSize.width, usable.width),
                                                               std::min(minimumWindowSize.height, usable.height)}
                                                  : minimumWindowSize;
        SDL_SetWindowMinimumSize(w->impl->window, least.width, least.height);
    }
    // Read back rather than copied from the request, since the window system may grant another
    // size.
    SDL_GetWindowSize(w->impl->window, &w->impl->windowed.width, &w->impl->windowed.height);
    w->impl->context = SDL_GL_CreateContext(w->impl->window);
    if (!w->impl->context) {
        error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->impl->window, w->impl->context);
    KeepLoadedLibrariesForLeakReports();
    // The swap interval applies to the current context, so this has to follow SDL_GL_MakeCurrent.
    w->SetVSync(o.vsync);
    Screen::SetSize(w->drawableWidth(), w->drawableHeight());
    // The window starts windowed; a full-screen wish made before it existed is applied on the first poll.
    return w;
}

// Defined here because deleting Impl through its unique_ptr needs the complete type.
Window::~Window() = default;

SDL_Window* Window::handle() const { return impl->window; }

void Window::SetVSync(bool on) {
    // Adaptive first (tears instead of halving the rate when a frame is late), then plain vsync.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void Window::SetDrawableSize(WindowSize pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(impl->window, &ww, &wh);
    SDL_GL_GetDrawableSize(impl->window, &dw, &dh);
    // SDL sizes windows in window units, so the pixels are divided by the display's scale: 2880
    // pixels across a 1440-unit window is scale 2, and a request for 1920 by 1080 becomes 960 by
    // 540. Adding 0.5 rounds to the nearest unit.
    const double scale = (dw > 0 && ww > 0) ? static_cast<double>(dw) / ww : 1.0;
    SDL_SetWindowSize(impl->window, static_cast<int>(pixels.width / scale + 0.5),
                      static_cast<int>(pixels.height / scale + 0.5));
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl->window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl->window, &w, &h);
    return h;
}

WindowSize Window::windowedSize() const { return impl->windowed; }

// Returns false once a quit or close event arrives, but still drains the queue and hands those
// events to the input.
bool Window::PollEvents(SdlInput& input) {
    bool open = true;
    auto updateSize = [&] {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(impl->window, &ww, &wh);
        SDL_GL_GetDrawableSize(impl->window, &dw, &dh);
        input.SetWindowSize(ww, wh, dw, dh);
        Screen::SetSize(dw, dh);
        if (!(SDL_GetWindowFlags(impl->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) && ww > 0 && wh > 0)
            impl->windowed = {ww, wh};
    };
    updateSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            // Runs before HandleEvent, so the input already knows the new size when it handles
            // this event and those after it.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateSize();
        }
        input.HandleEvent(e);
    }
    // The wish is recorded whether or not SDL grants it, so a refused switch is not retried on
    // every poll. Sizes are refreshed at once, so this frame already uses the new ones.
    if (Screen::fullScreen() != impl->fullScreen) {
        impl->fullScreen = Screen::fullScreen();
        SDL_SetWindowFullscreen(impl->window, impl->fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
        updateSize();
    }
    return open;
}

void Window::Present() { SDL_GL_SwapWindow(impl->window); }

void Window::WaitForGpu() { glFinish(); }

// Has to run after drawing and before Present, because the back buffer's contents are undefined
// after a swap. Rows come bottom first, as OpenGL delivers them, and framebuffer 0 stays bound
// afterwards.
bool Window::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    width = drawableWidth();
    height = drawableHeight();
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Blending can leave any alpha in the window's buffer; opaque pixels keep a saved picture from
    // turning see-through.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return glGetError() == GL_NO_ERROR;
}

bool Window::SaveScreenshot(const std::string& path, std::string& error) const {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        error = "cannot read the picture back from OpenGL";
        return false;
    }
    if (!WritePng(path, rgba, w, h)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {
// Returns 0 when the rate is unknown. Without a window, or when its display cannot be found, the
// first display is asked.
double DisplayRate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return mode.refresh_rate;
}
}  // namespace

WindowFrameDriver::WindowFrameDriver(Window& window, World& world)
    : pacer(DisplayRate(window.handle())), window(window), world(world) {}

// On the first call nothing has been drawn, so presenting and waiting are skipped. When the window
// closes it returns false and leaves raw and frameTime unchanged.
bool WindowFrameDriver::NextFrame(RawInput& raw, float& frameTime) {
    if (!first) {
        window.Present();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        // Counts from the end of the previous wait through Present, so time blocked in the swap is
        // included: 40,000 ticks at 10 MHz are 0.004 s.
        const double busy = static_cast<double>(SDL_GetPerformanceCounter() - busySince) / frequency;
        if (const double wait = pacer.WaitAfter(busy); wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    // Restarted after the sleep, which would otherwise count as work in the next frame.
    busySince = SDL_GetPerformanceCounter();
    const InputState& state = world.input();
    // A mouse that stands in for a finger must keep its place on the screen: a locked (relative)
    // pointer would leave every press at one spot. It stays free and shown.
    if (state.mouseAsTouch)
        input.ApplyCursor(CursorLockMode::None, true, window.handle());
    else
        input.ApplyCursor(state.cursorLock, state.cursorVisible, window.handle());
    if (!window.PollEvents(input)) return false;
    raw = input.NextFrame();
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (first) {
        // There is no earlier frame to measure from, so a sixtieth of a second stands in.
        frameTime = 1.0f / 60.0f;
        first = false;
    } else {
        // Spans the same point of two successive calls, so it includes drawing, presenting and
        // sleeping. A long stall is passed on in full, with no upper limit here.
        frameTime = static_cast<float>(static_cast<double>(now - lastCounter) /
                                       static_cast<double>(SDL_GetPerformanceFrequency()));
    }
    lastCounter = now;
    return true;
}

}  // namespace engine
