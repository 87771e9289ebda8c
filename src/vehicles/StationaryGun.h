#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <vector>

namespace engine {
class Collider;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

class SoldierAnimator;

// A mounted gun of the match: the local player standing beside it holds it as weapon 16, and gets
// his primary back when he walks away. Online any soldier can be its user; only its model is hidden
// here, his weapon comes with his record. Child 0 of its object is the gun model.
class StationaryGun final : public engine::Component {
public:
    engine::Ref<SoldierAnimator> toolsUser;

    void Update() override;

private:
    std::vector<engine::Collider*> nearby;  // kept from frame to frame for its storage
};

// The weapon id a soldier holds at a stationary gun.
inline constexpr int kStationaryGunWeaponId = 16;
// A soldier takes the gun within this reach of it, and keeps it until he is beyond the second.
inline constexpr float kStationaryGunTakeReach = 1.7f;
inline constexpr float kStationaryGunReleaseReach = 2.7f;

// A mounted gun on its tripod placed at `position` (standing on it) turned by `yaw`.
StationaryGun* BuildStationaryGun(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw);

}  // namespace kestrune
