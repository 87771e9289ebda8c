#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace kestrune {

class SoldierAnimator;

// Marks a body-part collider of a soldier as a hit zone; a part with neither flag is a limb.
class Hitbox final : public engine::Component {
public:
    bool isHead = false;
    bool isBody = false;
    engine::Ref<SoldierAnimator> parent;
};

}  // namespace kestrune
