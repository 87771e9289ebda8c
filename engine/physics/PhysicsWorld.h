#pragma once

#include "engine/physics/Physics.h"
#include "engine/scene/World.h"

#include <memory>

namespace engine {

// The physics of one World, made on first use through world.Service<PhysicsWorld>(). Each fixed
// step: pick up what the game moved or changed, simulate, write the bodies back to their
// transforms, then send trigger and collision callbacks.
class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    SystemOrder order() const override { return SystemOrder::Physics; }

    void FixedStep(float dt) override;

    Vector3 gravity() const { return gravityValue; }
    void SetGravity(Vector3 g) { gravityValue = g; }
    bool queriesHitTriggers = true;

    // With `wanted`, the nearest hit that it takes.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                 QueryTriggerInteraction triggers, const ColliderFilter* wanted = nullptr);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                       QueryTriggerInteraction triggers);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                    QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers);
    void OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers,
                       const ColliderFilter* wanted, std::vector<Collider*>& found);
    std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                                      QueryTriggerInteraction triggers);
    void OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                    QueryTriggerInteraction triggers, const ColliderFilter* wanted, std::vector<Collider*>& found);

    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // Brings every body and collider to its transform's current placement.
    void SyncTransforms();

    std::size_t bodyCount() const;
    std::size_t colliderCount() const;

    struct Impl;

private:
    friend class Collider;
    friend class CharacterController;
    friend class Rigidbody;

    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool sendExits = true);
    void RebuildCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    World& world;
    Vector3 gravityValue{0, -9.81f, 0};
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
