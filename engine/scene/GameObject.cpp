/*
 * Carries changes of an object's activity down its tree and passes component work on to the World.
 * An object is active in the hierarchy only when its own flag and its parent's hierarchy state are
 * both true; that result is cached, and RefreshActivity updates it from the changed object
 * downwards, handing the components of each object that flips to World::Activate or
 * World::Deactivate. The static look-ups and Create go through World::current(), so they need a
 * current world.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/World.h"

#include <algorithm>

namespace engine {

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), home(&world) {}

GameObject::~GameObject() = default;

// Out-of-range values are clamped first (40 becomes 31), so the shared counter moves only on a
// real change. Relaxed order is enough for a bare count: it publishes no other data.
void GameObject::SetLayer(int layer) {
    layer = std::clamp(layer, 0, 31);
    if (layer == layerIndex) return;
    layerIndex = layer;
    layerChangeCount.fetch_add(1, std::memory_order_relaxed);
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (Transform* c : trans.Children()) c->gameObject().SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
    if (selfActive == active) return;
    selfActive = active;
    HierarchyChanged();
}

void GameObject::HierarchyChanged() {
    Transform* p = trans.parent();
    RefreshActivity(p ? p->gameObject().hierarchyActive : true);
}

void GameObject::RefreshActivity(bool parentActive) {
    bool nowActive = parentActive && selfActive;
    if (nowActive == hierarchyActive) return;  // nothing below changes either
    // Stored before the components are told, so code run from there already reads the new state.
    hierarchyActive = nowActive;
    // Components of a copy so that hooks adding components do not disturb the walk.
    std::vector<Component*> list;
    list.reserve(parts.size());
    for (auto& c : parts) list.push_back(c.get());
    for (Component* c : list) {
        if (nowActive)
            home->Activate(c);
        else
            home->Deactivate(c);
    }
    // The children are copied as well, since a hook may reparent them during the walk. A child
    // switched off by its own flag stays inactive, and the walk stops there.
    for (Transform* child : std::vector<Transform*>(trans.Children()))
        child->gameObject().RefreshActivity(hierarchyActive);
}

// Owner, phases and the entry in parts are in place before the world hears of the component, so
// anything it calls then can reach the object and find the component on it.
void GameObject::Attach(std::unique_ptr<Component> component, unsigned phases) {
    Component* c = component.get();
    c->owner = this;
    c->phases = phases;
    parts.push_back(std::move(component));
    home->ComponentAttached(c);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return World::current()->CreateObject(std::move(name), parent);
}
GameObject* GameObject::Find(std::string_view name) { return World::current()->Find(name); }
GameObject* GameObject::FindWithTag(std::string_view tag) { return World::current()->FindWithTag(tag); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    return World::current()->FindGameObjectsWithTag(tag);
}

Transform& Component::transform() const { return owner->transform(); }
const std::string& Component::name() const { return owner->name; }

bool Component::isActiveAndEnabled() const { return isEnabled && owner->activeInHierarchy() && !failed; }

void Component::SetEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    // Under an inactive object only the flag changes. When the object comes back, RefreshActivity
    // passes on every component, whatever its flag says.
    if (!owner->activeInHierarchy()) return;
    if (value)
        owner->world().Activate(this);
    else
        owner->world().Deactivate(this);
}

// Only the object's activity and pending destruction are tested, so a disabled component can still
// start tasks. A refused task gives a default handle.
TaskHandle Component::StartTask(Task task) {
    // An inactive object runs no tasks.
    if (!owner->activeInHierarchy() || isDestroying()) return {};
    return owner->world().tasks().Start(this, std::move(task));
}

void Component::StopAllTasks() { owner->world().tasks().StopAll(this); }

}  // namespace engine
