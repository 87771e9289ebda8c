#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Everything the command line can say. Quick starts write the settings store as the menus would.
struct LaunchOptions {
    bool headless = false;
    float frameTime = 1.0f / 60.0f;
    std::optional<double> seconds;
    std::optional<long> frames;
    bool passTimes = false;  // --pass-times: print the time of each render pass at the end
    std::optional<unsigned> seed;
    std::string dataDir;
    std::string assetsDir;  // --assets: where the game's data are (see FindGameAssets)
    std::string logFile;
    std::string screenshot;
    double screenshotAt = 0;
    bool handheld = false;
    bool botPlayer = false;
    bool demo = false;
    bool loadout = false;
    bool controlsEditor = false;
    bool classic = false;

    bool offline = false;
    std::optional<int> bots, map, mode, difficulty, alliance;
    std::string connect;
    std::string name;
    std::string webHost;  // host or host:port of the web service and the server lists

    // Recording, replaying and scripting a run, and its summary.
    std::string record;
    std::string replay;
    std::string input;
    std::string summary;
    std::string tracePositions;  // --trace-positions: every frame's soldier places (PositionTrace)
};

struct ParseOutcome {
    std::optional<LaunchOptions> options;  // empty: exit with exitCode after printing message
    int exitCode = 0;
    std::string message;
};

ParseOutcome ParseLaunchOptions(const std::vector<std::string>& args);

}  // namespace kestrune
