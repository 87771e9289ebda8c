#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {
using detail::ColliderNode;

namespace {

// Rays longer than this are cut: Bullet needs a finite end point.
constexpr float kLongestRay = 100000.0f;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where the collider's shape sits in the physics world right now.
btTransform ShapeWorld(const ColliderNode& n) {
    if (n.object) return n.object->getWorldTransform();
    return n.body->body->getWorldTransform() * n.childLocal;
}

// Strictly inside: a ray starting there must not hit this collider.
bool Inside(const ColliderNode& n, const btVector3& worldPoint) {
    btVector3 p = ShapeWorld(n).invXform(worldPoint);
    constexpr btScalar e = 1e-5f;
    switch (n.key.kind) {
        case Collider::Kind::Box:
            return std::fabs(p.x()) < n.key.a.x - e && std::fabs(p.y()) < n.key.a.y - e && std::fabs(p.z()) < n.key.a.z - e;
        case Collider::Kind::Sphere: return p.length() < n.key.a.x - e;
        case Collider::Kind::Capsule: {
            int axis = static_cast<int>(n.key.a.z);
            btScalar half = n.key.a.y * 0.5f;
            btVector3 q = p;
            q[axis] = std::clamp(p[axis], -half, half);
            return (p - q).length() < n.key.a.x - e;
        }
    }
    return false;
}

RaycastHit MakeHit(const ColliderNode& n, Vector3 point, Vector3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    h.normal = normal.normalized();
    h.distance = distance;
    h.collider = n.collider;
    h.rigidbody = n.body ? n.body->rb : nullptr;
    h.transform = h.rigidbody ? &h.rigidbody->transform() : &n.collider->transform();
    return h;
}

struct RayCollector final : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& world;
    int mask;
    QueryTriggerInteraction triggers;
    btVector3 from, to;
    float length;
    bool all;
    std::vector<RaycastHit> hits;

    RayCollector(const PhysicsWorld::Impl& w, int m, QueryTriggerInteraction t, btVector3 f, btVector3 e, float l, bool a)
        : world(w), mask(m), triggers(t), from(f), to(e), length(l), all(a) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return world.Accepts(*static_cast<ColliderNode*>(o->getUserPointer()), mask, triggers);
        return o->getUserIndex() == detail::kBodyObject;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderNode* n = PhysicsWorld::Impl::NodeOf(r.m_collisionObject, child);
        if (!n || !world.Accepts(*n, mask, triggers) || Inside(*n, from)) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        btVector3 point = from.lerp(to, r.m_hitFraction);
        RaycastHit hit = MakeHit(*n, FromBt(point), FromBt(normal), r.m_hitFraction * length);
        if (all) {
            hits.push_back(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        if (hits.empty())
            hits.push_back(hit);
        else
            hits[0] = hit;
        return r.m_hitFraction;
    }
};

struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& world;
    int mask;
    QueryTriggerInteraction triggers;
    float length;
    std::optional<RaycastHit> best;

    SweepCollector(const PhysicsWorld::Impl& w, int m, QueryTriggerInteraction t, float l)
        : world(w), mask(m), triggers(t), length(l) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return world.Accepts(*static_cast<ColliderNode*>(o->getUserPointer()), mask, triggers);
        return o->getUserIndex() == detail::kBodyObject;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderNode* n = PhysicsWorld::Impl::NodeOf(r.m_hitCollisionObject, child);
        // Colliders the sphere already overlaps at the start are passed through.
        if (!n || !world.Accepts(*n, mask, triggers) || r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        best = MakeHit(*n, FromBt(r.m_hitPointLocal), FromBt(normal), r.m_hitFraction * length);
        return r.m_hitFraction;
    }
};

struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& world;
    const btCollisionObject& query;
    int mask;
    QueryTriggerInteraction triggers;
    std::vector<Collider*> found;

    OverlapCollector(const PhysicsWorld::Impl& w, const btCollisionObject& q, int m, QueryTriggerInteraction t)
        : world(w), query(q), mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return world.Accepts(*static_cast<ColliderNode*>(o->getUserPointer()), mask, triggers);
        return o->getUserIndex() == detail::kBodyObject;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == &query ? w1 : w0;
        // For a compound the wrapper carries the child shape, which names the collider.
        ColliderNode* n = PhysicsWorld::Impl::NodeOfShape(other->getCollisionShape());
        if (!n || !world.Accepts(*n, mask, triggers)) return 0;
        if (std::find(found.begin(), found.end(), n->collider) == found.end()) found.push_back(n->collider);
        return 0;
    }
};

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    if (!Finite(origin) || !Finite(dir) || dir == Vector3::zero() || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector cb(*impl, layerMask, triggers, from, to, length, false);
    impl->dynamics->rayTest(from, to, cb);
    if (cb.hits.empty()) return false;
    hit = cb.hits[0];
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    if (!Finite(origin) || !Finite(dir) || dir == Vector3::zero() || !(maxDistance > 0)) return {};
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector cb(*impl, layerMask, triggers, from, to, length, true);
    impl->dynamics->rayTest(from, to, cb);
    std::stable_sort(cb.hits.begin(), cb.hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return cb.hits;
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              int layerMask, QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    if (!Finite(origin) || !Finite(dir) || dir == Vector3::zero() || !(maxDistance > 0) || !(radius > 0)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btSphereShape sphere(radius);
    btTransform from = ToBt(origin, Quaternion::identity());
    btTransform to = ToBt(origin + dir * length, Quaternion::identity());
    SweepCollector cb(*impl, layerMask, triggers, length);
    impl->dynamics->convexSweepTest(&sphere, from, to, cb);
    if (!cb.best) return false;
    hit = *cb.best;
    return true;
}

namespace {
std::vector<Collider*> Overlap(const PhysicsWorld::Impl& impl, btDiscreteDynamicsWorld& dynamics, btCollisionShape& shape,
                               const btTransform& where, int layerMask, QueryTriggerInteraction triggers) {
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(where);
    OverlapCollector cb(impl, query, layerMask, triggers);
    dynamics.contactTest(&query, cb);
    return std::move(cb.found);
}
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction triggers) {
    if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) return {};
    btSphereShape sphere(radius);
    return Overlap(*impl, *impl->dynamics, sphere, ToBt(center, Quaternion::identity()), layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                                int layerMask, QueryTriggerInteraction triggers) {
    Vector3 half{std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    if (!Finite(center) || !Finite(half)) return {};
    half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
    btBoxShape box(ToBt(half));
    return Overlap(*impl, *impl->dynamics, box, ToBt(center, orientation.normalized()), layerMask, triggers);
}

}  // namespace engine
