#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/render/WindowRun.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/frontend/WindowSizeSetting.h"
#include "src/models/DemoScene.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {
engine::WindowRunOptions WindowRunFrom(const kestrune::LaunchOptions& options) {
    engine::WindowRunOptions run;
    run.seconds = options.seconds;
    run.frames = options.frames;
    run.screenshot = options.screenshot;
    run.screenshotAt = options.screenshotAt;
    run.reportFrameTimes = options.frames.has_value();
    // The window fits the display and reopens at the size it was left at.
    run.window.sizeToDisplay = true;
    run.window.remembered = kestrune::StoredWindowSize();
    run.onEnd = kestrune::StoreWindowSize;
    return run;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kestrune::ParseOutcome parsed = kestrune::ParseLaunchOptions(args);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const kestrune::LaunchOptions& options = *parsed.options;

    if (!options.logFile.empty() && !engine::Log::SetFile(options.logFile)) {
        std::fprintf(stderr, "kestrune: cannot write the log file %s\n", options.logFile.c_str());
        return 1;
    }
    if (!options.dataDir.empty()) {
        if (!engine::Platform::EnsureFolder(options.dataDir)) {
            std::fprintf(stderr, "kestrune: cannot create the data folder %s\n", options.dataDir.c_str());
            return 1;
        }
        engine::Platform::SetDataDir(options.dataDir);
    }
    if (options.handheld) engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    engine::Random::InitState(options.seed.value_or(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count())));

    if (options.headless && !options.screenshot.empty()) {
        std::fputs("kestrune: --screenshot needs the window; run without --headless.\n", stderr);
        return 1;
    }
    if (!options.headless) {
        if (!engine::DisplayAvailable()) {
            std::fputs("kestrune: no display found. Run with --headless to play a match without a window "
                       "(for example: kestrune --headless --offline --seconds 60).\n",
                       stderr);
            return 1;
        }
    }

    // Headless runs and tests never open a sound device; a window run plays through OpenAL.
    engine::Audio::SetHeadless(options.headless);
    engine::World world;
    kestrune::RegisterGame(world);
    int scene = options.demo ? kestrune::RegisterDemoScene(world) : kestrune::PrepareLaunch(world, options);
    if (scene < 0 || !world.LoadSceneNow(scene)) return 1;

    if (!options.headless) return engine::RunInWindow(world, WindowRunFrom(options));

    engine::FixedFrameDriver driver(options.frameTime);
    engine::RunLimits limits;
    limits.seconds = options.seconds;
    limits.frames = options.frames;
    if (!options.connect.empty()) {
        // A server keeps wall-clock time (its game timer, its replies): an online run is held to it, so
        // that its send ticks and its connection timeout mean what they do in a window.
        const auto start = std::chrono::steady_clock::now();
        const auto frame = std::chrono::duration<double>(options.frameTime);
        limits.afterFrame = [start, frame, frames = 0L]() mutable {
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame * ++frames));
            return true;
        };
    }
    engine::RunLoop(world, driver, limits);
    kestrune::FinishHeadlessRun(world);
    return 0;
}
