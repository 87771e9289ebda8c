/*
 * Reads and writes the current profile file as encoded SaveData. Loading falls through from the
 * profile file to the legacy file to a fresh profile, and just the case of no file at all reaches
 * the language choice and the migration.
 */
#include "src/profile/BinaryPlayerSave.h"

#include "engine/platform/Platform.h"
#include "src/profile/LegacyBinarySave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/StoreFile.h"

namespace kestrune {

std::string BinaryPlayerSave::FilePath() { return engine::Platform::persistentDataPath() + fileName; }

bool BinaryPlayerSave::SaveData(const kestrune::SaveData& data) {
    // The callback decodes the encoded bytes again, which lets Replace test whether they form a
    // readable profile.
    return StoreFile::Replace(
        FilePath(), data.Encode(), [](std::string_view bytes) { return kestrune::SaveData::Decode(bytes).ok(); },
        /*flushToDisk=*/true);
}

kestrune::SaveData BinaryPlayerSave::LoadData() {
    StoreFile::Content file = StoreFile::Read(FilePath());
    if (file.state != StoreFile::State::Missing) {
        if (file.state == StoreFile::State::Read) {
            auto decoded = kestrune::SaveData::Decode(file.bytes);
            if (decoded) return std::move(*decoded);
        }
        return {};
    }
    const engine::SystemLanguage language = engine::Platform::systemLanguage();
    if (language == engine::SystemLanguage::ChineseSimplified ||
        language == engine::SystemLanguage::ChineseTraditional) {
        MyPlayerPrefs::SetString("language", "Chinese");
        MyPlayerPrefs::SetInt("region", 1);
    }
    if (auto migrated = LegacyBinarySave::MigrateToNewData()) return std::move(*migrated);
    return {};
}

}  // namespace kestrune
