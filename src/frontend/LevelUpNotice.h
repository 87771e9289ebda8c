#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Text;
}

namespace kestrune {

class PlayerDatas;

// A HUD line for a level reached during a match: the new level and the coins it paid, shown for a
// few seconds. The level-up itself is the profile holder's; this only watches it.
class LevelUpNotice final : public engine::Component {
public:
    engine::Ref<PlayerDatas> localData;
    engine::Ref<engine::Text> label;
    float showSeconds = 4;

    void Start() override;
    void Update() override;

private:
    int shownLevel = 0;
    int shownMoney = 0;
    float left = 0;
};

}  // namespace kestrune
