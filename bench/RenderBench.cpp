// Frame time of drawing at 1280 × 720 through the OpenGL renderer (Mesa's llvmpipe without a GPU).
// Run as: LP_NUM_THREADS=2 taskset -c 0,1 build/bench/bench_render --benchmark_min_time=2
// Each scene also reports the CPU time of every pass per frame (ms_shadow, ms_to_texture, ...).
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/Window.h"
#include "engine/scene/World.h"
#include "src/models/DemoScene.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <string>

using namespace engine;

namespace {

// User plus system time of the whole process, its threads added together. A timeval of 2 s and
// 500000 µs counts as 2500 ms.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Opens the window on the first call and hands the same one to every benchmark. A failed open is
// kept too: later calls return null without another try, and DrawFrames skips.
Window* SharedWindow() {
    static std::unique_ptr<Window> window = [] {
        // The final 0 leaves a driver already named in the environment alone. This has to come
        // before the window opens, when SDL picks its driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions o;
        // With vsync on, Present could wait for the display and the figures would show its refresh
        // rate.
        o.vsync = false;
        std::string error;
        auto w = Window::Open(o, error);
        if (!w) std::fprintf(stderr, "no window: %s\n", error.c_str());
        return w;
    }();
    return window.get();
}

constexpr int passFrames = 60;

void DrawFrames(benchmark::State& state, const std::function<void(World&)>& build) {
    Window* window = SharedWindow();
    if (!window) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    World world;
    build(world);
    AttachRenderer(world, *window);
    // Warm up: uploads of meshes, textures and glyphs.
    for (int i = 0; i < 5; ++i) world.Step(1.0f / 60);
    window->WaitForGpu();
    // CPU time of every thread (the renderer's own threads included): steadier than wall time
    // on a busy machine, and what two cores have to supply.
    double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        world.Step(1.0f / 60);
        window->Present();
        window->WaitForGpu();
    }
    state.counters["allThreadsCpuMs"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    Renderer& renderer = world.Service<Renderer>();
    state.counters["objects"] = static_cast<double>(renderer.meshRenderers().size());
    // Then the passes, in frames of their own: timing them waits for the GPU around each pass
    // (so a software rasteriser's threads count in the pass that made their work), which would
    // slow the frames timed above. CPU of every thread per pass, and GPU time where the context
    // has timer queries (llvmpipe's do not measure its threads' work).
    renderer.measurePasses = true;
    renderer.passTimingWaitsForGpu = true;
    renderer.ResetPassTotals();
    for (int i = 0; i < passFrames; ++i) {
        world.Step(1.0f / 60);
        window->Present();
    }
    const PassTimes passes = renderer.passTotals();
    for (int i = 0; i < renderPassCount; ++i) {
        std::string name = RenderPassName(static_cast<RenderPass>(i));
        for (char& c : name)
            if (c == ' ') c = '_';
        state.counters["ms_" + name] = passes.cpuMs[i];
    }
    renderer.SetDevice(nullptr);
}

// Shadows as the device chooses them (blob shadows under a software renderer).
void MatchLoad(benchmark::State& state) {
    DrawFrames(state, [](World& w) { kestrune::BuildStressScene(w, 30, 4, 300, true); });
}
// Wall time is used because the main thread's CPU time would miss the waiting and the work of
// other threads.
BENCHMARK(MatchLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The MatchLoad scene with the shadow mode fixed, so the figure does not depend on what the device
// would choose.
void MatchLoadShadowMap(benchmark::State& state) {
    DrawFrames(state, [](World& w) {
        kestrune::BuildStressScene(w, 30, 4, 300, true);
        w.Service<Renderer>().settings.shadowMode = ShadowMode::Map;
    });
}
BENCHMARK(MatchLoadShadowMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void MatchLoadBlobShadows(benchmark::State& state) {
    DrawFrames(state, [](World& w) {
        kestrune::BuildStressScene(w, 30, 4, 300, true);
        w.Service<Renderer>().settings.shadowMode = ShadowMode::Blob;
    });
}
BENCHMARK(MatchLoadBlobShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Differs from MatchLoad only in the extra last argument, so the gap between the two is the cost
// of that option.
void MatchLoadTexturedGround(benchmark::State& state) {
    DrawFrames(state, [](World& w) { kestrune::BuildStressScene(w, 30, 4, 300, true, true); });
}
BENCHMARK(MatchLoadTexturedGround)->Unit(benchmark::kMillisecond)->UseRealTime();

// A name tag over every soldier (the map icons mark them), English and Chinese.
void MatchLoadNameTags(benchmark::State& state) {
    DrawFrames(state, [](World& w) {
        kestrune::BuildStressScene(w, 30, 4, 300, true);
        int n = 0;
        for (SpriteRenderer* icon : w.FindObjectsOfType<SpriteRenderer>()) {
            Transform* soldier = icon->transform().parent();
            // An icon with no parent has nobody to label.
            if (!soldier) continue;
            GameObject* tag = w.CreateObject("avatar");
            tag->transform().SetParent(soldier, false);
            tag->transform().SetLocalPosition({0, 2.15f, 0});
            auto* text = tag->AddComponent<TextMesh>();
            // The tags alternate, starting with the Chinese name, so glyphs of both scripts are
            // laid out and drawn in the same scene.
            text->text = (n++ % 2) ? "Wolf 狼" : "李明 Li";
            text->billboard = true;
            text->characterSize = 0.22f;
            text->backgroundColor = {0, 0, 0, 0.45f};
        }
    });
}
BENCHMARK(MatchLoadNameTags)->Unit(benchmark::kMillisecond)->UseRealTime();

// A baseline: subtract it from the other shadow variants to see what their shadows cost.
void MatchLoadNoShadows(benchmark::State& state) {
    DrawFrames(state, [](World& w) {
        kestrune::BuildStressScene(w, 30, 4, 300, true);
        w.Service<Renderer>().settings.shadows = false;
    });
}
BENCHMARK(MatchLoadNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the last argument differs from MatchLoad.
void MatchLoadWithoutOverheadMap(benchmark::State& state) {
    DrawFrames(state, [](World& w) { kestrune::BuildStressScene(w, 30, 4, 300, false); });
}
BENCHMARK(MatchLoadWithoutOverheadMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void DemoScene(benchmark::State& state) { DrawFrames(state, kestrune::BuildDemoScene); }
BENCHMARK(DemoScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under every figure above: clearing, the sky and presenting an empty picture.
void EmptySky(benchmark::State& state) {
    DrawFrames(state, [](World& w) { w.CreateObject("camera")->AddComponent<Camera>(); });
}
BENCHMARK(EmptySky)->Unit(benchmark::kMillisecond)->UseRealTime();

// EmptySky with a plain colour clear in place of the camera's default, so the difference between
// the two is the price of the sky.
void EmptyClear(benchmark::State& state) {
    DrawFrames(state, [](World& w) {
        w.CreateObject("camera")->AddComponent<Camera>()->clearFlags = CameraClearFlags::SolidColor;
    });
}
BENCHMARK(EmptyClear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
