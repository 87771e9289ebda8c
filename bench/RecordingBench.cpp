// What recording costs a run: time per frame and bytes per second of an ordinary match, where the
// player holds keys, moves the mouse most frames and the window's clock gives a new frame time
// every frame (the worst case: a headless run's fixed frame time costs nothing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "engine/input/InputRecording.h"
#include "engine/platform/RunDrivers.h"

using namespace engine;

namespace {

// Input like a player's: walking most of the time, running now and then, looking around, a jump
// or a crouch every few seconds, and a clock that jitters around 60 frames a second.
class OrdinaryPlayer final : public FrameDriver {
public:
    bool NextFrame(RawInput& input, float& frameTime) override {
        const long f = frame++;
        if (f % 600 == 30) script.Press(KeyCode::W);
        if (f % 600 == 500) script.Release(KeyCode::W);
        if (f % 300 == 100) script.Press(KeyCode::LeftShift);
        if (f % 300 == 220) script.Release(KeyCode::LeftShift);
        if (f % 180 == 0) script.Press(KeyCode::Space);
        if (f % 180 == 1) script.Release(KeyCode::Space);
        if (f % 4 != 0) script.MoveMouse({static_cast<float>(f % 9) - 4.0f, static_cast<float>(f % 5) - 2.0f});
        input = script.NextFrame();
        frameTime = 1.0f / 60.0f + static_cast<float>(f % 7) * 1e-4f;
        gameSeconds += frameTime;
        return true;
    }
    ScriptedInput script;
    long frame = 0;
    double gameSeconds = 0;
};

std::string TempPath() { return (std::filesystem::temp_directory_path() / "kestrune-bench.krec").string(); }

void PlainFrameDriver(benchmark::State& state) {
    OrdinaryPlayer player;
    RawInput input;
    float dt = 0;
    for (auto _ : state) {
        player.NextFrame(input, dt);
        benchmark::DoNotOptimize(input);
    }
}
BENCHMARK(PlainFrameDriver);

void RecordedFrameDriver(benchmark::State& state) {
    OrdinaryPlayer player;
    RecordingWriter writer;
    std::string error;
    const std::string path = TempPath();
    if (!writer.Open(path, {"bench", "bench", "{}"}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::uint64_t header = writer.bytesWritten();
    RecordingFrameDriver recorder(writer, player);
    RawInput input;
    float dt = 0;
    for (auto _ : state) {
        recorder.NextFrame(input, dt);
        benchmark::DoNotOptimize(input);
    }
    writer.Close();
    state.counters["bytes_per_game_second"] =
        static_cast<double>(writer.bytesWritten() - header) / std::max(player.gameSeconds, 1e-9);
    state.counters["bytes_per_frame"] =
        static_cast<double>(writer.bytesWritten() - header) / static_cast<double>(std::max<long>(player.frame, 1));
    std::remove(path.c_str());
}
BENCHMARK(RecordedFrameDriver);

void ReplayedFrame(benchmark::State& state) {
    OrdinaryPlayer player;
    FrameEncoder encoder;
    std::string bytes;
    RecordedFrame f;
    for (int i = 0; i < 60 * 600; ++i) {  // ten minutes
        player.NextFrame(f.input, f.frameTime);
        encoder.Encode(f, bytes);
    }
    FrameDecoder decoder;
    std::size_t pos = 0;
    std::string why;
    for (auto _ : state) {
        if (decoder.Decode(bytes, pos, f, why) != FrameDecoder::Status::Frame) {
            state.PauseTiming();
            pos = 0;
            decoder = FrameDecoder();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(ReplayedFrame);

}  // namespace

BENCHMARK_MAIN();
