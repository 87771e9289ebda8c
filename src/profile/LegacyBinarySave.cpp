/*
 * Reads the legacy profile file and turns it into the current SaveData. MigrateToNewData chains
 * the two steps, LoadData then Migrate, and a file that is missing, unreadable or undecodable ends
 * the chain with nothing.
 */
#include "src/profile/LegacyBinarySave.h"

#include <algorithm>
#include <limits>

#include "engine/platform/Platform.h"
#include "src/profile/StoreFile.h"

namespace kestrune {

std::string LegacyBinarySave::FilePath() { return engine::Platform::persistentDataPath() + fileName; }

std::optional<BinaryData> LegacyBinarySave::LoadData() {
    StoreFile::Content file = StoreFile::Read(FilePath());
    if (file.state != StoreFile::State::Read) return std::nullopt;
    auto decoded = BinaryData::Decode(file.bytes);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

SaveData LegacyBinarySave::Migrate(const BinaryData& legacy) {
    SaveData data;
    // Summed in 64 bits: two large balances must not wrap into a negative one.
    const std::int64_t money = static_cast<std::int64_t>(legacy.money) + legacy.moneySpent;
    // For example, 2,000,000,000 held plus 500,000,000 spent gives 2,500,000,000, which is stored
    // as 2,147,483,647.
    data.money = static_cast<std::int32_t>(std::clamp<std::int64_t>(money, std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max()));
    // upgradeXp is not set here; PlayerDatas::Awake derives it from xpLevel after loading.
    data.xp = legacy.xp;
    data.xpLevel = legacy.xpLevel;
    return data;
}

std::optional<SaveData> LegacyBinarySave::MigrateToNewData() {
    std::optional<BinaryData> legacy = LoadData();
    if (!legacy) return std::nullopt;
    return Migrate(*legacy);
}

}  // namespace kestrune
