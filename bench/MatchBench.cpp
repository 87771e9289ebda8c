#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"

// Every allocation of the program is counted, so each bench can report what its frames allocate.
// Plain counters: the match runs on one thread.
namespace {
std::size_t allocations = 0;
std::size_t allocatedBytes = 0;
}  // namespace

// GCC takes the replaced pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    allocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// An offline match on `map` (none: the lobby's default), ready for its first frame.
bool StartMatch(engine::World& world, int bots, std::optional<int> map) {
    engine::Log::SetEcho(false);
    // The settings the quick start writes go to a scratch folder, never the player's own.
    const std::string dir = (std::filesystem::temp_directory_path() / "kestrune-bench-match").string();
    engine::Platform::EnsureFolder(dir);
    engine::Platform::SetDataDir(dir);
    kestrune::RegisterGame(world);
    kestrune::LaunchOptions options;
    options.offline = true;
    options.bots = bots;
    options.seed = 1;
    if (map) options.map = *map;
    const int scene = kestrune::PrepareLaunch(world, options);
    return scene >= 0 && world.LoadSceneNow(scene);
}

// One frame of an offline match against `bots` bots, after the start-up frames have passed, with
// the allocations per frame.
void RunMatchFrames(benchmark::State& state, std::optional<int> map, int bots = 25) {
    engine::World world;
    if (!StartMatch(world, bots, map)) {
        state.SkipWithError("the match did not start");
        return;
    }
    engine::FixedFrameDriver driver(1.0f / 60.0f);
    engine::RawInput input;
    float dt = 0;
    for (int i = 0; i < 120; ++i) {
        driver.NextFrame(input, dt);
        world.input().BeginFrame(input, dt);
        world.Step(dt);
    }
    const std::size_t allocationsBefore = allocations, bytesBefore = allocatedBytes;
    for (auto _ : state) {
        driver.NextFrame(input, dt);
        world.input().BeginFrame(input, dt);
        world.Step(dt);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(world.objectCount());
    state.counters["allocsPerFrame"] = static_cast<double>(allocations - allocationsBefore) / frames;
    state.counters["bytesPerFrame"] = static_cast<double>(allocatedBytes - bytesBefore) / frames;
}
void OfflineMatchFrame25Bots(benchmark::State& state) { RunMatchFrames(state, std::nullopt); }
BENCHMARK(OfflineMatchFrame25Bots)->Unit(benchmark::kMicrosecond);

// The same with one bot: what the match costs before the bots.
void OfflineMatchFrame1Bot(benchmark::State& state) { RunMatchFrames(state, std::nullopt, 1); }
BENCHMARK(OfflineMatchFrame1Bot)->Unit(benchmark::kMicrosecond);

// The same on a given map with its vehicles parked and ridden: 0 Shipment (two tanks), 1 Warehouse
// (one tank), 3 Desert (four tanks, two planes), 4 Village (two tanks, two planes).
void OfflineMatchFrame25BotsOnMap(benchmark::State& state) { RunMatchFrames(state, static_cast<int>(state.range(0))); }
BENCHMARK(OfflineMatchFrame25BotsOnMap)->Arg(0)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// Start-up without a window: from an empty world to the end of the first match frame.
void StartToFirstMatchFrame(benchmark::State& state) {
    std::unique_ptr<engine::World> world;
    for (auto _ : state) {
        state.PauseTiming();  // tearing the last world down is not start-up
        world.reset();
        state.ResumeTiming();
        world = std::make_unique<engine::World>();
        if (!StartMatch(*world, static_cast<int>(state.range(0)), std::nullopt)) {
            state.SkipWithError("the match did not start");
            return;
        }
        engine::FixedFrameDriver driver(1.0f / 60.0f);
        engine::RawInput input;
        float dt = 0;
        driver.NextFrame(input, dt);
        world->input().BeginFrame(input, dt);
        world->Step(dt);
    }
}
BENCHMARK(StartToFirstMatchFrame)->Arg(9)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
