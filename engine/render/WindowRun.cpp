/*
 * Ties a world to a window for one run: the window is opened, a renderer device and a frame driver
 * are set up on it, and RunLoop pulls frames through that driver. Control comes back after each
 * frame through the limits.afterFrame lambda, which shares its timing sums and screenshot flags
 * with the code after the loop by reference. The reports and the exit code are worked out from
 * those once the loop has returned, while the window still exists.
 */
#include "engine/render/WindowRun.h"

#include "engine/render/Renderer.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <chrono>

#include <sys/resource.h>
#include <cstdio>

namespace engine {
namespace {
// User and system time of every thread of the process (a software rasteriser's included).
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds both become milliseconds: 2 s and 500000 µs give 2000 + 500 = 2500.
    auto ms = [](timeval t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}
}  // namespace

int RunInWindow(World& world, const WindowRunOptions& o) {
    std::string error;
    std::unique_ptr<Window> window = Window::Open(o.window, error);
    if (!window) {
        std::fprintf(stderr, "kestrune: %s\n", error.c_str());
        return 1;
    }
    AttachRenderer(world, *window);
    // Declared after the window it refers to, so it is destroyed first.
    WindowFrameDriver windowDriver(*window, world);
    windowDriver.pacer.enabled = o.capFrames;
    // Held only by reference, so a driver returned by wrapDriver must stay alive until RunLoop
    // returns.
    FrameDriver& driver = o.wrapDriver ? o.wrapDriver(windowDriver, *window) : windowDriver;
    Renderer& renderer = world.Service<Renderer>();
    renderer.measurePasses = o.reportPassTimes;

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    double total = 0, worst = 0, cpuAtFirstMeasured = 0;
    long measured = 0;
    bool shotFailed = false, shotTaken = false;

    RunLimits limits;
    limits.seconds = o.seconds;
    limits.frames = o.frames;
    limits.afterFrame = [&] {
        Clock::time_point now = Clock::now();
        double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        // The first frames upload meshes, textures and glyphs; they would only blur the figure.
        if (world.time().frameCount == 3) {
            renderer.ResetPassTotals();
            cpuAtFirstMeasured = ProcessCpuMs();
        }
        // Frame 4 is the first one counted, timed from the end of frame 3; a run that stops at
        // frame 10 averages 7 frames.
        if (world.time().frameCount > 3) {
            total += ms;
            worst = std::max(worst, ms);
            ++measured;
        }
        if (o.afterFrame) o.afterFrame();
        // The small slack lets rounding in the summed game time pass: 1.9999995 s counts as 2 s
        // instead of costing another frame.
        if (!o.screenshot.empty() && world.time().time >= o.screenshotAt - 1e-6) {
            std::string why;
            if (!window->SaveScreenshot(o.screenshot, why)) {
                std::fprintf(stderr, "kestrune: screenshot failed: %s\n", why.c_str());
                shotFailed = true;
            }
            // Set even when saving failed, so that the check after the loop does not report the
            // same screenshot twice.
            shotTaken = true;
            return false;
        }
        return true;
    };
    long frames = RunLoop(world, driver, limits);
    // A run that ends within the first three frames has nothing measured, and the test also
    // prevents a division by zero. CPU time is summed over threads, so four threads busy for 10 ms
    // show as 40 ms.
    if (o.reportFrameTimes && measured > 0)
        std::printf(
            "frames: %ld, mean frame time: %.2f ms, slowest: %.2f ms, CPU per frame (all threads): %.2f ms, "
            "at %d x %d\n",
            frames, total / measured, worst, (ProcessCpuMs() - cpuAtFirstMeasured) / static_cast<double>(measured),
            window->drawableWidth(), window->drawableHeight());
    if (o.reportPassTimes) {
        const PassTimes t = renderer.passTotals();
        std::printf("passes over %d frames, ms per frame (CPU of the drawing thread / GPU):", t.frames);
        for (int i = 0; i < renderPassCount; ++i) {
            std::printf(" %s %.3f", RenderPassName(static_cast<RenderPass>(i)), t.cpuMs[i]);
            // A negative GPU figure is left out, and the pass then shows its CPU time alone.
            if (t.gpuMs[i] >= 0) std::printf("/%.3f", t.gpuMs[i]);
            std::printf(i + 1 < renderPassCount ? "," : "\n");
        }
    }
    // A screenshot asked for and never taken (the run ended first) is a failure, not a quiet success.
    if (!o.screenshot.empty() && !shotTaken) {
        std::fprintf(stderr, "kestrune: no screenshot taken: the run ended at %.2f s of game time, before %.2f s\n",
                     world.time().time, o.screenshotAt);
        shotFailed = true;
    }
    if (o.onEnd) o.onEnd(window->windowedSize());
    // The renderer's GL objects go with the context: drop the device while it is still current.
    if (auto* r = world.FindService<Renderer>()) r->SetDevice(nullptr);
    return shotFailed ? 1 : 0;
}

}  // namespace engine
