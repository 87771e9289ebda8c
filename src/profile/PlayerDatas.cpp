#include "src/profile/PlayerDatas.h"

#include "src/profile/BinaryPlayerSave.h"

namespace kestrune {

void PlayerDatas::Awake() { saveData = BinaryPlayerSave::LoadData(); }

void PlayerDatas::AddMatchExperience(int amount) {
    saveData.xp += amount;
    SaveFile();
}

bool PlayerDatas::SaveFile() { return BinaryPlayerSave::SaveData(saveData); }

}  // namespace kestrune
