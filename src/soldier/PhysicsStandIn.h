#pragma once

// Temporary: the smallest physics vocabulary the soldier needs (bodies that hold their state, colliders
// with closest points and overlap queries) until the engine's Bullet-backed physics lands; removed then.
// Bodies are not simulated here: velocity is stored, rotation and position moves apply at once.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
public:
    Vector3 velocity() const { return linearVelocity; }
    void SetVelocity(Vector3 v) { linearVelocity = v; }
    bool useGravity() const { return gravity; }
    void SetUseGravity(bool g) { gravity = g; }
    float drag() const { return linearDrag; }
    void SetDrag(float d) { linearDrag = d; }
    float mass() const { return bodyMass; }
    void SetMass(float m) { bodyMass = m > 0 ? m : 1; }
    bool isKinematic() const { return kinematic; }
    void SetIsKinematic(bool k) { kinematic = k; }
    Vector3 position() const;
    Quaternion rotation() const;
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

private:
    Vector3 linearVelocity;
    float linearDrag = 0;
    float bodyMass = 1;
    bool gravity = true;
    bool kinematic = false;
};

class Collider : public Component {
public:
    Vector3 center;
    bool isTrigger = false;
    // The point of this collider nearest to a world point (the point itself when inside).
    virtual Vector3 ClosestPoint(Vector3 worldPoint) const = 0;
    // An oriented box enclosing the collider: world centre, half extents and rotation.
    virtual void Bounds(Vector3& worldCenter, Vector3& halfExtents, Quaternion& rotation) const = 0;
};

class BoxCollider : public Collider {
public:
    Vector3 size = Vector3::one();
    Vector3 ClosestPoint(Vector3 worldPoint) const override;
    void Bounds(Vector3& worldCenter, Vector3& halfExtents, Quaternion& rotation) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Vector3 ClosestPoint(Vector3 worldPoint) const override;
    void Bounds(Vector3& worldCenter, Vector3& halfExtents, Quaternion& rotation) const override;
};

// direction: 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;
    Vector3 ClosestPoint(Vector3 worldPoint) const override;
    void Bounds(Vector3& worldCenter, Vector3& halfExtents, Quaternion& rotation) const override;
};

struct Physics {
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = ~0;
    // Enabled colliders of active objects whose bounds meet the box (triggers included).
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion orientation = Quaternion::identity(), int layerMask = AllLayers);
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers);
};

}  // namespace engine
