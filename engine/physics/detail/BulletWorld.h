#pragma once

// Private to engine/physics: the only header that sees Bullet. Never include it from outside.

#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

namespace detail {

struct BodyNode;

// Tags in btCollisionObject::getUserIndex() telling what the user pointer is.
inline constexpr int kBodyObject = 1;      // a BodyNode; its shape is a compound of ColliderNodes
inline constexpr int kColliderObject = 2;  // a ColliderNode with an object of its own

// Shape values as last built, to notice changes of size and scale.
struct ShapeKey {
    Collider::Kind kind = Collider::Kind::Box;
    Vector3 a;  // box: half extents; sphere: (radius); capsule: (radius, cylinder length, axis)
    bool operator==(const ShapeKey& o) const { return kind == o.kind && a == o.a; }
};

struct ColliderNode {
    Collider* collider = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    std::uint32_t id = 0;
    BodyNode* body = nullptr;  // set while the collider is part of a body (solid or trigger)
    std::unique_ptr<btCollisionShape> shape;
    ShapeKey key;
    // Static colliders and every trigger have an object of their own; solid colliders of a body
    // are children of its compound.
    std::unique_ptr<btCollisionObject> object;
    // Set while the object sits in the world's quiet set instead of the simulation (see Impl::quiet).
    btBroadphaseProxy* quietProxy = nullptr;
    btTransform childLocal = btTransform::getIdentity();  // placement within the body
    Vector3 lastPosition;
    Quaternion lastRotation;
    Vector3 lastScale;
    Transform* lastParent = nullptr;
    int layer = 0;
    bool trigger = false;
    bool mover = false;  // a character controller's capsule: moved by its own sweeps
};

struct BodyNode {
    Rigidbody* rb = nullptr;
    std::uint32_t id = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderNode*> solids;
    std::vector<ColliderNode*> triggers;
    Vector3 com;           // local centre of mass in use
    Vector3 lastPosition;  // the transform as we last left it
    Quaternion lastRotation;
    Vector3 preStepVelocity;
    std::optional<Vector3> movePosition;
    std::optional<Quaternion> moveRotation;
    std::uint32_t layers = 0;  // the layers of its solid colliders, one bit each
    bool kinematic = false;
    float mass = 1;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    bool massDirty = true;
};

}  // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> filter;
    // Colliders with an object of their own on a layer that meets no layer (hit zones) never take
    // part in a step, so they are kept out of the simulation's broadphase: moving them costs no pair
    // search and no pair bookkeeping. Queries look here as well, through the same tests.
    btNullPairCache quietPairs;
    btDbvtBroadphase quiet{&quietPairs};

    std::vector<std::unique_ptr<detail::ColliderNode>> colliders;  // in order of joining
    std::vector<std::unique_ptr<detail::BodyNode>> bodies;
    std::uint32_t nextId = 1;
    std::uint32_t ignoreMatrix[32] = {};
    bool refilterAll = false;  // the matrix changed since the last step

    struct Pair {
        std::uint64_t key = 0;  // of the two ids
        Collider* a = nullptr;  // the lower id
        Collider* b = nullptr;
        bool trigger = false;
        // Its contacts in the step's point lists: seen from a, on b's surface, and the same on a's.
        std::uint32_t firstPoint = 0, pointCount = 0;
        Vector3 relativeVelocity;  // b's minus a's
    };
    // Each step builds its lists into the storage of the lists before last, so a steady match
    // allocates nothing for its contacts.
    struct Contacts {
        std::vector<Pair> pairs;  // by key
        std::vector<ContactPoint> points;
        std::vector<Vector3> pointsOnA;
    };
    Contacts touching;  // after the last step
    Contacts nextTouching;
    Pair* FindPair(std::uint64_t key);
    // Relative velocity of pairs that Bullet sees close by, from the step they first came near:
    // its contact solver already slows bodies that are about to touch, so the velocity at the
    // step of touching would understate the impact. By key.
    std::vector<std::pair<std::uint64_t, Vector3>> approach, nextApproach;
    // A contact point of the step, in the order Bullet lists them, before they are sorted by pair.
    struct Seen {
        std::uint64_t key;
        std::uint32_t order;
        const btManifoldPoint* point;
        detail::ColliderNode* a;  // the lower id
        detail::ColliderNode* b;
        bool swapped;  // a is Bullet's second body
    };
    std::vector<Seen> seen;
    enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    struct Event {
        EventKind kind;
        std::uint64_t key;
        Ref<Collider> a, b;
    };
    std::vector<Event> exits, enters, stays;

    // Placement of a collider in world space from its transform (centre applied).
    static btTransform ColliderWorld(const Collider& c);
    static detail::ShapeKey KeyOf(const Collider& c, Vector3 lossyScale);
    static std::unique_ptr<btCollisionShape> MakeShape(const detail::ShapeKey& key);

    // Which collider a Bullet object (and compound child index) stands for.
    static detail::ColliderNode* NodeOf(const btCollisionObject* object, int childIndex);
    static detail::ColliderNode* NodeOfShape(const btCollisionShape* shape);

    bool LayersCollide(int a, int b) const { return (ignoreMatrix[a & 31] & (1u << (b & 31))) == 0; }
    // Whether nothing on the layer ever meets anything.
    bool QuietLayer(int layer) const { return ignoreMatrix[layer & 31] == ~0u; }
    // Whether a query with this mask may find something in the quiet set: the layers its objects
    // are on now (an object may have changed layer since it was placed).
    bool QuietWanted(int layerMask) const;
    int quietMembers = 0;
    mutable bool quietMoved = true;  // members came or went since quietHeld was counted
    mutable std::uint64_t quietLayerChanges = 0;
    mutable std::uint32_t quietHeld = 0;
    // Whether some layer of set a collides with some layer of set b.
    bool LayerSetsMeet(std::uint32_t a, std::uint32_t b) const;
    // Whole-object test used before Bullet looks at shapes (compound children are checked again
    // one by one).
    bool ObjectsMeet(const btCollisionObject* a, const btCollisionObject* b) const;
    bool Collides(const detail::ColliderNode& a, const detail::ColliderNode& b) const;
    bool Accepts(const detail::ColliderNode& n, int layerMask, QueryTriggerInteraction triggers) const;

    void Attach(detail::ColliderNode& n);  // into a body or the world, as its transforms say
    void Detach(detail::ColliderNode& n);
    static detail::BodyNode* NearestBody(const Collider& c);
    void RefreshBody(detail::BodyNode& b);   // mass, inertia, centre of mass, compound placements
    void SyncSettings(detail::BodyNode& b);  // mass, kinematic, constraints from the fields
    void SetBodyMode(detail::BodyNode& b);   // kinematic or dynamic, in and out of the world
    void Refilter(btCollisionObject* object);
    // An own object into the simulation or the quiet set, as its layer says, and out again.
    void Enter(detail::ColliderNode& n);
    void Leave(detail::ColliderNode& n);
    // After a layer or the layer matrix changed: the right set, with fresh pairs.
    void Replace(detail::ColliderNode& n);
    void UpdateBounds(detail::ColliderNode& n);  // the own object moved
    void SyncCollider(detail::ColliderNode& n);
    void SyncBody(detail::BodyNode& b);
    void SyncAll();
    void WriteBack(detail::BodyNode& b);
    btTransform BodyFrame(const detail::BodyNode& b) const;  // object placement + centre of mass
    void GatherContacts();                                   // into nextTouching
    void SendCallbacks();  // from touching to nextTouching, which then becomes touching
    void EndPairsOf(Collider* c);
};

}  // namespace engine
