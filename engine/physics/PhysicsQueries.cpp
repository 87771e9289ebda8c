/*
 * Answers ray casts, sphere sweeps and overlap tests on a PhysicsWorld. A query refuses unusable
 * input, then searches the simulation's broadphase and, if the layer mask calls for it, the
 * separate quiet one, with the same collector gathering from both. Collectors drop unwanted
 * colliders in needsCollision, before the costly shape test. Rays are solved by the formulas here,
 * as are boxes against boxes; sweeps and the other overlaps go through Bullet's narrow phase.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace engine {
using detail::ColliderNode;

namespace {

// Rays longer than this are cut: Bullet needs a finite end point.
constexpr float kLongestRay = 100000.0f;

// Also false for NaN, which would otherwise slip through comparisons further on.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where the collider's shape sits in the physics world right now.
btTransform ShapeWorld(const ColliderNode& n) {
    // A collider has either its own collision object or a place as a child in its body's compound
    // shape; in the second case n.body must be set.
    if (n.object) return n.object->getWorldTransform();
    return n.body->body->getWorldTransform() * n.childLocal;
}

RaycastHit MakeHit(const ColliderNode& n, Vector3 point, Vector3 normal, float distance) {
    RaycastHit h;
    h.point = point;
    // Normals come from rotations and from Bullet, so they are brought back to unit length here.
    h.normal = normal.normalized();
    h.distance = distance;
    h.collider = n.collider;
    h.rigidbody = n.body ? n.body->rb : nullptr;
    h.transform = h.rigidbody ? &h.rigidbody->transform() : &n.collider->transform();
    return h;
}

// Exact ray tests in the shape's own frame: o the origin, d the unit direction. They return the
// distance to the entry point and its outward normal, or nothing (also when o is inside).
std::optional<std::pair<btScalar, btVector3>> RayBox(const btVector3& o, const btVector3& d, const Vector3& half) {
    // Cuts the ray with the three pairs of parallel faces and keeps the latest entry and the
    // earliest exit. For half extents 1, o = (-3, 0, 0) and d = (1, 0, 0), the x faces give 2 and
    // 4 and the other axes set no limit: distance 2, normal (-1, 0, 0).
    btScalar enter = 0, leave = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        btScalar h = half[i];
        // A ray parallel to these faces cannot be divided by d[i]: it either misses outright or is
        // not limited by this axis.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h || o[i] > h) return std::nullopt;
            continue;
        }
        btScalar t0 = (-h - o[i]) / d[i], t1 = (h - o[i]) / d[i];
        // A ray going up the axis enters by the low face, whose normal is -1; one going down
        // enters by the high face, so the swap makes it +1.
        btScalar s = -1;
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        // `enter` starts at 0, so an origin within all three pairs of faces leaves axis at -1,
        // which is how an inside start is told below. At an edge, where two entries are equal, the
        // earlier axis gives the normal.
        if (t0 > enter) {
            enter = t0;
            axis = i;
            sign = s;
        }
        leave = std::min(leave, t1);
        // The ray has left one pair of faces before entering another, or the box lies wholly
        // behind it.
        if (enter > leave) return std::nullopt;
    }
    if (axis < 0 || enter <= 0) return std::nullopt;  // inside, or behind
    btVector3 normal(0, 0, 0);
    normal[axis] = sign;
    return std::make_pair(enter, normal);
}

// The sphere sits at the origin and d has unit length, so the distance is the smaller root of t² +
// 2bt + c = 0. With o = (0, 0, -5), d = (0, 0, 1) and r = 1: b = -5, c = 24, disc = 1, and the hit
// is at 5 - 1 = 4.
std::optional<btScalar> RaySphere(const btVector3& o, const btVector3& d, btScalar r) {
    btScalar b = o.dot(d);
    btScalar c = o.length2() - r * r;
    // An origin exactly on the surface counts as inside too.
    if (c <= 0) return std::nullopt;  // inside
    btScalar disc = b * b - c;
    // With the origin outside, b > 0 means the ray is heading away from the sphere.
    if (disc < 0 || b > 0) return std::nullopt;
    return -b - std::sqrt(disc);
}

// A capsule is everything within r of a segment that runs from -half to half along `axis`. The
// side and the two end spheres are tested apart and the nearest hit is kept. A sphere hit that
// lies inside the side cylinder does no harm: a ray from outside has crossed the capsule's surface
// earlier, at a smaller distance.
std::optional<std::pair<btScalar, btVector3>> RayCapsule(const btVector3& o, const btVector3& d, int axis,
                                                         btScalar half, btScalar r) {
    btVector3 a(0, 0, 0), b(0, 0, 0);
    a[axis] = -half;
    b[axis] = half;
    {
        btVector3 q(0, 0, 0);
        // Clamping gives the point of the segment nearest to the origin of the ray.
        q[axis] = std::clamp(o[axis], -half, half);
        if ((o - q).length2() <= r * r) return std::nullopt;  // inside
    }
    std::optional<std::pair<btScalar, btVector3>> best;
    auto consider = [&](btScalar t, const btVector3& normal) {
        if (t > 0 && (!best || t < best->first)) best = std::make_pair(t, normal);
    };
    // The side: the infinite cylinder, kept where the hit lies between the caps.
    btVector3 op = o, dp = d;
    // Without the part along the axis, the cylinder becomes a circle in a plane. dp is then
    // shorter than a unit vector unless the ray is square to the axis, which is why qa stays in
    // the formula.
    op[axis] = 0;
    dp[axis] = 0;
    btScalar qa = dp.length2();
    // A ray along the axis can enter only through an end, so the spheres alone decide.
    if (qa > 1e-12f) {
        btScalar qb = op.dot(dp), qc = op.length2() - r * r;
        btScalar disc = qb * qb - qa * qc;
        if (disc >= 0) {
            // With the axis along y, half = 1, r = 0.5, o = (-3, 0, 0) and d = (1, 0, 0): qa = 1,
            // qb = -3, qc = 8.75, disc = 0.25, so t = 3 - 0.5 = 2.5.
            btScalar t = (-qb - std::sqrt(disc)) / qa;
            btVector3 p = o + d * t;
            if (p[axis] >= -half && p[axis] <= half) {
                btVector3 n = p;
                n[axis] = 0;
                consider(t, n.normalized());
            }
        }
    }
    // RaySphere expects the sphere at the origin, so the ray is shifted instead; distances do not
    // change.
    for (const btVector3& centre : {a, b})
        if (auto t = RaySphere(o - centre, d, r)) consider(*t, (o + d * *t - centre).normalized());
    return best;
}

// Tests shapes while the broadphase is being walked. Bullet declares needsCollision const, so the
// results it stores have to be mutable.
struct RayCollector final : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& world;
    int mask;
    QueryTriggerInteraction triggers;
    btVector3 from, dir;
    float length;
    bool all;
    mutable std::vector<RaycastHit> hits;       // every hit, when all
    mutable std::optional<RaycastHit> nearest;  // else the nearest

    const ColliderFilter* wanted = nullptr;  // nearest hit only: what it refuses is passed through

    RayCollector(const PhysicsWorld::Impl& w, int m, QueryTriggerInteraction t, btVector3 f, btVector3 d, float l,
                 bool a)
        : world(w), mask(m), triggers(t), from(f), dir(d), length(l), all(a) {}

    // Beyond this no hit can count: the nearest so far (a hit at the same distance found later
    // loses to it).
    btScalar reach(btScalar walkLength) const { return all || !nearest ? walkLength : nearest->distance; }

    // Bullet's broad phase finds the candidates; the shapes are tested here, exactly and faster
    // than its general convex cast, so Bullet's own narrow phase is never asked.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject) {
            Test(*static_cast<ColliderNode*>(o->getUserPointer()));
        } else if (o->getUserIndex() == detail::kBodyObject) {
            // A body's object stands for several colliders; each is tested by itself and can give
            // its own hit.
            for (ColliderNode* n : static_cast<detail::BodyNode*>(o->getUserPointer())->solids) Test(*n);
        }
        return false;
    }

    // The tests run from cheap to dear: layer and trigger rules, the shape, the distance and last
    // the caller's filter. When looking for the nearest hit, the filter is thus asked only about
    // colliders that would become it, and one it refuses leaves `nearest` alone, so what lies
    // behind can still be found.
    void Test(const ColliderNode& n) const {
        if (!world.Accepts(n, mask, triggers)) return;
        btTransform w = ShapeWorld(n);
        // The ray is moved into the shape's frame. The transform only rotates and shifts, so t is
        // the same distance in both frames, and the transpose of the rotation is its inverse.
        btVector3 o = w.invXform(from);
        btVector3 d = w.getBasis().transpose() * dir;
        btScalar t = 0;
        btVector3 normal;
        switch (n.key.kind) {
            case Collider::Kind::Box: {
                auto r = RayBox(o, d, n.key.a);
                if (!r) return;
                std::tie(t, normal) = *r;
                break;
            }
            case Collider::Kind::Sphere: {
                auto r = RaySphere(o, d, n.key.a.x);
                if (!r) return;
                t = *r;
                normal = (o + d * t).normalized();
                break;
            }
            case Collider::Kind::Capsule: {
                // For a capsule, key.a holds the radius in x, the distance between the centres of
                // the end spheres in y and the axis number in z.
                auto r = RayCapsule(o, d, static_cast<int>(n.key.a.z), n.key.a.y * 0.5f, n.key.a.x);
                if (!r) return;
                std::tie(t, normal) = *r;
                break;
            }
        }
        if (t > length) return;
        // An equal distance loses, so the first one found stays.
        if (!all && nearest && t >= nearest->distance) return;
        if (wanted && !(*wanted)(*n.collider)) return;
        // The point is taken on the world ray, while the normal is turned back from the shape's
        // frame.
        RaycastHit hit = MakeHit(n, FromBt(from + dir * t), FromBt(w.getBasis() * normal), t);
        if (all)
            hits.push_back(hit);
        else
            nearest = hit;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return m_closestHitFraction; }
};

// Keeps the nearest hit of a sweep. m_closestHitFraction is the part of the way covered so far,
// from 0 to 1; the same collector serves both broadphases, so the second search can only improve
// on the first.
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
        // A body is let through whole, since which of its colliders is hit is known only in
        // addSingleResult, where the rules are applied to that one.
        return o->getUserIndex() == detail::kBodyObject;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For a compound this index names the child shape that was hit; -1 stands for none.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderNode* n = PhysicsWorld::Impl::NodeOf(r.m_hitCollisionObject, child);
        // Colliders the sphere already overlaps at the start are passed through.
        if (!n || !world.Accepts(*n, mask, triggers) || r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
        // Returning the old fraction leaves the search as it was; on a tie the earlier hit stays.
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        // The distance is how far the centre of the sphere travels, not how far away the touched
        // point is: a fraction of 0.25 on a length of 40 gives 10.
        best = MakeHit(*n, FromBt(r.m_hitPointLocal), FromBt(normal), r.m_hitFraction * length);
        return r.m_hitFraction;
    }
};

// Whether two oriented boxes overlap, by the separating axis test: what the exact test finds for
// two boxes, short of the rounding of their edges by the collision margin, at a fraction of its cost.
bool BoxesOverlap(const btTransform& ta, const btVector3& a, const btTransform& tb, const btVector3& b) {
    // Looks for an axis on which the projections of the two boxes leave a gap; one is enough to
    // prove them apart. There are 15 candidates: three axes of each box and the nine cross
    // products between them. Boxes that just touch count as overlapping.
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3& rb = tb.getBasis();
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // r[i][j] is the cosine between axis i of the first box and axis j of the second, so
            // the sums below can work in the first box's frame.
            r[i][j] = ra.getColumn(i).dot(rb.getColumn(j));
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;  // parallel edges give a null cross product
        }
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    const float t[3] = {d.dot(ra.getColumn(0)), d.dot(ra.getColumn(1)), d.dot(ra.getColumn(2))};
    // Axes of the first box. Two aligned boxes with half extents 1 and centres 2.5 apart along x
    // are separate, because 2.5 is more than 1 + 1, the small allowance aside.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > a[i] + b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2]) return false;
    // Axes of the second box, with the offset between the centres projected onto them through r.
    for (int j = 0; j < 3; ++j)
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
            a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j] + b[j])
            return false;
    // Cross products of an axis from each box. Such an axis is square to both of its parents, so
    // the extents along i and j drop out and two terms per box remain.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra2 = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            const float rb2 = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra2 + rb2) return false;
        }
    }
    return true;
}

// Appends to the caller's list and does not clear it. `query` is kept to tell the probe from the
// collider that it touches.
struct OverlapCollector final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& world;
    const btCollisionObject& query;
    int mask;
    QueryTriggerInteraction triggers;
    const ColliderFilter* wanted;
    std::vector<Collider*>& found;

    OverlapCollector(const PhysicsWorld::Impl& w, const btCollisionObject& q, int m, QueryTriggerInteraction t,
                     const ColliderFilter* f, std::vector<Collider*>& out)
        : world(w), query(q), mask(m), triggers(t), wanted(f), found(out) {}

    // The caller's filter is asked last, and may be asked about one collider several times in a
    // query, so its answer must not change meanwhile.
    bool Takes(const ColliderNode& n) const {
        return world.Accepts(n, mask, triggers) && (!wanted || (*wanted)(*n.collider));
    }

    // Runs on what the broadphase found, before the exact shape test: what would be dropped
    // afterwards is not tested at all.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject) {
            ColliderNode& n = *static_cast<ColliderNode*>(o->getUserPointer());
            if (!world.Accepts(n, mask, triggers)) return false;
            // Box against box (a probe against a wall or a crate): answered here, and the caller's
            // filter asked only about boxes that overlap.
            if (query.getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                const auto* mine = static_cast<const btBoxShape*>(query.getCollisionShape());
                const auto* theirs = static_cast<const btBoxShape*>(o->getCollisionShape());
                if (BoxesOverlap(query.getWorldTransform(), mine->getHalfExtentsWithMargin(), o->getWorldTransform(),
                                 theirs->getHalfExtentsWithMargin()) &&
                    (!wanted || (*wanted)(*n.collider)) &&
                    std::find(found.begin(), found.end(), n.collider) == found.end())
                    found.push_back(n.collider);
                // Settled either way, so Bullet must not test this pair as well.
                return false;
            }
            return !wanted || (*wanted)(*n.collider);
        }
        if (o->getUserIndex() != detail::kBodyObject) return false;
        const auto& body = *static_cast<const detail::BodyNode*>(o->getUserPointer());
        // One wanted collider is enough to let the body through; addSingleResult then judges the
        // child that was really touched.
        return std::any_of(body.solids.begin(), body.solids.end(), [&](const ColliderNode* n) { return Takes(*n); });
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports points that are near but still apart; those are no overlap.
        if (cp.getDistance() > 0) return 0;
        // Bullet may hand over the probe as either of the two objects.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == &query ? w1 : w0;
        // For a compound the wrapper carries the child shape, which names the collider.
        ColliderNode* n = PhysicsWorld::Impl::NodeOfShape(other->getCollisionShape());
        if (!n || !Takes(*n)) return 0;
        // A collider can report several contact points but is listed once.
        if (std::find(found.begin(), found.end(), n->collider) == found.end()) found.push_back(n->collider);
        return 0;
    }
};

// A ray through both trees of a broadphase. Every hit: leaf by leaf in the order Bullet's own ray
// test takes (its first set, then its second, the second child of a node first), so RaycastAll
// lists equally near hits as before. The nearest hit: nearer boxes first, and never into a box
// that starts beyond the nearest hit found so far, which cannot hold a nearer one.
void WalkRay(const btDbvtBroadphase& broadphase, const btBroadphaseRayCallback& aim, const btVector3& from,
             const RayCollector& rays) {
    struct Entry {
        const btDbvtNode* node;
        btScalar enter;
    };
    boost::container::small_vector<Entry, 128> stack;
    auto enterOf = [&](const btDbvtNode* node, btScalar& enter) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        // The direction is a unit vector, so `enter` is a distance along the ray and can be
        // compared with hit distances. Boxes starting beyond the current reach fail here already.
        return btRayAabb2(from, aim.m_rayDirectionInverse, aim.m_signs, bounds, enter, 0, rays.reach(aim.m_lambda_max));
    };
    for (const btDbvt& tree : broadphase.m_sets) {
        btScalar enter = 0;
        if (!tree.m_root || !enterOf(tree.m_root, enter)) continue;
        stack.push_back({tree.m_root, enter});
        while (!stack.empty()) {
            const Entry e = stack.back();
            stack.pop_back();
            if (!rays.all && e.enter >= rays.reach(aim.m_lambda_max)) continue;  // a nearer hit came since
            if (e.node->isleaf()) {
                rays.needsCollision(static_cast<btBroadphaseProxy*>(e.node->data));  // tests the shape itself
                continue;
            }
            Entry kids[2] = {{e.node->childs[0], 0}, {e.node->childs[1], 0}};
            const bool in0 = enterOf(kids[0].node, kids[0].enter);
            const bool in1 = enterOf(kids[1].node, kids[1].enter);
            // With entries at 2 and 7 the child at 2 has to be pushed last. The swap happens only
            // when both children are hit, so in0 and in1 still fit their entries afterwards.
            if (!rays.all && in0 && in1 && kids[0].enter < kids[1].enter) std::swap(kids[0], kids[1]);
            // The one pushed last is taken first.
            if (in0) stack.push_back(kids[0]);
            if (in1) stack.push_back(kids[1]);
        }
    }
}

// The quiet set's candidates along a ray (or a sweep, with the swept shape's bounds) go to the same
// callbacks as the simulation's, set up the way Bullet sets up its own ray callbacks.
void AimAlong(btBroadphaseRayCallback& cb, const btVector3& from, const btVector3& to) {
    const btVector3 way = to - from;
    // A way of no length would give a division by zero when normalised.
    const btVector3 dir = way.fuzzyZero() ? btVector3(0, 0, 0) : way.normalized();
    for (int i = 0; i < 3; ++i) {
        // A large finite number replaces 1 / 0. For dir = (0, 0, -1) the signs are 0, 0, 1, which
        // tell the box test which bound the ray meets first on each axis.
        cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
    }
    // The projection of the way on its own direction is its length, so the walk is limited in
    // world units.
    cb.m_lambda_max = dir.dot(way);
}

// Only carries the prepared ray values to WalkRay; process is there because Bullet requires it.
struct Aim final : btBroadphaseRayCallback {
    Aim(const btVector3& from, const btVector3& to) { AimAlong(*this, from, to); }
    bool process(const btBroadphaseProxy*) override { return true; }
};

// Every collider along the ray into the collector, the simulation's first, then the quiet set's.
void CastRay(const PhysicsWorld::Impl& impl, const btVector3& from, const btVector3& to, int layerMask,
             const RayCollector& rays) {
    const Aim aim(from, to);
    // The nearest hit from this walk shortens the next one, and at equal distance the simulation's
    // collider wins.
    WalkRay(impl.broadphase, aim, from, rays);
    if (impl.QuietWanted(layerMask)) WalkRay(impl.quiet, aim, from, rays);
}

// Runs Bullet's exact sweep on each candidate of the quiet broadphase and reports to the collector
// that the simulation's sweep has already used, so a hit has to beat the one found there.
struct QuietSweep final : btBroadphaseRayCallback {
    QuietSweep(const btConvexShape& s, const btTransform& f, const btTransform& t, SweepCollector& c)
        : shape(s), from(f), to(t), sweeps(c) {
        AimAlong(*this, from.getOrigin(), to.getOrigin());
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (sweeps.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The cast is needed for Bullet's signature; needsCollision does not change the proxy.
        if (sweeps.needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
            btCollisionWorld::objectQuerySingle(&shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(),
                                                sweeps, 0);
        return true;
    }
    const btConvexShape& shape;
    btTransform from, to;
    SweepCollector& sweeps;
};

// Tests the probe against one quiet candidate at a time. Two boxes do not get as far as
// contactPairTest, as needsCollision has already recorded them and returned false.
struct QuietOverlap final : btBroadphaseAabbCallback {
    QuietOverlap(btCollisionWorld& w, btCollisionObject& q, OverlapCollector& c) : world(w), query(q), overlaps(c) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (overlaps.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) world.contactPairTest(&query, o, overlaps);
        return true;
    }
    btCollisionWorld& world;
    btCollisionObject& query;
    OverlapCollector& overlaps;
};

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers, const ColliderFilter* wanted) {
    Vector3 dir = direction.normalized();
    // Written as !(maxDistance > 0) so that NaN is refused along with zero and negative values. An
    // infinite distance passes and is cut to kLongestRay below.
    if (!Finite(origin) || !Finite(dir) || dir == Vector3::zero() || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector cb(*impl, layerMask, triggers, from, ToBt(dir), length, false);
    cb.wanted = wanted;
    CastRay(*impl, from, to, layerMask, cb);
    if (!cb.nearest) return false;
    // On a miss the caller's `hit` is left as it was.
    hit = *cb.nearest;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    if (!Finite(origin) || !Finite(dir) || dir == Vector3::zero() || !(maxDistance > 0)) return {};
    float length = std::min(maxDistance, kLongestRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCollector cb(*impl, layerMask, triggers, from, ToBt(dir), length, true);
    CastRay(*impl, from, to, layerMask, cb);
    // Stable, so hits at equal distance keep the order in which the broadphases gave them.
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
    if (impl->QuietWanted(layerMask)) {
        btVector3 lo, hi;
        // Bounds are taken at the origin because rayTest adds them around the moving point: radius
        // 0.5 gives -0.5 to 0.5 on each axis.
        sphere.getAabb(btTransform::getIdentity(), lo, hi);
        QuietSweep quiet(sphere, from, to, cb);
        impl->quiet.rayTest(from.getOrigin(), to.getOrigin(), quiet, lo, hi);
    }
    if (!cb.best) return false;
    hit = *cb.best;
    return true;
}

namespace {
void Overlap(PhysicsWorld::Impl& impl, btCollisionShape& shape, const btTransform& where, int layerMask,
             QueryTriggerInteraction triggers, const ColliderFilter* wanted, std::vector<Collider*>& found) {
    // The probe lives on the stack and is not added to the world, so the simulation does not see
    // it.
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(where);
    OverlapCollector cb(impl, query, layerMask, triggers, wanted, found);
    impl.dynamics->contactTest(&query, cb);
    if (impl.QuietWanted(layerMask)) {
        btVector3 lo, hi;
        // Here the bounds are those of the shape in its place in the world, as aabbTest does not
        // move them.
        shape.getAabb(where, lo, hi);
        QuietOverlap quiet(*impl.dynamics, query, cb);
        impl.quiet.aabbTest(lo, hi, quiet);
    }
}
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    OverlapSphere(center, radius, layerMask, triggers, nullptr, found);
    return found;
}

void PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers,
                                 const ColliderFilter* wanted, std::vector<Collider*>& found) {
    // Cleared before the input is checked, so refused input gives an empty list and not the
    // previous result.
    found.clear();
    // An infinite radius passes the > 0 test, hence the separate check.
    if (!Finite(center) || !(radius > 0) || !std::isfinite(radius)) return;
    btSphereShape sphere(radius);
    Overlap(*impl, sphere, ToBt(center, Quaternion::identity()), layerMask, triggers, wanted, found);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                                int layerMask, QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    OverlapBox(center, halfExtents, orientation, layerMask, triggers, nullptr, found);
    return found;
}

void PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                              QueryTriggerInteraction triggers, const ColliderFilter* wanted,
                              std::vector<Collider*>& found) {
    found.clear();
    // Negative half extents count as their size, so a mirrored box works the same.
    Vector3 half{std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    if (!Finite(center) || !Finite(half)) return;
    // Keeps a flat box from losing its volume: (2, 0, 1) becomes (2, 0.0001, 1).
    half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
    btBoxShape box(ToBt(half));
    Overlap(*impl, box, ToBt(center, orientation.normalized()), layerMask, triggers, wanted, found);
}

}  // namespace engine
