#pragma once

#include "engine/scene/Component.h"

namespace kestrune {

// The scene's holder of the player's profile: loaded at creation, saved after every change.
class PlayerDatas final : public engine::Component {
public:
    int xp = 0;

    void Awake() override;
    // Experience earned in a match; saved at once so a crash loses nothing.
    void AddMatchExperience(int amount);
    void SaveFile();
};

}  // namespace kestrune
