#include "engine/physics/CharacterController.h"

#include "engine/physics/detail/BulletWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
using detail::ColliderNode;

namespace {

constexpr int kSlideIterations = 4;
constexpr int kRecoverIterations = 4;

// Whether the character's own object is `o` or one of its descendants: a character never stands
// in its own way (the weapon in its hands, its hit boxes).
bool OwnPart(const GameObject& self, const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &self) return true;
    return false;
}

// What stops the capsule: solid colliders of colliding layers that are not part of the character.
bool Blocks(const PhysicsWorld::Impl& world, const ColliderNode& self, const btCollisionObject* other) {
    if (other == self.object.get()) return false;
    if (other->getUserIndex() == detail::kColliderObject) {
        const auto* n = static_cast<const ColliderNode*>(other->getUserPointer());
        if (!n || n == &self || n->trigger) return false;
        if (OwnPart(self.collider->gameObject(), n->collider->gameObject())) return false;
    } else if (other->getUserIndex() == detail::kBodyObject) {
        const auto* b = static_cast<const detail::BodyNode*>(other->getUserPointer());
        if (b->solids.empty() || OwnPart(self.collider->gameObject(), b->rb->gameObject())) return false;
    } else {
        return false;
    }
    return world.ObjectsMeet(self.object.get(), other);
}

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const PhysicsWorld::Impl& w, const ColliderNode& s, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(w), self(s), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we are leaving do not hold us back.
        if (normal.dot(direction) > 0) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsWorld::Impl& world;
    const ColliderNode& self;
    btVector3 direction;
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& w, const ColliderNode& s) : world(w), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() >= 0) return 0;
        // Bullet's normal points from the second object toward the first.
        btVector3 away = w0->getCollisionObject() == self.object.get() ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        btScalar depth = -cp.getDistance();
        if (depth > deepest) {
            deepest = depth;
            push = away * depth;
        }
        return 0;
    }
    const PhysicsWorld::Impl& world;
    const ColliderNode& self;
    btScalar deepest = 0;
    btVector3 push{0, 0, 0};
};

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const PhysicsWorld::Impl& w, const ColliderNode& s, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), world(w), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(world, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    const PhysicsWorld::Impl& world;
    const ColliderNode& self;
};

struct Sweeper {
    PhysicsWorld::Impl& world;
    ColliderNode& self;
    const btConvexShape& shape;
    btQuaternion rotation;
    float skin;

    // How far the capsule centred at `from` can travel along `motion` (keeping the skin), and the
    // normal of what stops it.
    float Travel(Vector3 from, Vector3 motion, Vector3* normal, Vector3* point = nullptr) {
        float length = motion.magnitude();
        if (length < 1e-7f) return 0;
        Vector3 dir = motion / length;
        btTransform a(rotation, ToBt(from));
        btTransform b(rotation, ToBt(from + dir * (length + skin)));
        SweepCallback cb(world, self, a.getOrigin(), b.getOrigin());
        world.dynamics->convexSweepTest(&shape, a, b, cb, 0);
        if (!cb.hasHit()) return length;
        if (normal) *normal = FromBt(cb.m_hitNormalWorld).normalized();
        if (point) *point = FromBt(cb.m_hitPointWorld);
        float reach = cb.m_closestHitFraction * (length + skin) - skin;
        return std::clamp(reach, 0.0f, length);
    }
    // Whether the surface just past `point`, away from `centre`, faces up at least `walkable`: the
    // top of a step whose edge the rounded bottom rests on, not a steep face.
    bool WalkableBeyond(Vector3 point, Vector3 centre, float walkable) {
        Vector3 out{point.x - centre.x, 0, point.z - centre.z};
        if (out.sqrMagnitude() < 1e-10f) return false;
        Vector3 probe = point + out.normalized() * 0.02f;
        RayCallback cb(world, self, ToBt(probe + Vector3(0, 0.05f, 0)), ToBt(probe - Vector3(0, 0.05f, 0)));
        world.dynamics->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
        return cb.hasHit() && cb.m_hitNormalWorld.normalized().y() >= walkable;
    }
};

}  // namespace

CharacterController::CharacterController() {
    selfMoving = true;
    SetCenter({0, 1, 0});
}

void CharacterController::OnDisable() {
    grounded = false;
    fallSpeed = 0;
    lastVelocity = Vector3::zero();
    CapsuleCollider::OnDisable();
}

