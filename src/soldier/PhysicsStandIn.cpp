/*
 * Answers closest-point and overlap questions with plain geometry and moves bodies by writing
 * their transform directly. Each collider shape describes itself as an oriented box through Bounds
 * and gives a nearest point through ClosestPoint. Both overlap calls go through Query, which
 * filters the world's colliders and applies a shape test: OverlapBox compares boxes, OverlapSphere
 * measures to the nearest point. AddForce only changes the stored velocity; nothing here turns
 * that into movement.
 */
#include "src/soldier/PhysicsStandIn.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <cmath>

namespace engine {

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::MovePosition(Vector3 p) { transform().SetPosition(p); }
void Rigidbody::MoveRotation(Quaternion q) { transform().SetRotation(q); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (kinematic) return;
    const float dt = Time::fixedDeltaTime();
    switch (mode) {
    case ForceMode::Force: linearVelocity += force * (dt / bodyMass); break;
    case ForceMode::Acceleration: linearVelocity += force * dt; break;
    case ForceMode::Impulse: linearVelocity += force / bodyMass; break;
    case ForceMode::VelocityChange: linearVelocity += force; break;
    }
}

namespace {

Vector3 WorldScaled(const Transform& t, Vector3 v) { return Vector3::Scale(v, t.lossyScale()); }

// Works in the box's own frame, where clamping each axis gives the nearest point, then turns the
// result back. The half extents must not be negative, or the clamp limits would swap.
Vector3 ClosestOnBox(Vector3 p, Vector3 c, Vector3 h, Quaternion r) {
    Vector3 local = Quaternion::Inverse(r) * (p - c);
    local = {Mathf::Clamp(local.x, -h.x, h.x), Mathf::Clamp(local.y, -h.y, h.y), Mathf::Clamp(local.z, -h.z, h.z)};
    return c + r * local;
}

// Separating-axis test of two oriented boxes.
bool BoxesMeet(Vector3 ca, Vector3 ha, Quaternion ra, Vector3 cb, Vector3 hb, Quaternion rb) {
    const Vector3 a[3] = {ra * Vector3::right(), ra * Vector3::up(), ra * Vector3::forward()};
    const Vector3 b[3] = {rb * Vector3::right(), rb * Vector3::up(), rb * Vector3::forward()};
    const Vector3 d = cb - ca;
    auto separated = [&](Vector3 axis) {
        // Parallel edges have a cross product near zero, which is no usable axis; the face axes
        // already cover that case.
        if (axis.sqrMagnitude() < 1e-8f) return false;
        float pa = 0, pb = 0;
        for (int i = 0; i < 3; ++i) {
            pa += ha[i] * std::fabs(Vector3::Dot(a[i], axis));
            pb += hb[i] * std::fabs(Vector3::Dot(b[i], axis));
        }
        // Strictly greater, so boxes that just touch count as meeting.
        return std::fabs(Vector3::Dot(d, axis)) > pa + pb;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(a[i]) || separated(b[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(Vector3::Cross(a[i], b[j]))) return false;
    return true;
}

template <class Test>
std::vector<Collider*> Query(int layerMask, Test test) {
    std::vector<Collider*> out;
    World* w = World::current();
    if (!w) return out;
    for (Collider* c : w->FindObjectsOfType<Collider>())
        if (c->enabled() && ((layerMask >> c->gameObject().layer()) & 1) && test(*c)) out.push_back(c);
    return out;
}

}  // namespace

Vector3 BoxCollider::ClosestPoint(Vector3 p) const {
    Vector3 c, h;
    Quaternion r;
    Bounds(c, h, r);
    return ClosestOnBox(p, c, h, r);
}
void BoxCollider::Bounds(Vector3& c, Vector3& h, Quaternion& r) const {
    c = transform().TransformPoint(center);
    h = WorldScaled(transform(), size * 0.5f);
    // A mirrored object has a negative scale, which would turn the clamp limits in ClosestOnBox
    // around.
    h = {std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    r = transform().rotation();
}

Vector3 SphereCollider::ClosestPoint(Vector3 p) const {
    const Vector3 c = transform().TransformPoint(center);
    const Vector3 d = p - c;
    return d.magnitude() <= radius ? p : c + d.normalized() * radius;
}
void SphereCollider::Bounds(Vector3& c, Vector3& h, Quaternion& r) const {
    c = transform().TransformPoint(center);
    h = {radius, radius, radius};
    r = transform().rotation();
}

Vector3 CapsuleCollider::ClosestPoint(Vector3 p) const {
    Vector3 axis = direction == 0 ? Vector3::right() : (direction == 2 ? Vector3::forward() : Vector3::up());
    // Half of the inner segment without the round caps: height 2 and radius 0.5 give 0.5. A height
    // below twice the radius gives 0, and the capsule acts as a sphere.
    const float half = std::fmax(height * 0.5f - radius, 0.0f);
    const Vector3 a = transform().TransformPoint(center - axis * half);
    const Vector3 b = transform().TransformPoint(center + axis * half);
    const Vector3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0;
    const Vector3 onAxis = a + ab * t;
    const Vector3 d = p - onAxis;
    return d.magnitude() <= radius ? p : onAxis + d.normalized() * radius;
}
void CapsuleCollider::Bounds(Vector3& c, Vector3& h, Quaternion& r) const {
    c = transform().TransformPoint(center);
    const float half = std::fmax(height * 0.5f, radius);
    h = direction == 0 ? Vector3{half, radius, radius} : (direction == 2 ? Vector3{radius, radius, half} : Vector3{radius, half, radius});
    r = transform().rotation();
}

// Round shapes are tested by their enclosing box, so a hit can be reported near a corner that the
// sphere or capsule itself does not reach.
std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask) {
    return Query(layerMask, [&](const Collider& c) {
        Vector3 cc, ch;
        Quaternion cr;
        c.Bounds(cc, ch, cr);
        return BoxesMeet(center, halfExtents, orientation, cc, ch, cr);
    });
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask) {
    return Query(layerMask, [&](const Collider& c) { return (c.ClosestPoint(center) - center).magnitude() <= radius; });
}

}  // namespace engine
