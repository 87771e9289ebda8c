#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"

namespace {

// One frame of an offline match against 25 bots, after the start-up frames have passed.
void OfflineMatchFrame25Bots(benchmark::State& state) {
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
BENCHMARK(OfflineMatchFrame25Bots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
