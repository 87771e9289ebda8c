#include "src/profile/PlayerDatas.h"

#include <filesystem>
#include <system_error>

#include "src/profile/BinaryPlayerSave.h"

namespace kestrune {

void PlayerDatas::Awake() {
    std::error_code ec;
    const bool firstStart = !std::filesystem::exists(BinaryPlayerSave::FilePath(), ec);
    saveData = BinaryPlayerSave::LoadData();
    // What a first start sets up (a migrated legacy profile included) is written at once, so it
    // happens only once.
    if (firstStart) SaveFile();
}

void PlayerDatas::AddMatchExperience(int amount) {
    saveData.xp += amount;
    SaveFile();
}

bool PlayerDatas::SaveFile() { return BinaryPlayerSave::SaveData(saveData); }

}  // namespace kestrune
