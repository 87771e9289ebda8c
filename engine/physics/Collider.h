#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderNode;
}

// Surface values shared by every collider that points at it; changes take effect at the next step.
// Bullet knows one friction coefficient: it uses dynamicFriction (staticFriction is kept for callers).
struct PhysicMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0;
};

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
};

// A shape in the physics world. It belongs to the nearest Rigidbody on its object or above it;
// without one it is static. Disabling it (or its object) takes it out of the world and ends its
// contacts with exit callbacks.
class Collider : public Component {
public:
    ~Collider() override;

    // Shared so that one material can change the friction of many colliders at run time; empty means
    // the default material.
    std::shared_ptr<PhysicMaterial> material;

    bool isTrigger() const { return trigger; }
    void SetIsTrigger(bool value);

    // The body this collider moves with, if any (only while the collider is in the world).
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape, from the current transforms.
    Bounds bounds() const;
    // The point on or in the shape nearest to `point`; a point inside is returned unchanged.
    Vector3 ClosestPoint(Vector3 point) const;
    // The point of bounds() nearest to `point`.
    Vector3 ClosestPointOnBounds(Vector3 point) const;

    void OnEnable() override;
    void OnDisable() override;

    enum class Kind { Box, Sphere, Capsule };
    Kind kind() const { return shapeKind; }

protected:
    explicit Collider(Kind kind);
    // The shape changed: rebuild it in the world.
    void ShapeChanged();
    // Moved by its own code through the world (a character controller): it stands apart from any
    // body and meets static triggers as a moving thing does.
    bool selfMoving = false;

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    Kind shapeKind;
    bool trigger = false;
    PhysicsWorld* home = nullptr;
    detail::ColliderNode* node = nullptr;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 center() const { return centre; }
    void SetCenter(Vector3 c);
    Vector3 size() const { return extent; }
    // Negative components are taken as positive.
    void SetSize(Vector3 s);

private:
    Vector3 centre;
    Vector3 extent = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    Vector3 center() const { return centre; }
    void SetCenter(Vector3 c);
    float radius() const { return r; }
    void SetRadius(float value);

private:
    Vector3 centre;
    float r = 0.5f;
};

// Not final: the character controller is a capsule.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    Vector3 center() const { return centre; }
    void SetCenter(Vector3 c);
    float radius() const { return r; }
    void SetRadius(float value);
    // Whole height, caps included; never less than the diameter.
    float height() const { return h; }
    void SetHeight(float value);
    // Axis of the capsule in its object's axes: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return axis; }
    void SetDirection(int value);

private:
    Vector3 centre;
    float r = 0.5f;
    float h = 2.0f;
    int axis = 1;
};

struct ContactPoint {
    // On the other collider's surface: where this one ran into it.
    Vector3 point;
    // Points from the other collider toward this one.
    Vector3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;
};

// What OnCollisionEnter receives; valid only during the call.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
    Transform* transform = nullptr;  // the other body's transform, else the other collider's
    GameObject* gameObject = nullptr;
    std::vector<ContactPoint> contacts;
    // The other's velocity minus this one's, just before the step that made the contact.
    Vector3 relativeVelocity;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
};

}  // namespace engine
