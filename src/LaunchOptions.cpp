#include "src/LaunchOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/platform/BuildInfo.h"
#include "src/profile/ConnectUrl.h"

namespace kestrune {
namespace {

// A number in [low, high] (above low when lowOpen), in words a player can read. CLI11's own number
// checks let NaN through and print their limits with every digit of the largest double.
CLI::Validator NumberIn(double low, double high, bool lowOpen, std::string words) {
    // Captures by copy, because the validator is used long after this function has returned.
    return CLI::Validator(
        [=](std::string& input) -> std::string {
            // from_chars reads "." whatever the locale says.
            double v = 0;
            const char* last = input.data() + input.size();
            const auto [end, error] = std::from_chars(input.data(), last, v);
            // The whole text must be consumed, so "5s" fails, and so does "+5", since from_chars
            // takes no plus sign. "1e3" passes.
            const bool parsed = !input.empty() && error == std::errc() && end == last;
            // With low 0, --seconds (open) refuses 0 while --at (closed) accepts it.
            const bool inside = lowOpen ? v > low : v >= low;
            // from_chars also reads "nan" and "inf", so finiteness needs its own test.
            if (parsed && std::isfinite(v) && inside && v <= high) return {};
            return "'" + input + "' is not " + words;
        },
        "");
}

// Catches an argument that is given but empty, as in --log "". The words are the complete error
// text here, whereas NumberIn puts them after the quoted input.
CLI::Validator NotEmpty(std::string words) {
    return CLI::Validator([=](std::string& input) -> std::string { return input.empty() ? words : std::string(); }, "");
}

}  // namespace

ParseOutcome ParseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    CLI::App app{"Kestrune: a team shooter on foot, in tanks and in planes.", "kestrune"};
    app.get_formatter()->column_width(34);

    app.set_version_flag("--version", engine::VersionLine("kestrune"), "Print the version and the source commit");

    auto* offline = app.add_flag("--offline", o.offline, "Start an offline match against bots at once");
    app.add_option("--bots", o.bots, "Number of bots in an offline match (0-25)")->check(CLI::Range(0, 25));
    app.add_option("--map", o.map, "Map of an offline match: 0 Shipment, 1 Warehouse, 2 Town, 3 Desert, 4 Village")
        ->check(CLI::Range(0, 4));
    app.add_option("--mode", o.mode, "Game mode of an offline match: 0 TDM, 1 TDM (Hard)")->check(CLI::Range(0, 1));
    app.add_option("--difficulty", o.difficulty, "Bot difficulty of an offline match (0-2)")->check(CLI::Range(0, 2));
    app.add_option("--alliance", o.alliance, "Side of an offline match: 1 or 2 (second team)")->check(CLI::Range(0, 2));
    auto* connect = app.add_option("--connect", o.connect, "Join the game server at HOST:PORT");
    app.add_option("--name", o.name, "Player name for online play");
    app.add_option("--web-host", o.webHost, "Web service and server lists at HOST[:PORT] (default port 8001)")
        ->check(CLI::Validator(
            [](std::string& input) -> std::string {
                return ParseServerAddress(input) ? std::string() : "'" + input + "' is not a host or host:port";
            },
            ""));
    app.add_flag("--bot-player", o.botPlayer, "Let the bot logic steer the own soldier (this run only)");
    app.add_flag("--handheld", o.handheld, "Phone controls: the mouse acts as one touch");
    app.add_flag("--demo", o.demo, "Show the rendering demo scene");
    app.add_flag("--controls-editor", o.controlsEditor, "Open the phone's layout editor (Back goes to the main menu)");
    app.add_flag("--loadout", o.loadout, "Open the loadout screen (its Play button starts the offline match)");
    app.add_flag("--classic", o.classic,
                 "Open the classic first-person scene (Escape pauses; it leads to the main menu)");

    app.add_flag("--headless", o.headless,
                 "Run without window, audio or GPU, at a fixed frame time, as fast as possible");
    app.add_option("--frame-time", o.frameTime, "Fixed frame time of headless runs in seconds (default 1/60)")
        ->check(NumberIn(0.0001, 1.0 / 3.0, false, "a frame time from 0.0001 to 0.333 seconds"));
    app.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")
        ->check(NumberIn(0, 1e9, true, "a number of seconds above 0"));
    app.add_option("--frames", o.frames, "Stop after this many frames")
        ->check(NumberIn(1, 1e15, false, "a whole number of frames, 1 or more"));
    app.add_flag("--pass-times", o.passTimes, "In a window, print the mean time of each render pass when the run ends");
    app.add_option("--seed", o.seed, "Seed of the shared random generator instead of the wall clock");
    app.add_option("--data-dir", o.dataDir, "Keep the settings and profile files in DIR")
        ->check(NotEmpty("the data folder must not be empty"));
    app.add_option("--assets", o.assetsDir, "Read the game's data from DIR (see README, Install)")
        ->check(NotEmpty("the assets folder must not be empty"));
    app.add_option("--log", o.logFile, "Also write the console lines to FILE")
        ->check(NotEmpty("the log file must not be empty"));
    auto* shot = app.add_option("--screenshot", o.screenshot, "Save a PNG of the window to FILE (with --at)")
                     ->check(NotEmpty("the screenshot file must not be empty"));
    app.add_option("--at", o.screenshotAt, "Game time in seconds of the screenshot")
        ->check(NumberIn(0, 1e9, false, "a number of seconds, 0 or more"))
        ->needs(shot);
    // Recording, replaying and scripting a run, and its summary.
    auto* record =
        app.add_option("--record", o.record, "Write the run (settings, seed, every frame's time and input) to FILE");
    auto* replay =
        app.add_option("--replay", o.replay, "Play back the run recorded in FILE (in a window, or with --headless)");
    auto* input = app.add_option("--input", o.input, "Play the timed input events of the script FILE (see README)");
    app.add_option("--summary", o.summary,
                   "Write the run's result (scene, timings, players' counters) to FILE as JSON");
    app.add_option("--trace-positions", o.tracePositions,
                   "Write where every soldier is shown, each frame, with the wall-clock time, to FILE")
        ->check(NotEmpty("the trace file must not be empty"));
    // A replay takes its match, settings and seed from the recording.
    replay->excludes(record)->excludes(input);
    for (const char* name : {"--offline", "--bots", "--map", "--mode", "--difficulty", "--alliance", "--connect",
                             "--name", "--bot-player", "--handheld", "--demo", "--seed", "--frame-time", "--loadout",
                             "--controls-editor", "--web-host", "--classic"})
        replay->excludes(app.get_option(name));
    connect->excludes(offline);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    ParseOutcome out;
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out.message = app.help();
        out.exitCode = 0;
        return out;
    } catch (const CLI::CallForVersion& e) {
        out.message = std::string(e.what()) + "\n";
        out.exitCode = 0;
        return out;
    } catch (const CLI::ParseError& e) {
        std::ostringstream msg;
        msg << "kestrune: " << e.what() << "\n\n" << app.help();
        out.message = msg.str();
        out.exitCode = 2;
        return out;
    }
    out.options = o;
    return out;
}

}  // namespace kestrune
