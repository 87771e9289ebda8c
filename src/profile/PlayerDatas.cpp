#include "src/profile/PlayerDatas.h"

namespace kestrune {

void PlayerDatas::Awake() {}

void PlayerDatas::AddMatchExperience(int amount) {
    xp += amount;
    SaveFile();
}

void PlayerDatas::SaveFile() {}

}  // namespace kestrune
