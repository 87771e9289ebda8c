#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// Which sides a Move touched something on; combine with &.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool operator&(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

// A walking capsule moved by code, not by forces: Move sweeps it through the world, slides it along
// what it meets, climbs steps up to stepOffset and reports whether it stands on ground. It is a
// collider in its own right, standing apart from any body: static triggers see it enter and leave,
// bodies stop it as walls do (it pushes nothing; ray casts and other bodies meet it as a solid
// capsule), and disabling it takes it out of the world (it then neither blocks nor is blocked, and
// Move does nothing). Its capsule stands upright (the Y axis). Each Move brings the world's
// placements up to date first, so a Move costs a little more in a world of many colliders.
class CharacterController final : public CapsuleCollider {
public:
    CharacterController();

    // The highest step climbed while moving sideways; steeper ground than slopeLimit (degrees) is a wall.
    float stepOffset = 0.3f;
    float slopeLimit = 45;
    // The gap kept between the capsule and what it touches, so the next sweep starts clear.
    float skinWidth = 0.04f;
    // Moves shorter than this are dropped (no jitter from tiny root motion).
    float minMoveDistance = 0.0001f;

    // Moves by `motion` (world units) as far as the world allows, sliding along obstacles.
    CollisionFlags Move(Vector3 motion);
    // Moves at `speed` (world units per second) over this frame, ignoring its vertical part, with
    // gravity pulling while it does not stand on ground.
    bool SimpleMove(Vector3 speed);

    bool isGrounded() const { return grounded; }
    CollisionFlags collisionFlags() const { return flags; }
    // The distance the last Move covered, over the frame time.
    Vector3 velocity() const { return lastVelocity; }

    void OnDisable() override;

private:
    bool grounded = false;
    CollisionFlags flags = CollisionFlags::None;
    Vector3 lastVelocity;
    float fallSpeed = 0;
};

}  // namespace engine
