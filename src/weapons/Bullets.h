#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "engine/task/Task.h"

namespace engine {
class Collider;
}

namespace kestrune {

class SoldierAnimator;

// The physical projectile of the tank, the plane and the turret. It deals no damage itself: its
// first impact spawns an effect whose Explosion does.
class Bullets final : public engine::Component {
public:
    engine::Ref<SoldierAnimator> owner;
    int sender = 0;
    float destroyTime = 6;  // kept from the template; the lifetime is fixed below
    std::vector<engine::Ref<engine::Collider>> toIgnore;
    engine::Template particles;
    engine::Template particles2;
    bool instantiateParticles = false;
    bool useExplosion = false;

    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    engine::Task AutoDestroy(float time);
};

}  // namespace kestrune
