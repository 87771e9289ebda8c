#pragma once

#include "src/profile/SaveData.h"

namespace kestrune {

// The profile file in the persistent data folder (on every platform).
class BinaryPlayerSave {
public:
    static constexpr const char* fileName = "/localdata.sav";

    // False (with a console line) when the file could not be written; the old file is then intact.
    static bool SaveData(const kestrune::SaveData& data);
    // Always a profile. An existing file that cannot be read gives a fresh one and nothing else.
    // With no file (first start, or an update from a version with only the legacy file) a Chinese
    // system language selects Chinese texts and the Chinese server region, and the legacy profile
    // is migrated when there is one. Nothing is written here: the caller saves.
    static kestrune::SaveData LoadData();
    static std::string FilePath();
};

}  // namespace kestrune
