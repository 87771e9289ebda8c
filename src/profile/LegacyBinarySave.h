#pragma once

#include <optional>
#include <string>

#include "src/profile/BinaryData.h"
#include "src/profile/SaveData.h"

namespace kestrune {

// The profile file of earlier versions of the game, read once to migrate it and left in place.
class LegacyBinarySave {
public:
    static constexpr const char* fileName = "/playerdata.sav";

    // Nothing when the file is missing or does not hold a BinaryData.
    static std::optional<BinaryData> LoadData();
    // A fresh profile with the legacy level and experience, and the legacy coins plus every coin
    // spent under the old scheme (purchases are not carried over, so they are refunded).
    static std::optional<SaveData> MigrateToNewData();
    static SaveData Migrate(const BinaryData& legacy);
    static std::string FilePath();
};

}  // namespace kestrune
