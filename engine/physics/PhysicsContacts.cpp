/*
 * Turns the contact points Bullet holds after a step into trigger and collision callbacks on
 * components. GatherContacts reduces the manifolds to one Pair per two colliders, and
 * SendCallbacks compares that table with the one kept from the step before to decide what began,
 * went on or ended. The new table replaces the old one before the first callback runs, because a
 * callback may remove a collider and so reach EndPairsOf, which edits the same table. The collider
 * with the lower id is side a, which gives keys, normals and velocities one fixed viewpoint.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <algorithm>

namespace engine {
using detail::ColliderNode;

namespace {

// Bullet also keeps points whose surfaces are still slightly apart. A gap up to this size counts
// as contact; a wider one just records the approach velocity.
constexpr btScalar kTouching = 0.01f;
constexpr std::size_t kMaxPointsPerPair = 8;

// The lower id goes into the high half, so argument order does not matter: ids 7 and 3 give the
// same key as 3 and 7, with 3 in the upper 32 bits and 7 in the lower.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Uses the speed from before the solver ran, since after the step the impact has already changed
// it. A collider without a body counts as at rest.
Vector3 VelocityOf(const ColliderNode& n) { return n.body ? n.body->preStepVelocity : Vector3::zero(); }

enum class Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

// The components that hear about a collider's contacts: those on its object and, when its body
// sits on another object, those on the body's object too.
std::vector<Ref<Component>> Listeners(Collider& c) {
    std::vector<Ref<Component>> out;
    for (const auto& part : c.gameObject().components()) out.emplace_back(part.get());
    Rigidbody* rb = c.attachedRigidbody();
    if (rb && &rb->gameObject() != &c.gameObject())
        for (const auto& part : rb->gameObject().components()) out.emplace_back(part.get());
    return out;
}

// The listener list is taken before the first call and holds refs, so a component that an earlier
// callback destroyed or disabled is noticed here and skipped.
void Deliver(World& world, Collider& self, Collider& other, Kind kind, const Collision* collision) {
    for (Ref<Component>& ref : Listeners(self)) {
        Component* c = ref.get();
        if (!c || c->isDestroying() || !c->isActiveAndEnabled()) continue;
        switch (kind) {
            case Kind::TriggerEnter:
                world.Guard(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
                break;
            case Kind::TriggerStay:
                world.Guard(c, "OnTriggerStay", [&] { c->OnTriggerStay(other); });
                break;
            case Kind::TriggerExit:
                world.Guard(c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
                break;
            case Kind::CollisionEnter:
                world.Guard(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(*collision); });
                break;
        }
    }
}

// A Pair is recorded from a's side. For b the velocity and normals are negated, the points are
// replaced by those on a's surface, and the two colliders of each contact trade places.
Collision MakeCollision(const PhysicsWorld::Impl::Pair& p, bool fromA) {
    Collision out;
    Collider* other = fromA ? p.b : p.a;
    out.collider = other;
    out.rigidbody = other->attachedRigidbody();
    out.gameObject = &other->gameObject();
    out.transform = out.rigidbody ? &out.rigidbody->transform() : &other->transform();
    out.relativeVelocity = fromA ? p.relativeVelocity : -p.relativeVelocity;
    out.contacts = p.points;
    if (!fromA)
        for (std::size_t i = 0; i < out.contacts.size(); ++i) {
            ContactPoint& cp = out.contacts[i];
            cp.point = p.pointsOnA[i];
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
    return out;
}

struct Event {
    Kind kind;
    std::uint64_t key;
    Ref<Collider> a, b;
};

}  // namespace

void PhysicsWorld::Impl::GatherContacts(std::unordered_map<std::uint64_t, Pair>& out) {
    std::unordered_map<std::uint64_t, Vector3> near;
    int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderNode* n0 = NodeOf(m->getBody0(), pt.m_index0);
            ColliderNode* n1 = NodeOf(m->getBody1(), pt.m_index1);
            if (!n0 || !n1 || n0 == n1) continue;
            bool swapped = n0->id > n1->id;
            ColliderNode* a = swapped ? n1 : n0;
            ColliderNode* b = swapped ? n0 : n1;
            std::uint64_t key = PairKey(a->id, b->id);
            // Recorded before the distance test, so the velocity is that of the step in which the
            // pair first came near. It is carried over from approach while the pair stays near,
            // because Bullet may slow the bodies before the gap closes to kTouching.
            auto [seen, first] = near.try_emplace(key);
            if (first) {
                auto before = approach.find(key);
                seen->second = before != approach.end() ? before->second : VelocityOf(*b) - VelocityOf(*a);
            }
            if (pt.getDistance() > kTouching) continue;
            auto [it, fresh] = out.try_emplace(key);
            Pair& p = it->second;
            if (fresh) {
                p.a = a->collider;
                p.b = b->collider;
                p.trigger = a->trigger || b->trigger;
                p.relativeVelocity = seen->second;
            }
            // A trigger pair needs no points, but its entry must exist for enter, stay and exit to
            // be worked out.
            if (p.trigger || p.points.size() >= kMaxPointsPerPair) continue;
            ContactPoint cp;
            // Each side is told the point on the surface it ran into: the other collider's.
            Vector3 on0 = FromBt(pt.getPositionWorldOnA()), on1 = FromBt(pt.getPositionWorldOnB());
            cp.point = swapped ? on0 : on1;
            p.pointsOnA.push_back(swapped ? on1 : on0);
            // Bullet's normal points from body 1 toward body 0; a contact point's normal points
            // toward the collider it is reported to.
            Vector3 normal = FromBt(pt.m_normalWorldOnB);
            cp.normal = swapped ? -normal : normal;
            cp.thisCollider = a->collider;
            cp.otherCollider = b->collider;
            cp.separation = pt.getDistance();
            p.points.push_back(cp);
        }
    }
    // Replacing the table drops pairs that had no points this step, so their next approach is
    // measured anew.
    approach = std::move(near);
}

void PhysicsWorld::Impl::SendCallbacks(std::unordered_map<std::uint64_t, Pair>& next) {
    std::vector<Event> exits, enters, stays;
    for (auto& [key, p] : pairs) {
        auto it = next.find(key);
        // A pair that was a trigger and is now solid ends here too; the loop below then reports it
        // as a new collision.
        if (p.trigger && (it == next.end() || !it->second.trigger)) exits.push_back({Kind::TriggerExit, key, p.a, p.b});
    }
    for (auto& [key, p] : next) {
        auto it = pairs.find(key);
        bool known = it != pairs.end() && it->second.trigger == p.trigger;
        if (p.trigger)
            (known ? stays : enters).push_back({known ? Kind::TriggerStay : Kind::TriggerEnter, key, p.a, p.b});
        else if (!known)
            enters.push_back({Kind::CollisionEnter, key, p.a, p.b});
    }
    pairs = std::move(next);
    next.clear();

    // Ids grow in joining order, so sorting by key gives the same order on every run.
    auto byKey = [](const Event& x, const Event& y) { return x.key < y.key; };
    std::sort(exits.begin(), exits.end(), byKey);
    std::sort(enters.begin(), enters.end(), byKey);
    std::sort(stays.begin(), stays.end(), byKey);

    World& world = owner.world;
    for (auto* list : {&exits, &enters, &stays})
        for (Event& e : *list) {
            Collider* a = e.a.get();
            Collider* b = e.b.get();
            if (!a || !b) continue;
            // Exits skip this check, because they belong to pairs that have left the table or
            // stopped being triggers.
            if (e.kind != Kind::TriggerExit) {
                // An earlier callback may have ended this contact (and sent its exit already).
                auto it = pairs.find(e.key);
                if (it == pairs.end() || !a->node || !b->node) continue;
                if (e.kind == Kind::CollisionEnter) {
                    // A copy, because a callback that removes a collider erases the table entry.
                    // Both views are built before the first delivery for the same reason.
                    Pair copy = it->second;
                    Collision fromA = MakeCollision(copy, true);
                    Collision fromB = MakeCollision(copy, false);
                    Deliver(world, *a, *b, e.kind, &fromA);
                    if (e.b) Deliver(world, *b, *a, e.kind, &fromB);
                    continue;
                }
            }
            Deliver(world, *a, *b, e.kind, nullptr);
            if (e.a && e.b) Deliver(world, *b, *a, e.kind, nullptr);
        }
}

// Erases the pairs of c before the first callback runs, so a nested removal cannot send the same
// exit twice. Solid pairs go without a callback.
void PhysicsWorld::Impl::EndPairsOf(Collider* c) {
    std::vector<Event> exits;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.a == c || it->second.b == c) {
            if (it->second.trigger) exits.push_back({Kind::TriggerExit, it->first, it->second.a, it->second.b});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(exits.begin(), exits.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
    for (Event& e : exits) {
        if (e.a && e.b) Deliver(owner.world, *e.a, *e.b, Kind::TriggerExit, nullptr);
        // Tested again, since the first delivery may have destroyed either collider.
        if (e.a && e.b) Deliver(owner.world, *e.b, *e.a, Kind::TriggerExit, nullptr);
    }
}

}  // namespace engine
