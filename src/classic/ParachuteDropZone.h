#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
class GameObject;
class World;
}  // namespace engine

namespace kestrune {

// A pad on the ground of the classic scene: a classic soldier who walks onto it is lifted to
// `dropHeight` above it and hangs under a parachute. It fires once per visit: the soldier lands on
// it again, so it waits for him to walk off before it takes him a second time.
class ParachuteDropZone final : public engine::Component {
public:
    float dropHeight = 60;
    float yaw = 0;
    bool armed = true;
    int drops = 0;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

// The pad with its volume and a flag pole, standing at `position` (ground level) under the root.
ParachuteDropZone* BuildParachuteDropZone(engine::World& world, engine::Vector3 position, float yaw, float dropHeight);

}  // namespace kestrune
