#include "engine/log/Log.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"

#include <benchmark/benchmark.h>

namespace {

// One frame of an offline match against 25 bots, after the start-up frames have passed.
void OfflineMatchFrame25Bots(benchmark::State& state) {
    engine::Log::SetEcho(false);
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
