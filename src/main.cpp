#include "engine/audio/AudioSystem.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputScript.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/net/NetJournal.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RunDrivers.h"
#include "engine/platform/Runner.h"
#include "engine/render/WindowRun.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/RunRecording.h"
#include "src/assets/AssetFile.h"
#include "src/frontend/GameIcon.h"
#include "src/frontend/WindowSizeSetting.h"
#include "src/match/MatchSeed.h"
#include "src/match/MatchSummary.h"
#include "src/match/PositionTrace.h"
#include "src/models/DemoScene.h"
#include "src/profile/HttpTimeSource.h"
#include "src/profile/MyPlayerPrefs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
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
    run.reportPassTimes = options.passTimes;
    // The window fits the display and reopens at the size it was left at.
    run.window.sizeToDisplay = true;
    run.window.remembered = kestrune::StoredWindowSize();
    run.onEnd = kestrune::StoreWindowSize;
    run.window.iconSize = 64;
    run.window.icon = kestrune::DrawGameIcon(run.window.iconSize);
    return run;
}

// Screens are laid out on a canvas this many units wide; scripts may give positions in its units.
constexpr float referenceCanvasWidth = 1200.0f;
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kestrune::ParseOutcome parsed = kestrune::ParseLaunchOptions(args);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    kestrune::LaunchOptions options = *parsed.options;

    if (const engine::DataFound assets = kestrune::FindGameAssets(options.assetsDir); assets) {
        for (const std::string& place : assets.skipped)
            std::fprintf(stderr, "kestrune: %s holds no game data; using %s\n", place.c_str(), assets.folder.c_str());
        kestrune::SetAssetRoot(assets.folder);
    } else {
        std::fprintf(stderr, "kestrune: %s\n", assets.Failure(kestrune::GameAssetSearch(options.assetsDir)).c_str());
        return 1;
    }
    if (!options.logFile.empty() && !engine::Log::SetFile(options.logFile)) {
        std::fprintf(stderr, "kestrune: cannot write the log file %s\n", options.logFile.c_str());
        return 1;
    }
    kestrune::PositionTrace positionTrace;
    if (std::string why; !options.tracePositions.empty() && !positionTrace.Open(options.tracePositions, why)) {
        std::fprintf(stderr, "kestrune: %s\n", why.c_str());
        return 1;
    }
    // Recording, replaying and scripts: everything that can be refused is refused before the run.
    std::optional<engine::InputScript> script;
    if (!options.input.empty()) {
        engine::InputScriptResult loaded = engine::LoadInputScript(options.input);
        if (!loaded) {
            std::fprintf(stderr, "kestrune: %s\n", loaded.error.c_str());
            return 1;
        }
        if (const engine::ScriptEvent* shot = loaded.script->FirstScreenshot(); shot && options.headless) {
            std::fprintf(stderr, "kestrune: %s:%d: a screenshot needs the window; run without --headless.\n",
                         options.input.c_str(), shot->line);
            return 1;
        }
        script = std::move(loaded.script);
    }
    engine::RecordingReader replay;
    std::optional<std::uint32_t> replaySeed, fixedMatchSeed;
    std::string replayDataDir;
    bool replayDataDirIsTemporary = false;
    if (!options.replay.empty()) {
        std::string why;
        std::optional<kestrune::ReplayStart> start;
        if (replay.Open(options.replay, why) &&
            (why = replay.Mismatch(kestrune::BuildId(), kestrune::AssetsHash())).empty())
            start = kestrune::ReadRecordingGameData(replay.header().game, options, why);
        if (start &&
            !kestrune::PrepareReplayDataDir(*start, options.dataDir, replayDataDir, replayDataDirIsTemporary, why))
            start.reset();
        if (!start) {
            std::fprintf(stderr, "kestrune: cannot replay %s: %s\n", options.replay.c_str(), why.c_str());
            return 1;
        }
        options = start->options;
        options.dataDir = replayDataDir;
        replaySeed = start->seed;
        fixedMatchSeed = start->matchSeed;
    }
    struct RemoveReplayDataDir {
        const std::string& dir;
        bool remove;
        ~RemoveReplayDataDir() {
            std::error_code ec;
            if (remove) std::filesystem::remove_all(dir, ec);
        }
    } removeReplayDataDir{replayDataDir, replayDataDirIsTemporary};

    if (!options.dataDir.empty()) {
        if (!engine::Platform::EnsureFolder(options.dataDir)) {
            std::fprintf(stderr, "kestrune: cannot create the data folder %s\n", options.dataDir.c_str());
            return 1;
        }
        engine::Platform::SetDataDir(options.dataDir);
    }
    if (options.handheld) engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    const std::uint32_t seed = replaySeed.value_or(options.seed.value_or(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count())));
    engine::Random::InitState(seed);
    // A recorded run fixes the match's seed at launch (the wall-clock second, unless --seed), so that
    // the recording can hand it to the replay.
    if (!options.record.empty()) fixedMatchSeed = options.seed.value_or(seed % 60);

    if (options.headless && !options.screenshot.empty()) {
        std::fputs("kestrune: --screenshot needs the window; run without --headless.\n", stderr);
        return 1;
    }
    if (!options.headless) {
        if (!engine::DisplayAvailable()) {
            std::fputs(
                "kestrune: no display found. Run with --headless to play a match without a window "
                "(for example: kestrune --headless --offline --seconds 60).\n",
                stderr);
            return 1;
        }
    }

    // The settings files are read into the header before the quick start below writes them.
    engine::RecordingWriter recording;
    if (!options.record.empty()) {
        std::string why;
        const engine::RecordingHeader header{kestrune::BuildId(), kestrune::AssetsHash(),
                                             kestrune::RecordingGameData(options, seed, *fixedMatchSeed)};
        if (!recording.Open(options.record, header, why)) {
            std::fprintf(stderr, "kestrune: %s\n", why.c_str());
            return 1;
        }
    }

    // Headless runs and tests never open a sound device; a window run plays through OpenAL.
    engine::Audio::SetHeadless(options.headless);
    engine::World world;
    // The profile's clocks ask the web service; a replay stays off the network, so what it plays
    // back depends on the recording alone. The source goes before the world it uses.
    struct ClockSource {
        explicit ClockSource(engine::World& world, bool network) {
            if (network) kestrune::TimeSource::SetCurrent(std::make_shared<kestrune::HttpTimeSource>(world));
        }
        ~ClockSource() { kestrune::TimeSource::SetCurrent(nullptr); }
    } clockSource{world, options.replay.empty()};
    // A recording keeps what the game server said, frame by frame; its replay plays that back
    // instead of connecting, so an online run replays without its server.
    engine::NetJournal& netJournal = world.Service<engine::NetJournal>();
    if (!options.replay.empty())
        netJournal.SetMode(engine::NetJournal::Mode::Replay);
    else if (!options.record.empty())
        netJournal.SetMode(engine::NetJournal::Mode::Record);
    kestrune::RegisterGame(world);
    world.input().mouseAsTouch = options.handheld;
    int scene = options.demo ? kestrune::RegisterDemoScene(world) : kestrune::PrepareLaunch(world, options);
    if (scene < 0) return 1;
    if (fixedMatchSeed) kestrune::SetMatchSeedOverride(*fixedMatchSeed);
    if (!world.LoadSceneNow(scene)) return 1;

    // The drivers stack over the window's or the fixed clock: replay or script, then the recorder.
    std::optional<engine::ReplayFrameDriver> replayDriver;
    std::optional<engine::ScriptFrameDriver> scriptDriver;
    std::optional<engine::RecordingFrameDriver> recordDriver;
    auto stackDrivers = [&](engine::FrameDriver& base, engine::Window* window) -> engine::FrameDriver& {
        engine::FrameDriver* top = &base;
        if (!options.replay.empty()) {
            top = &replayDriver.emplace(replay, window ? &base : nullptr);
            replayDriver->deliverNetwork = [&netJournal](const std::string& bytes) { netJournal.Deliver(bytes); };
            if (window)
                replayDriver->resizeWindow = [window](int width, int height) {
                    window->SetDrawableSize({width, height});
                };
        }
        if (script) {
            top = &scriptDriver.emplace(std::move(*script), world, *top, referenceCanvasWidth);
            if (window)
                scriptDriver->screenshot = [window](const std::string& path, std::string& error) {
                    return window->SaveScreenshot(path, error);
                };
        }
        if (recording.isOpen()) {
            top = &recordDriver.emplace(recording, *top);
            recordDriver->takeNetwork = [&netJournal] { return netJournal.TakeFrame(); };
        }
        return *top;
    };
    kestrune::MatchTracker tracker;
    long frames = 0;
    // Finding the match every frame costs a search of the scene: only runs that report pay it.
    auto afterFrame = [&, track = !options.summary.empty()] {
        if (track) tracker.Sample(world);
        if (positionTrace.isOpen()) positionTrace.Sample(world);
        ++frames;
    };
    const auto wallStart = std::chrono::steady_clock::now();

    int exitCode = 0;
    if (!options.headless) {
        engine::WindowRunOptions run = WindowRunFrom(options);
        // A replay is laid out, and its pointer and touches placed, in the recorded screen's pixels:
        // its window opens at that size rather than the display's, and is left out of the size the
        // next run reopens at.
        if (engine::RecordedFrame first;
            !options.replay.empty() && replay.Peek(first) && first.screenWidth > 0 && first.screenHeight > 0) {
            run.window.sizeToDisplay = false;
            run.window.resizable = false;
            run.window.width = first.screenWidth;
            run.window.height = first.screenHeight;
            run.onEnd = nullptr;
        }
        // The frame cap saves a core where vertical sync is ignored; measured runs, replays (which
        // bring their own frame times) and the setting "uncappedFrames" 1 go without it.
        run.capFrames =
            !run.reportFrameTimes && options.replay.empty() && kestrune::MyPlayerPrefs::GetInt("uncappedFrames") != 1;
        run.wrapDriver = [&](engine::FrameDriver& base, engine::Window& window) -> engine::FrameDriver& {
            return stackDrivers(base, &window);
        };
        run.afterFrame = afterFrame;
        exitCode = engine::RunInWindow(world, run);
    } else {
        engine::FixedFrameDriver driver(options.frameTime);
        engine::RunLimits limits;
        limits.seconds = options.seconds;
        limits.frames = options.frames;
        // A server keeps wall-clock time (its game timer, its replies): an online run is held to it, so
        // that its send ticks and its connection timeout mean what they do in a window.
        // A replay takes the server's messages from the recording, at their frames: it runs flat out.
        const bool online = !options.connect.empty() && options.replay.empty();
        const auto start = std::chrono::steady_clock::now();
        const auto frame = std::chrono::duration<double>(options.frameTime);
        limits.afterFrame = [&, online, start, frame, paced = 0L]() mutable {
            afterFrame();
            if (online)
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(frame * ++paced));
            return true;
        };
        engine::RunLoop(world, stackDrivers(driver, nullptr), limits);
        kestrune::FinishHeadlessRun(world);
    }
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    recording.Close();

    if (!options.replay.empty() && !replay.endedCleanly()) {
        const std::string line = "the replay " + options.replay + " stopped at " + replay.damage() + "; played the " +
                                 std::to_string(replay.framesRead()) + " whole frames before it";
        engine::Log::Write(line);
        std::fprintf(stderr, "kestrune: %s\n", line.c_str());
    }
    if (scriptDriver && !scriptDriver->failure().empty()) {
        std::fprintf(stderr, "kestrune: %s\n", scriptDriver->failure().c_str());
        exitCode = 1;
    }
    if (!options.summary.empty()) {
        kestrune::RunFacts facts;
        facts.build = kestrune::BuildId();
        facts.seed = seed;
        facts.matchSeed = kestrune::LastMatchSeed().value_or(0);
        facts.wallSeconds = wallSeconds;
        facts.frames = frames;
        std::string why;
        if (!kestrune::WriteMatchSummary(options.summary, kestrune::MatchSummaryJson(world, tracker, facts), why)) {
            std::fprintf(stderr, "kestrune: %s\n", why.c_str());
            exitCode = 1;
        }
    }
    return exitCode;
}
