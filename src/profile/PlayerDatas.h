#pragma once

#include "engine/scene/Component.h"
#include "src/profile/SaveData.h"

namespace kestrune {

// The scene's holder of the player's profile: loaded at creation, saved after every change.
class PlayerDatas final : public engine::Component {
public:
    SaveData saveData;

    void Awake() override;
    // Experience earned in a match; saved at once so that a crash loses nothing.
    void AddMatchExperience(int amount);
    // False when the file could not be written (the old file is then intact).
    bool SaveFile();
};

}  // namespace kestrune
