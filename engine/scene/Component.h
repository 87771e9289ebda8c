#pragma once

#include "engine/scene/Object.h"
#include "engine/task/Task.h"

#include <string>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Game logic attached to an object. The engine calls the hooks a component overrides, in the frame
// order of World::Step: Awake when the object is created or spawned (and active), Start before the
// first Update, then FixedUpdate per physics step, Update, LateUpdate; OnEnable/OnDisable when it
// starts or stops receiving calls; OnDestroy once, at the end of the frame it was destroyed in.
// Update, LateUpdate and FixedUpdate are called only on components whose class overrides them.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return isEnabled; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}

    // Physics callbacks, after each physics step, on the components of both objects.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    // Called by an Animator on its own object after it posed the bones, before late updates: the
    // place to set its look-at and hand targets for this pose.
    virtual void OnAnimatorIK(int /*layerIndex*/) {}

    // Runs the task up to its first wait now; it dies with this component's object, and stops when
    // the object is deactivated.
    TaskHandle StartTask(Task task);
    void StopAllTasks();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

private:
    friend class GameObject;
    friend class World;

    GameObject* owner = nullptr;
    bool isEnabled = true;
    bool awoken = false;
    bool started = false;
    bool enableSent = false;  // OnEnable was the last of OnEnable/OnDisable sent
    bool failed = false;      // an exception escaped a hook: no more calls
    unsigned phases = 0;
};

}  // namespace engine
