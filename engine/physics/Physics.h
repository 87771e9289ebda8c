#pragma once

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Which colliders a query wants.
using ColliderFilter = std::function<bool(const Collider&)>;

// Layer names are shared by every world of the program. Layers 0 "Default", 1 "TransparentFX",
// 2 "Ignore Raycast", 4 "Water" and 5 "UI" are built in; the game names the rest at start-up.
struct LayerMask {
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    // Unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    static int GetMask(const std::vector<std::string>& names);
    // −1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed layer or one outside 0…31.
    static std::string LayerToName(int layer);
    // Names a layer (8…31 for the game's own; the built-in ones may be renamed too).
    static void SetLayerName(int layer, std::string name);
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    // The body's transform when the collider has one, else the collider's.
    Transform* transform = nullptr;
};

// Queries and settings of the current world's physics. Queries see the world as of the last
// physics step (and of colliders added or changed since); call SyncTransforms first to include
// transforms moved since then. A ray that starts inside a collider does not hit that collider.
struct Physics {
    // The layer of volumes that default ray casts do not look at, and its mask.
    static constexpr int IgnoreRaycastLayerIndex = 2;
    static constexpr int IgnoreRaycastLayer = 1 << IgnoreRaycastLayerIndex;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    // Whether UseGlobal queries see triggers (true by default).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The nearest hit that `wanted` takes: the first of RaycastAll's list it takes, without the list.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                        QueryTriggerInteraction triggers, const ColliderFilter& wanted);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit, nearest first, at most one per collider.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A sphere swept along the ray; colliders it overlaps at the start are not hit.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into `found`, with only what `wanted` takes, as the OverlapBox below.
    static void OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers,
                              const ColliderFilter& wanted, std::vector<Collider*>& found);
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion orientation = Quaternion::identity(), int layerMask = AllLayers,
                                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into `found` (cleared first, its storage kept for the next call), with only the
    // colliders `wanted` takes: the others are left out before the exact shape test, where most of
    // a query's time goes.
    static void OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                           QueryTriggerInteraction triggers, const ColliderFilter& wanted,
                           std::vector<Collider*>& found);
    static bool CheckSphere(Vector3 center, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // The collision matrix: colliders on layers a and b neither collide nor trigger each other.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    static void SyncTransforms();
};

}  // namespace engine
