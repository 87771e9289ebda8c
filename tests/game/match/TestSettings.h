#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Platform.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune::testing {

// Points every data folder at a private temporary one (also for Platform::Reset, through the
// environment) and empties the settings store, so a test never reads or writes the player's files.
inline void ResetTestSettings() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kestrune-test-data-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "kestrune");
        ::setenv("XDG_DATA_HOME", d.string().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", d.string().c_str(), 1);
        return d / "kestrune";
    }();
    engine::Platform::SetDataDir(dir.string());
    std::filesystem::remove(MyPlayerPrefs::FilePath());
}

}  // namespace kestrune::testing
