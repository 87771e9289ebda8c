#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class World;

namespace detail {
enum Phase : unsigned { PhaseUpdate = 1, PhaseLateUpdate = 2, PhaseFixedUpdate = 4 };

// A class is called in a phase only when it overrides that hook somewhere below Component.
template <class T>
constexpr unsigned PhasesOf() {
    unsigned mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= PhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) mask |= PhaseLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) mask |= PhaseFixedUpdate;
    return mask;
}

// dynamic_cast, with an exact type test for a final class, whose objects are of that class and no
// other: several times cheaper, and component look-ups run on every frame's hot paths.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_final_v<T>)
        return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

// An object placed in the world: a name, a tag, a layer, an active flag, a transform and components.
// Objects are created and owned by their World; use World::Destroy (or engine::Destroy) to remove one.
class GameObject final : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";

    Transform& transform() { return trans; }
    const Transform& transform() const { return trans; }
    World& world() const { return *home; }

    int layer() const { return layerIndex; }
    // Layers are 0…31; other values are clamped.
    void SetLayer(int layer);
    void SetLayerRecursively(int layer);
    // Counts layer changes of every object, so that a cache keyed on layers knows when to look again.
    static std::uint64_t layerChanges() { return layerChangeCount.load(std::memory_order_relaxed); }
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return selfActive; }
    bool activeInHierarchy() const { return hierarchyActive; }
    void SetActive(bool active);

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        // T's constructor runs before Attach sets the owner, so code that needs gameObject()
        // belongs in Awake or later. The object keeps ownership; the returned pointer is only a
        // view.
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), detail::PhasesOf<T>());
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : parts)
            if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->isDestroying()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : parts)
            if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->isDestroying()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !hierarchyActive) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : trans.Children())
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // The same into `out` (cleared first, its storage kept).
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        CollectInChildren(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &trans; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    // Unfiltered, unlike the searches: components marked for destruction can still be in it.
    const std::vector<std::unique_ptr<Component>>& components() const { return parts; }

    // In the current world.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class World;
    friend class Transform;
    friend class Component;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !hierarchyActive) return;
        for (const auto& c : parts)
            if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->isDestroying()) out.push_back(t);
        for (Transform* child : trans.Children()) child->gameObject().CollectInChildren(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component, unsigned phases);
    // Must be called after any change to the own flag or the parent, or the cached activity goes
    // stale.
    void HierarchyChanged();
    void RefreshActivity(bool parentActive);

    World* home;
    Transform trans{*this};
    std::vector<std::unique_ptr<Component>> parts;
    int layerIndex = 0;
    static inline std::atomic<std::uint64_t> layerChangeCount{0};
    bool selfActive = true;
    // Cached result of the own flag and the parent's hierarchyActive, so reading it needs no walk
    // up the tree.
    bool hierarchyActive = true;
    bool persistent = false;  // survives scene loads
};

// These forward to the owner, so a component's search can return the component itself.
template <class T>
T* Component::GetComponent() const {
    return owner->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner->GetComponentInParent<T>();
}

}  // namespace engine
