#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"

namespace {

// One frame of an offline match against 25 bots on `map` (none: the lobby's default), after the
// start-up frames have passed.
void RunMatchFrames(benchmark::State& state, std::optional<int> map) {
    engine::Log::SetEcho(false);
    // The settings the quick start writes go to a scratch folder, never the player's own.
    const std::string dir = (std::filesystem::temp_directory_path() / "kestrune-bench-match").string();
    engine::Platform::EnsureFolder(dir);
    engine::Platform::SetDataDir(dir);
    engine::World world;
    kestrune::RegisterGame(world);
    kestrune::LaunchOptions options;
    options.offline = true;
    options.bots = 25;
    options.seed = 1;
    if (map) options.map = *map;
    const int scene = kestrune::PrepareLaunch(world, options);
    if (scene < 0 || !world.LoadSceneNow(scene)) {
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
    for (auto _ : state) {
        driver.NextFrame(input, dt);
        world.input().BeginFrame(input, dt);
        world.Step(dt);
    }
    state.counters["objects"] = static_cast<double>(world.objectCount());
}
void OfflineMatchFrame25Bots(benchmark::State& state) { RunMatchFrames(state, std::nullopt); }
BENCHMARK(OfflineMatchFrame25Bots)->Unit(benchmark::kMicrosecond);

// The same on a given map with its vehicles parked and ridden: 0 Shipment (two tanks), 1 Warehouse
// (one tank), 3 Desert (four tanks, two planes), 4 Village (two tanks, two planes).
void OfflineMatchFrame25BotsOnMap(benchmark::State& state) { RunMatchFrames(state, static_cast<int>(state.range(0))); }
BENCHMARK(OfflineMatchFrame25BotsOnMap)->Arg(0)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
