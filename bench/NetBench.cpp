#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"
#include "engine/scene/World.h"
#include "tests/engine/net/LoopbackServer.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Frames are stepped back to back, so the figure is the layer's own cost: the I/O thread, the hand
// over to the main thread and the completion point, not a frame rate.
template <class T>
bool Await(World& world, const NetOperation<T>& op) {
    for (int frame = 0; frame < 10'000'000 && !op.isDone(); ++frame) world.Step(0.0f);
    return op.isDone() && op.result().ok();
}

void WebSocketRoundTrip(benchmark::State& state) {
    engine::testing::LoopbackServer server;
    World world;
    WebSocket socket(world);
    if (!Await(world, socket.Connect(server.Url("ws", "/bench")))) {
        state.SkipWithError("no connection to the loopback server");
        return;
    }
    const std::string message(static_cast<std::size_t>(state.range(0)), 'm');
    for (auto _ : state) {
        if (!Await(world, socket.Send(message)) || !Await(world, socket.Receive(1024))) {
            state.SkipWithError("the exchange failed");
            return;
        }
        // A long reply comes in 1024-byte pieces, one receive each, as the game reads it.
        for (std::size_t left = message.size() > 1024 ? message.size() - 1024 : 0; left > 0;
             left -= std::min<std::size_t>(left, 1024))
            (void)Await(world, socket.Receive(1024));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(WebSocketRoundTrip)->Arg(64)->Arg(1024)->Arg(1500)->Arg(16384)->Unit(benchmark::kMicrosecond)->UseRealTime();

void HttpGetRoundTrip(benchmark::State& state) {
    engine::testing::LoopbackServer server;
    World world;
    const std::string url = server.Url("http", "/ok");
    for (auto _ : state) {
        if (!Await(world, HttpGet(world, url))) {
            state.SkipWithError("the request failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HttpGetRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
