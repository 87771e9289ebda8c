/*
 * Measures what World::Step costs with an empty world and with 1000 objects whose two tiny
 * components work in Update and LateUpdate, so the figure is mostly the engine's own.
 */
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += Time::deltaTime() * 90.0f; }
};

struct Follower : Component {
    float lag = 0;
    void LateUpdate() override { lag = lag * 0.9f + 0.1f; }
};

void EmptyScene(benchmark::State& state) {
    World world;
    for (auto _ : state) world.Step(1.0f / 60.0f);
}
BENCHMARK(EmptyScene);

void ThousandObjectsTwoComponents(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i) {
        GameObject* g = world.CreateObject(std::to_string(i));
        g->AddComponent<Spinner>();
        g->AddComponent<Follower>();
    }
    // Keeps the first step of the new objects out of the timing.
    world.Step(1.0f / 60.0f);
    for (auto _ : state) world.Step(1.0f / 60.0f);
}
BENCHMARK(ThousandObjectsTwoComponents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
