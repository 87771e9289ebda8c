/*
 * Passes static physics calls on to the PhysicsWorld of the current world, and keeps the table of
 * layer names. The world is looked up anew on each call, so nothing here holds state between
 * worlds except the names. With no current world, setters do nothing, queries find nothing and
 * getters give a fixed default. The name table does not depend on a world and has its own mutex,
 * so layers can be named before a world exists.
 */
#include "engine/physics/PhysicsWorld.h"

#include <array>
#include <mutex>

namespace engine {

namespace {

struct LayerNames {
    std::mutex mutex;
    // The position in the list is the layer number, so the fourth entry must stay for "Water" to
    // be 4 and "UI" 5. Layers 6 to 31 start out unnamed.
    std::array<std::string, 32> names{"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
};

// Built on first use, so static initialisers elsewhere may already call the LayerMask functions;
// the language makes that first construction thread-safe.
LayerNames& Names() {
    static LayerNames names;
    return names;
}

// Null when no world is current. Callers fetch it for one call and do not store it.
PhysicsWorld* Current() {
    World* w = World::current();
    return w ? &w->Service<PhysicsWorld>() : nullptr;
}

}  // namespace

// Unnamed layers hold empty strings, so an empty name is refused first; it would otherwise match
// the first unnamed layer. If two layers share a name, the lower number wins.
int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    LayerNames& n = Names();
    std::lock_guard<std::mutex> lock(n.mutex);
    for (int i = 0; i < 32; ++i)
        if (n.names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// Returns a copy made under the lock, so a later rename cannot change what the caller holds.
std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    LayerNames& n = Names();
    std::lock_guard<std::mutex> lock(n.mutex);
    return n.names[static_cast<std::size_t>(layer)];
}

// Duplicates are not refused, and an empty name makes the layer unnamed again.
void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    LayerNames& n = Names();
    std::lock_guard<std::mutex> lock(n.mutex);
    n.names[static_cast<std::size_t>(layer)] = std::move(name);
}

namespace {
template <class Names>
int MaskOf(const Names& names) {
    // {"Water", "UI"} gives 1 << 4 | 1 << 5 = 48. Repeating a name changes nothing, and layer 31
    // lands in the sign bit, so a mask may be negative.
    int mask = 0;
    for (std::string_view name : names)
        if (int layer = LayerMask::NameToLayer(name); layer >= 0) mask |= 1 << layer;
    return mask;
}
}  // namespace

int LayerMask::GetMask(std::initializer_list<std::string_view> names) { return MaskOf(names); }
int LayerMask::GetMask(const std::vector<std::string>& names) { return MaskOf(names); }

Vector3 Physics::gravity() {
    PhysicsWorld* p = Current();
    return p ? p->gravity() : Vector3{0, -9.81f, 0};
}

// Without a current world the value is dropped, not kept for the next one.
void Physics::SetGravity(Vector3 g) {
    if (PhysicsWorld* p = Current()) p->SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    PhysicsWorld* p = Current();
    return p ? p->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool value) {
    if (PhysicsWorld* p = Current()) p->queriesHitTriggers = value;
}

// `hit` is written only when the result is true.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* p = Current();
    return p && p->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit ignored;
    return Raycast(origin, direction, ignored, maxDistance, layerMask, triggers);
}

// The filter is passed by address and used during this call only, so a temporary will do.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers, const ColliderFilter& wanted) {
    PhysicsWorld* p = Current();
    return p && p->Raycast(origin, direction, hit, maxDistance, layerMask, triggers, &wanted);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    PhysicsWorld* p = Current();
    return p ? p->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* p = Current();
    return p && p->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* p = Current();
    return p ? p->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

// Cleared here too, so that without a world the caller does not read the results of an earlier
// query.
void Physics::OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers,
                            const ColliderFilter& wanted, std::vector<Collider*>& found) {
    found.clear();
    if (PhysicsWorld* p = Current()) p->OverlapSphere(center, radius, layerMask, triggers, &wanted, found);
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
    PhysicsWorld* p = Current();
    return p ? p->OverlapBox(center, halfExtents, orientation, layerMask, triggers) : std::vector<Collider*>{};
}

void Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                         QueryTriggerInteraction triggers, const ColliderFilter& wanted,
                         std::vector<Collider*>& found) {
    found.clear();
    if (PhysicsWorld* p = Current())
        p->OverlapBox(center, halfExtents, orientation, layerMask, triggers, &wanted, found);
}

// Builds the whole list to learn whether it is empty. A radius of zero or less finds nothing and
// so gives false.
bool Physics::CheckSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers) {
    return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (PhysicsWorld* p = Current()) p->IgnoreLayerCollision(a, b, ignore);
}

// Without a world the answer is false: the layers count as colliding.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    PhysicsWorld* p = Current();
    return p && p->GetIgnoreLayerCollision(a, b);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* p = Current()) p->SyncTransforms();
}

}  // namespace engine
