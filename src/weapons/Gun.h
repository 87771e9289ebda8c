#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace kestrune {

class SoldierAnimator;

// A hand-held weapon. For now it carries what the soldier reads of it (its kind and counts); firing
// comes with the weapons themselves.
class Gun final : public engine::Component {
public:
    std::string gunName;
    engine::Ref<SoldierAnimator> owner;
    bool isAuto = false;
    bool isMelee = false;
    bool isGrenade = false;
    bool scoped = false;
    int magSize = 0;
    int totalBullets = 0;
    int magBullets = 0;
    float shootDelay = 0;
    int originalTotalBullets = 0;
    int gunId = 0;

    void Awake() override;
    void ResetMagazines();
};

}  // namespace kestrune
