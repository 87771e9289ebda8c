/*
 * Mirrors the scene's colliders and rigid bodies in a Bullet world and writes the simulated poses
 * back. A solid collider under a body becomes a child of that body's compound shape; triggers,
 * self-moving colliders and those without a body get collision objects of their own, kept in the
 * simulated world or, on quiet layers, in a separate tree. Nodes remember the pose, scale, parent
 * and layer last seen, so a sync acts on differences. Each fixed step syncs from the scene, sets
 * velocities, steps Bullet, writes poses back, updates carried triggers, then gathers contacts.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {
using detail::BodyNode;
using detail::ColliderNode;
using detail::ShapeKey;

namespace {

// Tolerant comparison, for transforms that went through an inverse and a product: origins less
// than 1e-5 units apart count as equal. The absolute value of the dot product is taken because q
// and -q are the same rotation.
bool Near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// No tolerance here: the remembered values are read back from the same transform, so an untouched
// one compares equal and even a tiny move by the game is noticed.
bool SameExact(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameExact(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

Vector3 AbsScale(Vector3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// A null node or a collider without a material falls back to one shared default-constructed
// material, so callers can use the result unchecked.
const PhysicMaterial& MaterialOf(const ColliderNode* n) {
    static const PhysicMaterial fallback;
    return n && n->collider->material ? *n->collider->material : fallback;
}

// Friction and bounciness per collider pair, averaged as the game's tuning expects; compound
// children keep their own materials because Bullet hands us the child shapes here.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
    const PhysicMaterial& m0 = MaterialOf(PhysicsWorld::Impl::NodeOfShape(w0->getCollisionShape()));
    const PhysicMaterial& m1 = MaterialOf(PhysicsWorld::Impl::NodeOfShape(w1->getCollisionShape()));
    // Materials with friction 0.6 and 0.2 give 0.4. Negative averages are raised to 0, and
    // bounciness is also capped at 1 so that a contact returns no more speed than came in.
    cp.m_combinedFriction = std::max(0.0f, (m0.dynamicFriction + m1.dynamicFriction) * 0.5f);
    cp.m_combinedRestitution = std::clamp((m0.bounciness + m1.bounciness) * 0.5f, 0.0f, 1.0f);
    return true;
}

// Layers of compound children are checked pair by pair, since one body may mix layers.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    ColliderNode* a = PhysicsWorld::Impl::NodeOfShape(s0);
    ColliderNode* b = PhysicsWorld::Impl::NodeOfShape(s1);
    // Shapes without a node have no layer to test, so the pair goes through.
    if (!a || !b) return true;
    return a->world->Collides(*a, *b);
}

struct Dispatcher final : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* c, const PhysicsWorld::Impl& w) : btCollisionDispatcher(c), world(w) {}
    // Called for every overlapping pair on every step (and by continuous collision), so layer
    // changes count at once; bodies never sleep, so the base class's activity test is not needed.
    bool needsCollision(const btCollisionObject* o0, const btCollisionObject* o1) override {
        return world.ObjectsMeet(o0, o1);
    }
    const PhysicsWorld::Impl& world;
};

struct PairFilter final : btOverlapFilterCallback {
    // Decided once per pair as it appears; objects whose nature changes get a fresh proxy.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // The proxy's client object is the btCollisionObject, whose user index tells which node
        // type its user pointer holds; the index has to be tested before the cast.
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        BodyNode* b0 = nullptr;
        BodyNode* b1 = nullptr;
        bool solid0 = true, solid1 = true;
        bool mover0 = false, mover1 = false;
        auto read = [](btCollisionObject* o, BodyNode*& b, bool& solid, bool& mover) {
            if (o->getUserIndex() == detail::kBodyObject) {
                b = static_cast<BodyNode*>(o->getUserPointer());
                // A body without solids has nothing to collide with, so it gets no pairs.
                // RefreshBody asks for a fresh proxy after each change to the solids, which lets
                // this be decided again.
                return !b->solids.empty();
            }
            if (o->getUserIndex() == detail::kColliderObject) {
                auto* n = static_cast<ColliderNode*>(o->getUserPointer());
                b = n->body;
                solid = !n->trigger;
                mover = n->mover;
                return true;
            }
            return false;
        };
        if (!read(o0, b0, solid0, mover0) || !read(o1, b1, solid1, mover1)) return false;
        if (b0 && b0 == b1) return false;                    // parts of one body never meet
        if (!b0 && !b1 && !mover0 && !mover1) return false;  // static against static
        // Below, a character's capsule meets triggers and dynamic bodies; static and kinematic
        // solids stop it through its own sweeps.
        bool dynamic0 = b0 && !b0->kinematic && o0->getUserIndex() == detail::kBodyObject;
        // A trigger riding on a dynamic body is not dynamic itself, hence the test for a body
        // object. With the next line, a kinematic body gets no pair with a static wall, but does
        // with a dynamic crate or with a static trigger.
        bool dynamic1 = b1 && !b1->kinematic && o1->getUserIndex() == detail::kBodyObject;
        if (solid0 && solid1 && !dynamic0 && !dynamic1) return false;
        return true;
    }
};

}  // namespace

// The dispatcher keeps a reference to this Impl and asks it about layers. The callbacks set at the
// end are Bullet globals shared by the whole process; they find their world through the nodes in
// the shapes' user pointers.
PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    dispatcher = std::make_unique<Dispatcher>(&configuration, *this);
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &configuration);
    // Gravity and drag are applied by hand so that drag follows v / (1 + drag · dt).
    dynamics->setGravity(btVector3(0, 0, 0));
    // Bullet then refreshes the bounds of active objects only. Static colliders are attached as
    // sleeping and cost nothing per step, but whoever moves one has to update its bounds by hand,
    // as UpdateBounds does.
    dynamics->setForceUpdateAllAabbs(false);
    quiet.m_deferedcollide = true;  // its pairs are never wanted: moving a member only updates the tree
    filter = std::make_unique<PairFilter>();
    dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
    gContactAddedCallback = &ContactAdded;
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

// Clearing node on each component makes a later RemoveCollider or RemoveBody return at once
// instead of touching a freed node. Solids inside a body have no object to take out; they go with
// the body in the second loop.
PhysicsWorld::Impl::~Impl() {
    for (auto& n : colliders) {
        if (n->object) Leave(*n);
        n->collider->node = nullptr;
        n->collider->home = nullptr;
    }
    for (auto& b : bodies) {
        dynamics->removeRigidBody(b->body.get());
        b->rb->node = nullptr;
        b->rb->home = nullptr;
    }
    // The filter is unhooked and the dynamics world destroyed here, while the dispatcher,
    // broadphase and solver it points to still exist.
    dynamics->getPairCache()->setOverlapFilterCallback(nullptr);
    dynamics.reset();
}

PhysicsWorld::PhysicsWorld(World& w) : world(w), impl(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

std::size_t PhysicsWorld::bodyCount() const { return impl->bodies.size(); }
std::size_t PhysicsWorld::colliderCount() const { return impl->colliders.size(); }

ColliderNode* PhysicsWorld::Impl::NodeOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<ColliderNode*>(shape->getUserPointer()) : nullptr;
}

// The child index matters only for a body whose shape is the compound. A body using its lone
// collider's shape directly ignores the index, while on a compound an index out of range, such as
// -1, gives null.
ColliderNode* PhysicsWorld::Impl::NodeOf(const btCollisionObject* object, int childIndex) {
    if (!object) return nullptr;
    if (object->getUserIndex() == detail::kColliderObject) return static_cast<ColliderNode*>(object->getUserPointer());
    if (object->getUserIndex() != detail::kBodyObject) return nullptr;
    if (!object->getCollisionShape()->isCompound()) return NodeOfShape(object->getCollisionShape());
    auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
    return NodeOfShape(compound->getChildShape(childIndex));
}

// True if at least one layer of a may touch one of b; an empty set meets nothing. With a holding
// layer 2, b holding 3 and 5, and only 2 against 3 ignored, row 2 inverted still has bit 5, so the
// objects meet and ChildPairAllowed then turns down the children on layer 3.
bool PhysicsWorld::Impl::LayerSetsMeet(std::uint32_t a, std::uint32_t b) const {
    for (int layer = 0; layer < 32; ++layer)
        if ((a & (1u << layer)) && (~ignoreMatrix[layer] & b)) return true;
    return false;
}

bool PhysicsWorld::Impl::ObjectsMeet(const btCollisionObject* o0, const btCollisionObject* o1) const {
    auto layersOf = [](const btCollisionObject* o) -> std::uint32_t {
        if (o->getUserIndex() == detail::kColliderObject)
            return 1u << static_cast<ColliderNode*>(o->getUserPointer())->layer;
        if (o->getUserIndex() == detail::kBodyObject) return static_cast<BodyNode*>(o->getUserPointer())->layers;
        // Objects of neither kind count as being on all layers.
        return ~0u;
    };
    return LayerSetsMeet(layersOf(o0), layersOf(o1));
}

bool PhysicsWorld::Impl::Collides(const ColliderNode& a, const ColliderNode& b) const {
    return LayersCollide(a.layer, b.layer);
}

bool PhysicsWorld::Impl::Accepts(const ColliderNode& n, int layerMask, QueryTriggerInteraction triggers) const {
    // Reads the game object's current layer rather than the copy in the node, so a query is right
    // even if the layer changed since the last sync.
    if ((layerMask & (1 << n.collider->gameObject().layer())) == 0) return false;
    if (n.trigger) {
        if (triggers == QueryTriggerInteraction::Ignore) return false;
        if (triggers == QueryTriggerInteraction::UseGlobal && !owner.queriesHitTriggers) return false;
    }
    return true;
}

// --- shapes -------------------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::ColliderWorld(const Collider& c) {
    const Transform& t = c.transform();
    Vector3 centre;
    switch (c.kind()) {
        case Collider::Kind::Box:
            centre = static_cast<const BoxCollider&>(c).center();
            break;
        case Collider::Kind::Sphere:
            centre = static_cast<const SphereCollider&>(c).center();
            break;
        case Collider::Kind::Capsule:
            centre = static_cast<const CapsuleCollider&>(c).center();
            break;
    }
    return ToBt(t.TransformPoint(centre), t.rotation());
}

// Turns a collider and its scale into the final dimensions Bullet needs. Mirrored scales count by
// their absolute value, and kMin keeps flat or zero-sized shapes from degenerating.
ShapeKey PhysicsWorld::Impl::KeyOf(const Collider& c, Vector3 lossyScale) {
    constexpr float kMin = 1e-4f;
    Vector3 s = AbsScale(lossyScale);
    ShapeKey k;
    k.kind = c.kind();
    switch (c.kind()) {
        case Collider::Kind::Box: {
            Vector3 size = static_cast<const BoxCollider&>(c).size();
            // Half extents: size (2, 4, 1) with scale (1, -1, 3) gives (1, 2, 1.5).
            k.a = Vector3::Max(Vector3::Scale(size, s) * 0.5f, Vector3(kMin, kMin, kMin));
            break;
        }
        case Collider::Kind::Sphere:
            // A sphere cannot be stretched, so the largest axis of the scale sets its radius.
            k.a.x = std::max(static_cast<const SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z}), kMin);
            break;
        case Collider::Kind::Capsule: {
            auto& cap = static_cast<const CapsuleCollider&>(c);
            int axis = cap.direction();
            float along = s[axis];
            float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            float radius = std::max(cap.radius() * across, kMin);
            // The length excludes the two round caps, as Bullet's capsules expect. Radius 0.5,
            // height 2, direction 1 and scale (1, 2, 3) give radius 1.5 and length 4 - 3 = 1; a
            // capsule shorter than its two caps gets length 0 and is in effect a sphere.
            float length = std::max(cap.height() * along - 2.0f * radius, 0.0f);
            k.a = {radius, length, static_cast<float>(axis)};
            break;
        }
    }
    return k;
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(const ShapeKey& k) {
    switch (k.kind) {
        case Collider::Kind::Box:
            return std::make_unique<btBoxShape>(ToBt(k.a));
        case Collider::Kind::Sphere:
            return std::make_unique<btSphereShape>(k.a.x);
        case Collider::Kind::Capsule:
            if (k.a.z == 0) return std::make_unique<btCapsuleShapeX>(k.a.x, k.a.y);
            if (k.a.z == 2) return std::make_unique<btCapsuleShapeZ>(k.a.x, k.a.y);
            return std::make_unique<btCapsuleShape>(k.a.x, k.a.y);
    }
    return nullptr;
}

namespace {
// Works on the key's half extents and cap-free length: half extents (1, 2, 1.5) give 8 · 3 = 24,
// the volume of a 2 by 4 by 3 box. RefreshBody uses it to share out the mass.
float VolumeOf(const ShapeKey& k) {
    switch (k.kind) {
        case Collider::Kind::Box:
            return 8.0f * k.a.x * k.a.y * k.a.z;
        case Collider::Kind::Sphere:
            return 4.18879f * k.a.x * k.a.x * k.a.x;
        case Collider::Kind::Capsule:
            return 3.14159265f * k.a.x * k.a.x * (k.a.y + 1.33333f * k.a.x);
    }
    return 0;
}
}  // namespace

// Climbs from the collider's own object to the root and takes the first rigid body that has a
// node. One without a node is passed over, which RemoveBody relies on when it hands colliders on.
BodyNode* PhysicsWorld::Impl::NearestBody(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& part : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(part.get()); rb && rb->node) return rb->node;
    return nullptr;
}

// --- membership -----------------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::BodyFrame(const BodyNode& b) const {
    const Transform& t = b.rb->transform();
    Quaternion r = t.rotation();
    return ToBt(t.position() + r * b.com, r);
}

// Expects a node that is new or has just been detached. All remembered values are taken afresh
// here, so the next SyncCollider sees no change unless the scene is touched in between.
void PhysicsWorld::Impl::Attach(ColliderNode& n) {
    Collider& c = *n.collider;
    const Transform& t = c.transform();
    n.lastPosition = t.position();
    n.lastRotation = t.rotation();
    n.lastScale = t.lossyScale();
    n.lastParent = t.parent();
    n.layer = c.gameObject().layer();
    n.trigger = c.isTrigger();
    n.key = KeyOf(c, n.lastScale);
    n.shape = MakeShape(n.key);
    n.shape->setUserPointer(&n);
    n.mover = c.selfMoving;
    // A self-moving collider stays on its own even when a rigid body is above it.
    n.body = n.mover ? nullptr : NearestBody(c);

    // From here on a missing object means "solid part of a body"; Detach and SyncCollider tell the
    // two cases apart by that.
    if (n.body && !n.trigger) {
        n.body->solids.push_back(&n);
        RefreshBody(*n.body);
        return;
    }
    n.object = std::make_unique<btCollisionObject>();
    n.object->setCollisionShape(n.shape.get());
    n.object->setUserPointer(&n);
    n.object->setUserIndex(detail::kColliderObject);
    // This flag makes Bullet call ContactAdded for the object's contacts; without it the material
    // averages would not be applied.
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (n.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool moving = n.body || n.mover;
    flags |= moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    n.object->setCollisionFlags(flags);
    n.object->setWorldTransform(ColliderWorld(c));
    n.object->setInterpolationWorldTransform(n.object->getWorldTransform());
    n.object->setActivationState(moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // The user data, body and transform have to be in place by now, because PairFilter reads them
    // when the object's pairs form.
    Enter(n);
    if (n.body) n.body->triggers.push_back(&n);
}

// Undoes Attach. The body is refreshed before the shape is destroyed, because a lone collider's
// shape may be serving as the body's own collision shape.
void PhysicsWorld::Impl::Detach(ColliderNode& n) {
    if (n.object) {
        Leave(n);
        n.object.reset();
        if (n.body) std::erase(n.body->triggers, &n);
    } else if (n.body) {
        std::erase(n.body->solids, &n);
        n.body->compound->removeChildShape(n.shape.get());
        RefreshBody(*n.body);
    }
    n.body = nullptr;
    n.shape.reset();
}

// A fresh proxy drops the object's pairs with their cached contacts, so PairFilter decides them
// anew. Quiet colliders have no broadphase handle on the object, and for them this does nothing.
void PhysicsWorld::Impl::Refilter(btCollisionObject* object) {
    if (object && object->getBroadphaseHandle()) dynamics->refreshBroadphaseProxy(object);
}

namespace {
// The bounds the simulation would give the object: its shape's, widened by the contact threshold.
void BoundsOf(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= margin;
    hi += margin;
}
}  // namespace

// A collider is in exactly one of the two sets, and quietProxy records which. On a quiet layer the
// object stays unknown to the dynamics world, so it takes no part in stepping.
void PhysicsWorld::Impl::Enter(ColliderNode& n) {
    if (!QuietLayer(n.layer)) {
        dynamics->addCollisionObject(n.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        return;
    }
    btVector3 lo, hi;
    BoundsOf(*n.object, lo, hi);
    n.quietProxy = quiet.createProxy(lo, hi, n.shape->getShapeType(), n.object.get(), btBroadphaseProxy::DefaultFilter,
                                     btBroadphaseProxy::AllFilter, nullptr);
    ++quietMembers;
    quietMoved = true;
}

void PhysicsWorld::Impl::Leave(ColliderNode& n) {
    // Goes by the proxy, not the layer: SyncCollider has already stored the new layer when it
    // calls Replace.
    if (!n.quietProxy) {
        dynamics->removeCollisionObject(n.object.get());
        return;
    }
    quiet.destroyProxy(n.quietProxy, nullptr);
    n.quietProxy = nullptr;
    --quietMembers;
    quietMoved = true;
}

// Tells whether the quiet set holds anything on the layers asked for. The mask of held layers is
// cached and rebuilt after a member comes or goes or a game object's layer changes. With members
// on layers 8 and 9 it is 0x300, so a query for layer 0 gets false.
bool PhysicsWorld::Impl::QuietWanted(int layerMask) const {
    if (quietMembers == 0) return false;
    if (quietMoved || quietLayerChanges != GameObject::layerChanges()) {
        quietMoved = false;
        quietLayerChanges = GameObject::layerChanges();
        quietHeld = 0;
        for (const auto& n : colliders)
            if (n->quietProxy) quietHeld |= 1u << n->collider->gameObject().layer();
    }
    return (static_cast<std::uint32_t>(layerMask) & quietHeld) != 0;
}

// Needs a node with its own object. If the layer still belongs in the set the collider is in,
// refreshed pairs are enough; otherwise it moves across.
void PhysicsWorld::Impl::Replace(ColliderNode& n) {
    if (QuietLayer(n.layer) == (n.quietProxy != nullptr)) {
        Refilter(n.object.get());
        return;
    }
    Leave(n);
    Enter(n);
}

void PhysicsWorld::Impl::UpdateBounds(ColliderNode& n) {
    if (!n.quietProxy) {
        dynamics->updateSingleAabb(n.object.get());
        return;
    }
    btVector3 lo, hi;
    BoundsOf(*n.object, lo, hi);
    // Members move every step (hit zones on running soldiers): their boxes in the tree are kept a
    // good deal larger than the bounds, so most steps leave the tree as it is. Queries test the
    // shapes exactly after the tree.
    constexpr btScalar kQuietMargin = 0.3f;
    auto* proxy = static_cast<btDbvtProxy*>(n.quietProxy);
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    // Once enlarged, a box lets its collider move up to 0.3 units along an axis before the leaf is
    // placed again. The proxy itself holds the exact bounds either way.
    if (proxy->leaf->volume.Contain(box)) return;
    box.Expand(btVector3(kQuietMargin, kQuietMargin, kQuietMargin));
    quiet.m_sets[0].update(proxy->leaf, box);
}

// Rebuilds the compound from the solid colliders: centre of mass, mass spread by volume, inertia.
void PhysicsWorld::Impl::RefreshBody(BodyNode& b) {
    btCompoundShape& compound = *b.compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

    const Transform& t = b.rb->transform();
    Vector3 origin = t.position();
    Quaternion inverse = Quaternion::Inverse(t.rotation());
    std::vector<Vector3> centres;
    float volume = 0;
    Vector3 weighted;
    for (ColliderNode* s : b.solids) {
        Vector3 local = inverse * (FromBt(ColliderWorld(*s->collider).getOrigin()) - origin);
        centres.push_back(local);
        // The floor keeps the total volume above zero, so the division that shares out the mass is
        // safe even for vanishingly small shapes.
        float v = std::max(VolumeOf(s->key), 1e-9f);
        volume += v;
        weighted += local * v;
    }
    // An override moves the point about which children are placed and inertia is summed; the mass
    // shares still follow volume. Otherwise volumes 24 at x = 0 and 8 at x = 4 give a centre at x
    // = 1.
    if (b.rb->comOverride)
        b.com = *b.rb->comOverride;
    else
        b.com = volume > 0 ? weighted / volume : Vector3::zero();

    btTransform frame = BodyFrame(b);
    btTransform frameInverse = frame.inverse();
    btVector3 inertia(0, 0, 0);
    float mass = std::max(b.rb->mass, 1e-7f);
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
        ColliderNode* s = b.solids[i];
        s->childLocal = frameInverse * ColliderWorld(*s->collider);
        compound.addChildShape(s->childLocal, s->shape.get());
        // In that example a mass of 4 splits into 3 and 1.
        float m = mass * std::max(VolumeOf(s->key), 1e-9f) / volume;
        btVector3 own;
        s->shape->calculateLocalInertia(m, own);
        btVector3 d = ToBt(centres[i] - b.com);
        // Parallel axis theorem: each part adds its mass times its squared distance from the axis.
        // The parts above lie 1 and 3 away from the centre, adding 3 · 1 + 1 · 9 = 12 about y and
        // z and nothing about x.
        inertia += own + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                       d.x() * d.x() + d.y() * d.y());
    }
    // Bullet takes zero inertia to mean that an axis cannot turn, so a body without solids gets a
    // plain nonzero one.
    if (b.solids.empty()) inertia = btVector3(1, 1, 1) * mass;
    compound.recalculateLocalAabb();
    b.layers = 0;
    float thinnest = BT_LARGE_FLOAT;
    for (ColliderNode* s : b.solids) {
        b.layers |= 1u << s->layer;
        const Vector3& a = s->key.a;
        // The smallest half extent of a box, or the radius of a sphere or capsule.
        thinnest = std::min(thinnest, s->key.kind == Collider::Kind::Box ? std::min({a.x, a.y, a.z}) : a.x);
    }
    // A lone collider at the centre of mass is the body's shape itself: cheaper, and Bullet sweeps
    // only convex shapes, so fast small bodies (shells) do not pass through thin walls.
    bool lone = b.solids.size() == 1 && b.solids[0]->childLocal.getOrigin().length2() < 1e-12f &&
                std::fabs(b.solids[0]->childLocal.getRotation().w()) > 1.0f - 1e-7f;
    b.body->setCollisionShape(lone ? b.solids[0]->shape.get() : static_cast<btCollisionShape*>(b.compound.get()));
    if (!b.solids.empty()) {
        // Motion beyond this distance in one step makes Bullet sweep a sphere along the path. A
        // box with half extents (0.5, 0.05, 1) gets a threshold of 0.05 and a sphere of 0.045,
        // small enough to stay inside the shape.
        b.body->setCcdMotionThreshold(thinnest);
        b.body->setCcdSweptSphereRadius(thinnest * 0.9f);
    }
    b.mass = mass;
    // A kinematic body must keep the zero mass SetBodyMode gave it. When it turns dynamic again,
    // SetBodyMode runs this method and the mass comes back.
    if (!b.kinematic) {
        b.body->setMassProps(mass, inertia);
        b.body->updateInertiaTensor();
    }
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.lastPosition = t.position();
    b.lastRotation = t.rotation();
    b.massDirty = false;
    // Bounds, layers or the presence of solids may have changed, so existing pairs are out of
    // date. During AddBody the body is not in the world yet and this is skipped.
    if (b.body->isInWorld()) {
        dynamics->updateSingleAabb(b.body.get());
        Refilter(b.body.get());
    }
}

// The body is taken out and added again because Bullet sorts bodies by their flags on entry and
// PairFilter looks at the mode when pairs form. AddBody also uses this to bring a new body into
// the world.
void PhysicsWorld::Impl::SetBodyMode(BodyNode& b) {
    Rigidbody& rb = *b.rb;
    bool inWorld = b.body->isInWorld();
    if (inWorld) dynamics->removeRigidBody(b.body.get());
    b.kinematic = rb.isKinematic;
    // setMassProps(0) marks a body static as well; neither flag may linger from the last mode.
    int flags =
        b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setMassProps(0, btVector3(0, 0, 0));  // before the flags: it sets the static one
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    b.body->setCollisionFlags(flags);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    if (!b.kinematic) RefreshBody(b);  // mass and inertia back
    dynamics->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.body->setGravity(btVector3(0, 0, 0));
    // Triggers riding on the body meet other things by the body's nature: fresh pairs.
    for (ColliderNode* trig : b.triggers) Refilter(trig->object.get());
}

void PhysicsWorld::AddCollider(Collider& c) {
    // The node pointer doubles as the sign of membership, so adding twice does nothing.
    if (c.node) return;
    auto node = std::make_unique<ColliderNode>();
    node->collider = &c;
    node->world = impl.get();
    node->id = impl->nextId++;
    c.home = this;
    c.node = node.get();
    impl->Attach(*node);
    impl->colliders.push_back(std::move(node));
}

void PhysicsWorld::RemoveCollider(Collider& c, bool sendExits) {
    ColliderNode* n = c.node;
    if (!n) return;
    impl->Detach(*n);
    c.node = nullptr;
    auto it = std::find_if(impl->colliders.begin(), impl->colliders.end(), [n](auto& p) { return p.get() == n; });
    // Keeps the node alive until the function ends, after it has left the list. Without sendExits
    // the collider's pairs are simply dropped, bypassing EndPairsOf.
    std::unique_ptr<ColliderNode> doomed = std::move(*it);
    impl->colliders.erase(it);
    if (sendExits)
        impl->EndPairsOf(&c);
    else
        std::erase_if(impl->touching.pairs, [&c](const Impl::Pair& p) { return p.a == &c || p.b == &c; });
}

// For changes SyncCollider does not look for, such as size, centre or the trigger flag. The node
// and its id stay the same.
void PhysicsWorld::RebuildCollider(Collider& c) {
    if (!c.node) return;
    impl->Detach(*c.node);
    impl->Attach(*c.node);
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (rb.node) return;
    auto node = std::make_unique<BodyNode>();
    BodyNode& b = *node;
    b.rb = &rb;
    b.id = impl->nextId++;
    b.compound = std::make_unique<btCompoundShape>(true);
    // Mass and inertia are placeholders until RefreshBody sets them. There is no motion state,
    // since poses are copied by hand in SyncBody and WriteBack.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(detail::kBodyObject);
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    b.body->setDamping(0, 0);
    b.body->setSleepingThresholds(0, 0);
    // Has to be set before the loop below, or NearestBody would not find this body.
    rb.node = &b;
    rb.home = this;
    impl->bodies.push_back(std::move(node));

    // Colliders already in the world whose nearest body this now is move into it.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->node && Impl::NearestBody(*c) == &b) {
            impl->Detach(*c->node);
            impl->Attach(*c->node);
        }
    // Needed on its own account: SetBodyMode refreshes only dynamic bodies, and a kinematic one
    // needs its shape too. The velocities come last because SetBodyMode clears them on a kinematic
    // body.
    impl->RefreshBody(b);
    impl->SetBodyMode(b);
    impl->SyncSettings(b);
    b.body->setLinearVelocity(ToBt(rb.initialVelocity));
    b.body->setAngularVelocity(ToBt(rb.initialAngularVelocity));
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    BodyNode* b = rb.node;
    if (!b) return;
    // Kept on the component, so adding the body again resumes with the same motion.
    rb.initialVelocity = FromBt(b->body->getLinearVelocity());
    rb.initialAngularVelocity = FromBt(b->body->getAngularVelocity());
    impl->dynamics->removeRigidBody(b->body.get());
    // A copy, because Detach erases from the body's own lists while the loop runs.
    std::vector<ColliderNode*> members = b->solids;
    members.insert(members.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderNode* n : members) impl->Detach(*n);
    // Must come between the two loops: the colliders need the old body to detach, and NearestBody
    // must no longer find it when they attach.
    rb.node = nullptr;
    // They fall back to a body further up, or stand still.
    for (ColliderNode* n : members) impl->Attach(*n);
    auto it = std::find_if(impl->bodies.begin(), impl->bodies.end(), [b](auto& p) { return p.get() == b; });
    std::unique_ptr<BodyNode> doomed = std::move(*it);
    impl->bodies.erase(it);
}

// --- stepping ---------------------------------------------------------------------------------

void PhysicsWorld::Impl::SyncSettings(BodyNode& b) {
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic) SetBodyMode(b);
    // Uses the same floor as RefreshBody; otherwise a mass of 0 would look changed on every sync
    // and rebuild the body each time.
    if (std::max(rb.mass, 1e-7f) != b.mass) b.massDirty = true;
    if (b.massDirty) RefreshBody(b);
    if (rb.constraints != b.constraints) {
        b.constraints = rb.constraints;
        // A factor of 0 stops Bullet from changing the velocity along or about that world axis.
        auto axis = [&](RigidbodyConstraints f) { return HasFlag(b.constraints, f) ? 0.0f : 1.0f; };
        b.body->setLinearFactor(btVector3(axis(RigidbodyConstraints::FreezePositionX),
                                          axis(RigidbodyConstraints::FreezePositionY),
                                          axis(RigidbodyConstraints::FreezePositionZ)));
        b.body->setAngularFactor(btVector3(axis(RigidbodyConstraints::FreezeRotationX),
                                           axis(RigidbodyConstraints::FreezeRotationY),
                                           axis(RigidbodyConstraints::FreezeRotationZ)));
    }
}

void PhysicsWorld::Impl::SyncBody(BodyNode& b) {
    SyncSettings(b);
    Rigidbody& rb = *b.rb;
    // The game moved the transform (or a parent of it): the body jumps there.
    const Transform& t = rb.transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    if (!SameExact(p, b.lastPosition) || !SameExact(q, b.lastRotation)) {
        btTransform frame = BodyFrame(b);
        b.body->setWorldTransform(frame);
        // Both transforms are set so that the jump is not taken for motion: Bullet derives a
        // kinematic body's velocity from the difference between them.
        b.body->setInterpolationWorldTransform(frame);
        dynamics->updateSingleAabb(b.body.get());
        b.lastPosition = p;
        b.lastRotation = q;
    }
}

// Checks the costliest changes first: a new parent or scale means a full reattach, a new layer
// fresh pairs, a new pose only a moved object or child.
void PhysicsWorld::Impl::SyncCollider(ColliderNode& n) {
    Collider& c = *n.collider;
    const Transform& t = c.transform();
    Vector3 scale = t.lossyScale();
    if (t.parent() != n.lastParent || !SameExact(scale, n.lastScale)) {
        // Another body may own it now, or its size changed with the scale.
        Detach(n);
        Attach(n);
        return;
    }
    int layer = c.gameObject().layer();
    if (layer != n.layer) {
        n.layer = layer;
        if (n.object) {
            Replace(n);
        } else {
            // The union is rebuilt rather than patched, because another solid may still be on the
            // old layer.
            n.body->layers = 0;
            for (ColliderNode* s : n.body->solids) n.body->layers |= 1u << s->layer;
            Refilter(n.body->body.get());
        }
    }
    if (n.object) {
        Vector3 p = t.position();
        Quaternion q = t.rotation();
        if (SameExact(p, n.lastPosition) && SameExact(q, n.lastRotation)) return;
        n.lastPosition = p;
        n.lastRotation = q;
        btTransform w = ColliderWorld(c);
        n.object->setWorldTransform(w);
        n.object->setInterpolationWorldTransform(w);
        UpdateBounds(n);
        return;
    }
    // A solid child of a body, on an object of its own that may turn (a tank's head).
    if (&c.gameObject() == &n.body->rb->gameObject()) return;
    btTransform local = BodyFrame(*n.body).inverse() * ColliderWorld(c);
    // The local frame is computed through an inverse, so rounding varies as the body moves; an
    // exact test would update the child for no reason.
    if (Near(local, n.childLocal)) return;
    n.childLocal = local;
    if (!n.body->body->getCollisionShape()->isCompound()) {
        RefreshBody(*n.body);  // no longer a lone shape at the centre
        return;
    }
    btCompoundShape& compound = *n.body->compound;
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (compound.getChildShape(i) == n.shape.get()) {
            // Only the child's place and the compound's bounds change; mass, centre of mass and
            // inertia stay as they were, which keeps a turning part cheap.
            compound.updateChildTransform(i, local, true);
            break;
        }
    dynamics->updateSingleAabb(n.body->body.get());
}

// Bodies go first, so that colliders are compared with a body whose mode and centre of mass are up
// to date.
void PhysicsWorld::Impl::SyncAll() {
    for (auto& b : bodies) SyncBody(*b);
    for (std::size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
}

void PhysicsWorld::SyncTransforms() { impl->SyncAll(); }

// Kinematic bodies take their requested targets, which are then used up; dynamic ones take the
// simulated pose, with com subtracted to get from the centre of mass back to the object's origin.
void PhysicsWorld::Impl::WriteBack(BodyNode& b) {
    Transform& t = b.rb->transform();
    if (b.kinematic) {
        if (!b.movePosition && !b.moveRotation) return;
        if (b.moveRotation) t.SetRotation(*b.moveRotation);
        if (b.movePosition) t.SetPosition(*b.movePosition);
        b.movePosition.reset();
        b.moveRotation.reset();
    } else {
        const btTransform& w = b.body->getWorldTransform();
        Quaternion q = FromBt(w.getRotation()).normalized();
        t.SetRotation(q);
        t.SetPosition(FromBt(w.getOrigin()) - q * b.com);
    }
    // Read back from the transform instead of reusing the values just set: a parent may round
    // them, and SyncBody's exact test would take that for a move by the game.
    b.lastPosition = t.position();
    b.lastRotation = t.rotation();
}

// dt has to be above zero, as kinematic velocities divide by it. Layer changes are applied before
// the sync, and velocities after it, so that they use current modes, masses and constraints.
void PhysicsWorld::FixedStep(float dt) {
    Impl& m = *impl;
    if (m.refilterAll) {
        m.refilterAll = false;
        for (auto& n : m.colliders)
            if (n->object) m.Replace(*n);
        for (auto& body : m.bodies) m.Refilter(body->body.get());
    }
    m.SyncAll();
    btVector3 g = ToBt(gravityValue);
    for (auto& bp : m.bodies) {
        BodyNode& b = *bp;
        btRigidBody& body = *b.body;
        if (b.kinematic) {
            if (b.movePosition || b.moveRotation) {
                // Bullet derives the velocity that carries the body to its target in this step.
                const Transform& t = b.rb->transform();
                Quaternion q = b.moveRotation.value_or(t.rotation());
                Vector3 p = b.movePosition.value_or(t.position());
                // Only the world transform is set. The interpolation transform keeps the old pose,
                // and the difference between the two is the motion of this step.
                body.setWorldTransform(ToBt(p + q * b.com, q));
            }
            b.preStepVelocity = Vector3::zero();
            continue;
        }
        btVector3 v = body.getLinearVelocity();
        // Gravity skips frozen axes through the linear factor and is added before drag. With drag
        // 2 and dt 0.02, a speed of 10 becomes 10 / 1.04, about 9.62; negative drag counts as
        // none.
        if (b.rb->useGravity) v += g * dt * body.getLinearFactor();
        v /= 1.0f + std::max(b.rb->drag, 0.0f) * dt;
        body.setLinearVelocity(v);
        body.setAngularVelocity(body.getAngularVelocity() / (1.0f + std::max(b.rb->angularDrag, 0.0f) * dt));
        b.preStepVelocity = FromBt(v);
    }
    for (auto& bp : m.bodies)
        if (bp->kinematic && (bp->movePosition || bp->moveRotation)) {
            // Kinematic velocity for the contact that carries what it pushes, over this step.
            const btTransform& from = bp->body->getInterpolationWorldTransform();
            // A target 0.1 units away with dt 0.02 gives 5 units per second.
            bp->preStepVelocity = FromBt((bp->body->getWorldTransform().getOrigin() - from.getOrigin()) / dt);
        }

    // With 0 substeps Bullet advances once by exactly dt, without saving up or interpolating time.
    m.dynamics->stepSimulation(dt, 0);

    // All bodies are written before the triggers are placed, because the triggers' poses are read
    // from the scene's transforms.
    for (auto& b : m.bodies) m.WriteBack(*b);
    for (auto& b : m.bodies)
        for (ColliderNode* trig : b->triggers) {
            btTransform w = Impl::ColliderWorld(*trig->collider);
            // A trigger its body did not carry anywhere keeps its bounds.
            if (w == trig->object->getWorldTransform()) continue;
            trig->object->setWorldTransform(w);
            trig->object->setInterpolationWorldTransform(w);
            m.UpdateBounds(*trig);
            // Remembered so that the next SyncCollider does not take the ride for a move by the
            // game.
            trig->lastPosition = trig->collider->transform().position();
            trig->lastRotation = trig->collider->transform().rotation();
        }

    // The quiet set is never searched for pairs, which is where Bullet would keep its tree in shape.
    if (m.quiet.m_sets[0].m_leaves > 0) m.quiet.m_sets[0].optimizeIncremental(1);

    m.GatherContacts();
    m.SendCallbacks();
}

// Both rows are written because LayerSetsMeet reads only the rows of its first argument: ignoring
// 3 against 5 sets bit 5 in row 3 and bit 3 in row 5. Layers outside 0 to 31 are left out, as a
// shift by them would be undefined.
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        impl->ignoreMatrix[a] |= 1u << b;
        impl->ignoreMatrix[b] |= 1u << a;
    } else {
        impl->ignoreMatrix[a] &= ~(1u << b);
        impl->ignoreMatrix[b] &= ~(1u << a);
    }
    // Pairs already met keep their cached contacts; they start afresh before the next step, once
    // however many layer pairs a scene sets up before it (quiet colliders change sets then too).
    impl->refilterAll = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !impl->LayersCollide(a, b);
}

}  // namespace engine
