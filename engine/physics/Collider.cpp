/*
 * Connects collider components to the physics world and answers geometric questions about their
 * shapes. Enabling a collider looks up the world's PhysicsWorld service and registers there. The
 * shape setters store their value and end in ShapeChanged, which asks for a rebuild only while the
 * collider has a node. ClosestPoint and bounds work from the stored dimensions and the current
 * transform, not from the Bullet shape, so they also answer for a collider that is not registered.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Mirrored objects have negative scale; sizes derived from it must stay non-negative.
Vector3 AbsScale(Vector3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// A capsule in world space: the segment between the centres of its caps, and its radius.
struct Segment {
    Vector3 a, b;
    float radius;
};

// The radius takes the larger scale of the two axes across the capsule, so the caps stay round
// under uneven scale. With radius 0.5, height 2, direction 1 and scale (1, 2, 3), the radius is
// 0.5 * 3 = 1.5 and half is 2 * 2 * 0.5 - 1.5 = 0.5.
Segment CapsuleWorld(const CapsuleCollider& c) {
    const Transform& t = c.transform();
    Vector3 s = AbsScale(t.lossyScale());
    int axis = c.direction();
    float radius = c.radius() * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // A height below the diameter gives a zero-length segment, which makes the capsule a sphere.
    float half = std::max(c.height() * s[axis] * 0.5f - radius, 0.0f);
    Vector3 local;
    local[axis] = 1;
    Vector3 dir = t.rotation() * local;
    Vector3 centre = t.TransformPoint(c.center());
    return {centre - dir * half, centre + dir * half, radius};
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    Vector3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    // A capsule shrunk to a sphere has both ends at one point; dividing by its squared length
    // would fail.
    if (len2 < 1e-12f) return a;
    return a + ab * Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2);
}

}  // namespace

Collider::Collider(Kind kind) : shapeKind(kind) {}

Collider::~Collider() {
    // Normally gone through OnDisable already; never call back into a half-destroyed object.
    if (home && node) home->RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    home = &gameObject().world().Service<PhysicsWorld>();
    home->AddCollider(*this);
}

void Collider::OnDisable() {
    if (home) home->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool value) {
    // Setting the same value again skips the rebuild; the shape setters below rebuild every time.
    if (trigger == value) return;
    trigger = value;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (home && node) home->RebuildCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // With a node, the body bound to it decides, even if that is none; the search up the hierarchy
    // serves only colliders without a node.
    if (node) return node->body ? node->body->rb : nullptr;
    return GetComponentInParent<Rigidbody>();
}

Vector3 Collider::ClosestPoint(Vector3 p) const {
    const Transform& t = transform();
    switch (shapeKind) {
        case Kind::Box: {
            auto& box = static_cast<const BoxCollider&>(*this);
            Vector3 half = Vector3::Scale(box.size(), AbsScale(t.lossyScale())) * 0.5f;
            half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
            Quaternion r = t.rotation();
            Vector3 centre = t.TransformPoint(box.center());
            // Only rotation and position are undone, because half already carries the scale.
            Vector3 local = Quaternion::Inverse(r) * (p - centre);
            Vector3 clamped{Mathf::Clamp(local.x, -half.x, half.x), Mathf::Clamp(local.y, -half.y, half.y),
                            Mathf::Clamp(local.z, -half.z, half.z)};
            // An unchanged point was inside; returning p itself avoids rounding from the trip
            // through box space.
            if (clamped == local) return p;
            return centre + r * clamped;
        }
        case Kind::Sphere: {
            auto& sphere = static_cast<const SphereCollider&>(*this);
            Vector3 s = AbsScale(t.lossyScale());
            // The largest scale axis sets the radius, so an unevenly scaled sphere stays a sphere.
            float radius = sphere.radius() * std::max({s.x, s.y, s.z});
            Vector3 centre = t.TransformPoint(sphere.center());
            Vector3 d = p - centre;
            // Also catches p at the centre, where d has no direction to normalize.
            if (d.sqrMagnitude() <= radius * radius) return p;
            return centre + d.normalized() * radius;
        }
        case Kind::Capsule: {
            Segment seg = CapsuleWorld(static_cast<const CapsuleCollider&>(*this));
            // Once the nearest point on the axis is known, the rest is the sphere test around that
            // point.
            Vector3 q = ClosestOnSegment(seg.a, seg.b, p);
            Vector3 d = p - q;
            if (d.sqrMagnitude() <= seg.radius * seg.radius) return p;
            return q + d.normalized() * seg.radius;
        }
    }
    return p;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    switch (shapeKind) {
        case Kind::Box: {
            auto& box = static_cast<const BoxCollider&>(*this);
            Vector3 half = Vector3::Scale(box.size(), AbsScale(t.lossyScale())) * 0.5f;
            Quaternion r = t.rotation();
            Vector3 ax = r * Vector3::right(), ay = r * Vector3::up(), az = r * Vector3::forward();
            // Each world extent sums how far the three rotated half axes reach along that world
            // axis. A box with half size (1, 1, 1) turned 45 degrees about Y gets x = 0.707 + 0 +
            // 0.707, about 1.414, while y stays 1.
            Vector3 ext{std::fabs(ax.x) * half.x + std::fabs(ay.x) * half.y + std::fabs(az.x) * half.z,
                        std::fabs(ax.y) * half.x + std::fabs(ay.y) * half.y + std::fabs(az.y) * half.z,
                        std::fabs(ax.z) * half.x + std::fabs(ay.z) * half.y + std::fabs(az.z) * half.z};
            return {t.TransformPoint(box.center()), ext};
        }
        case Kind::Sphere: {
            auto& sphere = static_cast<const SphereCollider&>(*this);
            Vector3 s = AbsScale(t.lossyScale());
            float radius = sphere.radius() * std::max({s.x, s.y, s.z});
            return {t.TransformPoint(sphere.center()), {radius, radius, radius}};
        }
        case Kind::Capsule: {
            Segment seg = CapsuleWorld(static_cast<const CapsuleCollider&>(*this));
            // The segment may point any way, so neither end is the lower one on every axis.
            Vector3 lo = Vector3::Min(seg.a, seg.b), hi = Vector3::Max(seg.a, seg.b);
            Vector3 r{seg.radius, seg.radius, seg.radius};
            return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + r};
        }
    }
    return {};
}

// For a rotated or round shape the result may lie off the shape itself; ClosestPoint gives the
// exact answer.
Vector3 Collider::ClosestPointOnBounds(Vector3 p) const {
    Bounds b = bounds();
    Vector3 lo = b.min(), hi = b.max();
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

void BoxCollider::SetCenter(Vector3 c) {
    centre = c;
    ShapeChanged();
}
void BoxCollider::SetSize(Vector3 s) {
    extent = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    ShapeChanged();
}
void SphereCollider::SetCenter(Vector3 c) {
    centre = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float value) {
    r = std::fabs(value);
    ShapeChanged();
}
void CapsuleCollider::SetCenter(Vector3 c) {
    centre = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float value) {
    r = std::fabs(value);
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float value) {
    h = std::fabs(value);
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int value) {
    // CapsuleWorld uses the axis as a vector index, so it must stay within 0 to 2; a 7 becomes 2.
    axis = std::clamp(value, 0, 2);
    ShapeChanged();
}

}  // namespace engine
