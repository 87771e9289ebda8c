/*
 * Turns Bullet's contact points into the trigger and collision callbacks of components.
 * GatherContacts folds the manifolds into one entry per collider pair in nextTouching;
 * SendCallbacks then compares that with touching, swaps the two and delivers the differences, so
 * gathering has to come first. EndPairsOf takes a collider's pairs out of touching outside that
 * cycle, even from inside a callback. The pair lists stay sorted by key, which the binary searches
 * depend on.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace engine {
using detail::ColliderNode;

namespace {

// Bullet also keeps points whose surfaces are still slightly apart; a gap of up to this much
// counts as contact.
constexpr btScalar kTouching = 0.01f;
constexpr std::size_t kMaxPointsPerPair = 8;

// The smaller id goes into the high half, so both orders give one key: ids 7 and 3 as well as 3
// and 7 give (3 << 32) | 7.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}
// These two overloads let FindByKey search both the pair lists and the approach velocities.
std::uint64_t KeyOf(const PhysicsWorld::Impl::Pair& p) { return p.key; }
std::uint64_t KeyOf(const std::pair<std::uint64_t, Vector3>& p) { return p.first; }

// A collider without a body counts as standing still.
Vector3 VelocityOf(const ColliderNode& n) { return n.body ? n.body->preStepVelocity : Vector3::zero(); }

using Kind = PhysicsWorld::Impl::EventKind;
using Event = PhysicsWorld::Impl::Event;

// The components that hear about a collider's contacts: those on its object and, when its body
// sits on another object, those on the body's object too. Held by reference, since a callback may
// destroy any of them.
using ListenerList = boost::container::small_vector<Ref<Component>, 16>;
// The list is filled before any callback runs, since a callback may also add or remove components
// and so upset a loop over the object's own list.
void Listeners(Collider& c, ListenerList& out) {
    for (const auto& part : c.gameObject().components()) out.emplace_back(part.get());
    Rigidbody* rb = c.attachedRigidbody();
    // Without the second test, a body on the collider's own object would make its components hear
    // the event twice.
    if (rb && &rb->gameObject() != &c.gameObject())
        for (const auto& part : rb->gameObject().components()) out.emplace_back(part.get());
}

// Tells one side only; callers call again with the colliders exchanged. `collision` must be set
// for CollisionEnter and is not read for the trigger kinds.
void Deliver(World& world, Collider& self, Collider& other, Kind kind, const Collision* collision) {
    ListenerList listeners;
    Listeners(self, listeners);
    for (Ref<Component>& ref : listeners) {
        Component* c = ref.get();
        // Checked right before each call, because a component earlier in the list may have
        // destroyed or disabled this one.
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

// Pairs are stored as `a` sees them, so the view from `b` negates velocity and normals, swaps the
// colliders and takes its points from pointsOnA. If the stored velocity is (0, -5, 0), `b` is told
// (0, 5, 0). `lists` must be the set that `p` belongs to, as firstPoint is an index into it.
Collision MakeCollision(const PhysicsWorld::Impl::Pair& p, const PhysicsWorld::Impl::Contacts& lists, bool fromA) {
    Collision out;
    Collider* other = fromA ? p.b : p.a;
    out.collider = other;
    out.rigidbody = other->attachedRigidbody();
    out.gameObject = &other->gameObject();
    out.transform = out.rigidbody ? &out.rigidbody->transform() : &other->transform();
    out.relativeVelocity = fromA ? p.relativeVelocity : -p.relativeVelocity;
    const auto first = lists.points.begin() + p.firstPoint;
    out.contacts.assign(first, first + p.pointCount);
    if (!fromA)
        for (std::size_t i = 0; i < out.contacts.size(); ++i) {
            ContactPoint& cp = out.contacts[i];
            cp.point = lists.pointsOnA[p.firstPoint + i];
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
    return out;
}

template <class List>
auto FindByKey(List& list, std::uint64_t key) {
    // Needs a list in ascending key order. The pointer returned is good only until the list next
    // changes.
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const auto& entry, std::uint64_t k) { return KeyOf(entry) < k; });
    return it != list.end() && KeyOf(*it) == key ? &*it : nullptr;
}

}  // namespace

PhysicsWorld::Impl::Pair* PhysicsWorld::Impl::FindPair(std::uint64_t key) { return FindByKey(touching.pairs, key); }

// Collects the points of all manifolds, sorts them by pair, then folds each run of equal keys into
// one Pair. `seen` keeps pointers into Bullet's manifolds, so its entries are of use only until
// those change.
void PhysicsWorld::Impl::GatherContacts() {
    seen.clear();
    int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // The point's index tells which child of a compound shape was hit, so one manifold can
            // hold points of several collider pairs.
            ColliderNode* n0 = NodeOf(m->getBody0(), pt.m_index0);
            ColliderNode* n1 = NodeOf(m->getBody1(), pt.m_index1);
            if (!n0 || !n1 || n0 == n1) continue;
            // `a` is the collider with the smaller id; `swapped` remembers that Bullet had it as
            // body 1, which decides the points and the normal below.
            bool swapped = n0->id > n1->id;
            ColliderNode* a = swapped ? n1 : n0;
            ColliderNode* b = swapped ? n0 : n1;
            // The running number breaks ties in the sort, since std::sort does not keep equal
            // entries in order.
            seen.push_back({PairKey(a->id, b->id), static_cast<std::uint32_t>(seen.size()), &pt, a, b, swapped});
        }
    }
    // Grouped by pair, each pair's points in Bullet's order.
    std::sort(seen.begin(), seen.end(),
              [](const Seen& x, const Seen& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; });

    Contacts& out = nextTouching;
    out.pairs.clear();
    out.points.clear();
    out.pointsOnA.clear();
    nextApproach.clear();
    for (std::size_t i = 0; i < seen.size();) {
        const Seen& head = seen[i];
        Vector3 velocity;
        // The velocity is fixed when the pair's first point appears, even one too far apart to
        // count as touching, and is carried along while points remain. If a point shows up 0.015
        // apart at speed 5 and touches a step later, the contact still reports 5, whatever the
        // solver has done to the speed since.
        if (const auto* before = FindByKey(approach, head.key))
            velocity = before->second;
        else
            velocity = VelocityOf(*head.b) - VelocityOf(*head.a);
        // Runs come in key order, so this list is sorted without further work.
        nextApproach.emplace_back(head.key, velocity);
        Pair* p = nullptr;
        for (; i < seen.size() && seen[i].key == head.key; ++i) {
            const Seen& s = seen[i];
            const btManifoldPoint& pt = *s.point;
            if (pt.getDistance() > kTouching) continue;
            // Made at the first touching point, so a pair that is merely near gets no entry. `p`
            // stays valid because nothing else is added to out.pairs during this run.
            if (!p) {
                p = &out.pairs.emplace_back();
                p->key = s.key;
                p->a = s.a->collider;
                p->b = s.b->collider;
                p->trigger = s.a->trigger || s.b->trigger;
                p->firstPoint = static_cast<std::uint32_t>(out.points.size());
                p->relativeVelocity = velocity;
            }
            // For a trigger it is enough that the pair exists; no points are kept.
            if (p->trigger || p->pointCount >= kMaxPointsPerPair) continue;
            ContactPoint cp;
            // Each side is told the point on the surface it ran into: the other collider's.
            Vector3 on0 = FromBt(pt.getPositionWorldOnA()), on1 = FromBt(pt.getPositionWorldOnB());
            cp.point = s.swapped ? on0 : on1;
            // Pushed in step with out.points, so one index serves both lists.
            out.pointsOnA.push_back(s.swapped ? on1 : on0);
            // Bullet's normal points from body 1 toward body 0; a contact point's normal points
            // toward the collider it is reported to.
            Vector3 normal = FromBt(pt.m_normalWorldOnB);
            cp.normal = s.swapped ? -normal : normal;
            cp.thisCollider = s.a->collider;
            cp.otherCollider = s.b->collider;
            cp.separation = pt.getDistance();
            out.points.push_back(cp);
            ++p->pointCount;
        }
    }
    approach.swap(nextApproach);
}

// A trigger pair that is gone gives an exit, a new one an enter and a lasting one a stay; solid
// pairs give an enter only. Exits go out first, then enters, then stays.
void PhysicsWorld::Impl::SendCallbacks() {
    exits.clear();
    enters.clear();
    stays.clear();
    // Both lists are sorted by key, so each event list comes out in key order: ids grow in joining
    // order, which gives the same order on every run.
    for (const Pair& p : touching.pairs) {
        const Pair* now = FindByKey(nextTouching.pairs, p.key);
        if (p.trigger && (!now || !now->trigger)) exits.push_back({Kind::TriggerExit, p.key, p.a, p.b});
    }
    for (const Pair& p : nextTouching.pairs) {
        const Pair* before = FindByKey(touching.pairs, p.key);
        // A pair that changed between trigger and solid counts as new: going from trigger to solid
        // sends a trigger exit and then a collision enter.
        bool known = before && before->trigger == p.trigger;
        if (p.trigger)
            (known ? stays : enters).push_back({known ? Kind::TriggerStay : Kind::TriggerEnter, p.key, p.a, p.b});
        else if (!known)
            enters.push_back({Kind::CollisionEnter, p.key, p.a, p.b});
    }
    // Swapped before the first callback, so that FindPair, and EndPairsOf when a callback leads to
    // it, work on the current pairs.
    std::swap(touching, nextTouching);

    World& world = owner.world;
    for (auto* list : {&exits, &enters, &stays})
        for (Event& e : *list) {
            Collider* a = e.a.get();
            Collider* b = e.b.get();
            if (!a || !b) continue;
            if (e.kind != Kind::TriggerExit) {
                // An earlier callback may have ended this contact (and sent its exit already).
                const Pair* it = FindPair(e.key);
                if (!it || !a->node || !b->node) continue;
                if (e.kind == Kind::CollisionEnter) {
                    // Both views are built before the first delivery, because that callback may
                    // remove the pair `it` points to.
                    Collision fromA = MakeCollision(*it, touching, true);
                    Collision fromB = MakeCollision(*it, touching, false);
                    Deliver(world, *a, *b, e.kind, &fromA);
                    if (e.b) Deliver(world, *b, *a, e.kind, &fromB);
                    continue;
                }
            }
            Deliver(world, *a, *b, e.kind, nullptr);
            // Both are tested again, since the first delivery may have destroyed either.
            if (e.a && e.b) Deliver(world, *b, *a, e.kind, nullptr);
        }
}

// Removes first and delivers afterwards, so callbacks no longer find these pairs. The events go
// into a local list because SendCallbacks may be looping over the member lists at that moment.
// Solid pairs end without a callback, and erasing keeps the rest sorted.
void PhysicsWorld::Impl::EndPairsOf(Collider* c) {
    std::vector<Event> ended;
    std::erase_if(touching.pairs, [&](const Pair& p) {
        if (p.a != c && p.b != c) return false;
        if (p.trigger) ended.push_back({Kind::TriggerExit, p.key, p.a, p.b});
        return true;
    });
    for (Event& e : ended) {
        if (e.a && e.b) Deliver(owner.world, *e.a, *e.b, Kind::TriggerExit, nullptr);
        if (e.a && e.b) Deliver(owner.world, *e.b, *e.a, Kind::TriggerExit, nullptr);
    }
}

}  // namespace engine