CollisionFlags CharacterController::Move(Vector3 motion) {
    flags = CollisionFlags::None;
    ColliderNode* self = node;
    if (!self || !home || !self->object || !isActiveAndEnabled()) return flags;
    auto* shape = dynamic_cast<const btConvexShape*>(self->shape.get());
    if (!shape) return flags;
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) motion = Vector3::zero();
    PhysicsWorld::Impl& world = *home->impl;
    // Queries must see what moved since the last step, this capsule included.
    world.SyncAll();

    Transform& t = transform();
    const Vector3 start = t.position();
    const Vector3 startCentre = FromBt(self->object->getWorldTransform().getOrigin());
    Vector3 p = startCentre;
    Sweeper sweep{world, *self, *shape, self->object->getWorldTransform().getRotation(), std::max(skinWidth, 0.001f)};
    const float walkable = std::cos(slopeLimit * Mathf::Deg2Rad);
    const bool wasGrounded = grounded;

    // Pushed out of anything it was put into (spawned in a wall, released beside a vehicle).
    for (int i = 0; i < kRecoverIterations; ++i) {
        self->object->setWorldTransform(btTransform(sweep.rotation, ToBt(p)));
        OverlapCallback overlap(world, *self);
        world.dynamics->contactTest(self->object.get(), overlap);
        if (overlap.deepest <= 1e-5f) break;
        p += FromBt(overlap.push) * 1.01f;
    }

    if (motion.magnitude() >= minMoveDistance) {
        const Vector3 up = Vector3::up();
        const Vector3 side{motion.x, 0, motion.z};
        const float rise = std::max(motion.y, 0.0f);
        const Vector3 from = p;
        // From the capsule's centre down to its lowest point.
        const float bottom = self->key.a.y * 0.5f + self->key.a.x;
        // One try at the move, climbing by `step` on the way; reports whether a climb ended on
        // something too steep to stand on (a rounded bottom resting on an edge).
        auto attempt = [&](float step, CollisionFlags& got) {
            got = CollisionFlags::None;
            p = from;
            // Up first: the rise asked for, then the step height.
            float climbed = 0;
            if (rise + step > 0) {
                float up1 = sweep.Travel(p, up * (rise + step), nullptr);
                if (up1 < rise + step - 1e-6f && up1 < rise + 1e-6f) got = got | CollisionFlags::Above;
                p += up * up1;
                climbed = std::max(up1 - rise, 0.0f);
            }
            // Sideways, sliding along what is in the way.
            Vector3 left = side;
            for (int i = 0; i < kSlideIterations && left.sqrMagnitude() > 1e-12f; ++i) {
                Vector3 n;
                float length = left.magnitude();
                float went = sweep.Travel(p, left, &n);
                p += left / length * went;
                if (went >= length - 1e-6f) break;
                got = got | CollisionFlags::Sides;
                // Only the part of the move into the obstacle stops; it never lifts us (the
                // rounded bottom meeting an edge would read as a slope): climbing is the step's work.
                n = Vector3(n.x, 0, n.z).normalized();
                if (n.sqrMagnitude() < 1e-8f) break;
                Vector3 rest = left / length * (length - went);
                left = rest - n * Vector3::Dot(rest, n);
            }
            // Down: back off the step, the fall asked for, and (when it stood on ground) as far
            // as the step height again to follow ground that drops away under it.
            float drop = climbed + std::max(-motion.y, 0.0f);
            float probe = drop + (wasGrounded && motion.y <= 0 ? std::max(stepOffset, 0.0f) : 0.0f);
            if (probe <= 0) return false;
            Vector3 n, at;
            float down = sweep.Travel(p, -up * probe, &n, &at);
            if (n.sqrMagnitude() == 0) {
                p -= up * drop;
                return false;
            }
            p -= up * down;
            // Ground to walk on, or the edge of a step no higher than the step height: the
            // rounded bottom rests on it.
            const bool edgeInReach =
                climbed > 0 && at.y <= from.y - bottom + step + sweep.skin && sweep.WalkableBeyond(at, p, walkable);
            if (n.y >= walkable || edgeInReach) {
                got = got | CollisionFlags::Below;
                return false;
            }
            return climbed > 0;
        };
        const float step = side.sqrMagnitude() > 0 ? std::max(stepOffset, 0.0f) : 0.0f;
        if (attempt(step, flags) && step > 0) attempt(0, flags);
    }

    t.SetPosition(start + (p - startCentre));
    world.SyncCollider(*self);
    grounded = flags & CollisionFlags::Below;
    float dt = Time::deltaTime();
    lastVelocity = dt > 0 ? (t.position() - start) / dt : Vector3::zero();
    return flags;
}

bool CharacterController::SimpleMove(Vector3 speed) {
    float dt = Time::deltaTime();
    if (!isActiveAndEnabled()) return false;
    float g = -Physics::gravity().y;
    fallSpeed = grounded ? g * dt : fallSpeed + g * dt;
    Move(Vector3(speed.x * dt, -fallSpeed * dt, speed.z * dt));
    if (grounded) fallSpeed = 0;
    return grounded;
}

}  // namespace engine
