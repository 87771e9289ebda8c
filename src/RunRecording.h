#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "src/LaunchOptions.h"

namespace kestrune {

// Which build this is: version, source commit (and a hash of uncommitted changes), build type and
// compiler, never the folder it was built in. A replay only reproduces a run on a build of the same
// sources with the same compiler settings (another may round floats differently).
std::string BuildId();
// A hash of every data file under the asset folder (their names and bytes).
std::string AssetsHash();

// The game's part of a recording's header: the launch options that shape the run, the seeds it
// used, and the settings and profile files it started from (read before the quick start writes).
std::string RecordingGameData(const LaunchOptions& options, std::uint32_t seed, std::uint32_t matchSeed);

struct ReplayStart {
    LaunchOptions options;  // the replay's own run options with the recorded match options
    std::uint32_t seed = 0;
    std::uint32_t matchSeed = 0;
    std::map<std::string, std::string> files;  // file name in the data folder → bytes
};

// Reads the game data of a recording; `current` supplies the options that belong to the replay
// run itself (window or headless, limits, log, summary).
std::optional<ReplayStart> ReadRecordingGameData(std::string_view data, const LaunchOptions& current,
                                                 std::string& error);

// The data folder a replay runs in, filled with the recorded settings and profile files: `wanted`
// (--data-dir), which must hold none of them so that nothing of the user's is overwritten, or a
// fresh temporary folder that the caller removes afterwards (`temporary`).
bool PrepareReplayDataDir(const ReplayStart& start, const std::string& wanted, std::string& used, bool& temporary,
                          std::string& error);

}  // namespace kestrune
