#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <optional>

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyNode;
}

enum class ForceMode {
    Force,           // mass · distance / time², spread over the next step
    Acceleration,    // distance / time², spread over the next step, mass ignored
    Impulse,         // mass · distance / time, at once
    VelocityChange,  // distance / time, at once, mass ignored
};

enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

// A simulated body. Colliders on its object and on children without a body of their own make its
// shape. The fields take effect at the next physics step (or at the next call below that needs
// them); bodies never fall asleep, so a velocity written by the game always counts. Disabling the
// component takes the body out of the world: its colliders then belong to the next body above, or
// stand still. A dynamic body whose transform (or a parent's) the game moves jumps there at the
// next step and keeps its velocity, so a rider parented to a vehicle should be kinematic.
class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    // Values at or below zero are taken as 1e-7, as a massless body cannot be simulated.
    float mass = 1;
    // Each step: v ← v / (1 + drag · dt).
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved only by the game (transform, MovePosition, MoveRotation); pushes dynamic bodies.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    // Radians per second, world axes.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    // In the object's own axes; computed from the colliders until set.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    // The body's placement (its object's origin); a pending kinematic move reads as done.
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports body and transform, keeping the velocity.
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    // A kinematic body travels there during the next step (pushing what it meets); a dynamic one
    // is placed there at once, keeping its velocity.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Velocity of a world point moving with the body.
    Vector3 GetPointVelocity(Vector3 worldPoint) const;
    bool IsSleeping() const { return false; }
    void WakeUp() {}

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* home = nullptr;
    detail::BodyNode* node = nullptr;
    std::optional<Vector3> comOverride;
    // Written before the body is in the world; applied when it joins.
    Vector3 initialVelocity;
    Vector3 initialAngularVelocity;
};

}  // namespace engine
