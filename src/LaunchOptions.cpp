#include "src/LaunchOptions.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace kestrune {

ParseOutcome ParseLaunchOptions(const std::vector<std::string>& args) {
    LaunchOptions o;
    CLI::App app{"Kestrune: a team shooter on foot, in tanks and in planes.", "kestrune"};
    app.get_formatter()->column_width(34);

    auto* offline = app.add_flag("--offline", o.offline, "Start an offline match against bots at once");
    app.add_option("--bots", o.bots, "Number of bots in an offline match (0-25)")->check(CLI::Range(0, 25));
    app.add_option("--map", o.map, "Map index of an offline match (0-4)")->check(CLI::Range(0, 4));
    app.add_option("--mode", o.mode, "Game mode of an offline match")->check(CLI::NonNegativeNumber);
    app.add_option("--difficulty", o.difficulty, "Bot difficulty of an offline match (0-2)")->check(CLI::Range(0, 2));
    app.add_option("--alliance", o.alliance, "Side of an offline match: 1 or 2 (second team)")->check(CLI::Range(0, 2));
    auto* connect = app.add_option("--connect", o.connect, "Join the game server at HOST:PORT");
    app.add_option("--name", o.name, "Player name for online play");
    app.add_flag("--bot-player", o.botPlayer, "Let the bot logic steer the own soldier");
    app.add_flag("--handheld", o.handheld, "Phone controls: the mouse acts as one touch");
    app.add_flag("--demo", o.demo, "Show the rendering demo scene");

    app.add_flag("--headless", o.headless, "Run without window, audio or GPU, at a fixed frame time, as fast as possible");
    app.add_option("--frame-time", o.frameTime, "Fixed frame time of headless runs in seconds (default 1/60)")
        ->check(CLI::Range(0.0001f, 1.0f / 3.0f));
    app.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")->check(CLI::PositiveNumber);
    app.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    app.add_option("--seed", o.seed, "Seed of the shared random generator instead of the wall clock");
    app.add_option("--data-dir", o.dataDir, "Keep the settings and profile files in DIR");
    app.add_option("--log", o.logFile, "Also write the console lines to FILE");
    auto* shot = app.add_option("--screenshot", o.screenshot, "Save a PNG of the window to FILE (with --at)");
    app.add_option("--at", o.screenshotAt, "Game time in seconds of the screenshot")->check(CLI::NonNegativeNumber)->needs(shot);
    // Recording, replaying and scripting a run, and its summary.
    auto* record = app.add_option("--record", o.record, "Write the run (settings, seed, every frame's time and input) to FILE");
    auto* replay = app.add_option("--replay", o.replay, "Play back the run recorded in FILE (in a window, or with --headless)");
    auto* input = app.add_option("--input", o.input, "Play the timed input events of the script FILE (see README)");
    app.add_option("--summary", o.summary, "Write the run's result (scene, timings, players' counters) to FILE as JSON");
    // A replay takes its match, settings and seed from the recording.
    replay->excludes(record)->excludes(input);
    for (const char* name : {"--offline", "--bots", "--map", "--mode", "--difficulty", "--alliance", "--connect", "--name",
                             "--bot-player", "--handheld", "--demo", "--seed", "--frame-time"})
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
