#pragma once

#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Collider;
}

namespace kestrune {

// What a vehicle's detection volume shares, whatever the vehicle: each frame it sweeps its own box
// and gives OnTriggerEnter for every collider inside and OnTriggerExit for each one inside last
// frame and not now, so a soldier standing still keeps his offer.
class DetectionVolume : public engine::Component {
public:
    engine::Vector3 colSize;  // half the box
    std::vector<engine::Ref<engine::Collider>> colls;

    void Start() override;
    void Update() override;
};

}  // namespace kestrune
