#pragma once

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Template.h"
#include "engine/scene/Time.h"
#include "engine/task/Task.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// The place of every world system in the frame, declared once. In each phase (physics step, before
// late updates, render, end of frame) the systems run top to bottom, whatever order they were
// created in. Every system has its own entry; a new system gets a new line here.
enum class SystemOrder : int {
    Physics,         // simulates each fixed step and sends the contact and trigger callbacks
    Events,          // UI pointer and key events, so a click's handler runs before this frame's pose
    Animation,       // poses the bones, before late updates that overwrite the pose
    UIPainter,       // paints the canvases (an overlay: drawn inside the renderer's frame)
    ProgramOverlay,  // the one paint-only overlay a program or test may add on top of the engine's
    Renderer,        // draws the frame once late updates have moved everything
    Audio,           // hands the voices to the backend at the end of the frame
    Network,         // owns the network I/O thread; its completions come through Post
    NetJournal,      // records or plays back network results (no work of its own in the frame)
};

// A part of the engine that takes part in the frame (physics, animation, rendering, audio). Created on
// first use through World::Service<T>() and owned by the world; called in the order of order().
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual SystemOrder order() const = 0;
    // One physics step: simulate, then send contact and trigger callbacks.
    virtual void FixedStep(float) {}
    // After frame updates and completions, before late frame updates (animation poses).
    virtual void BeforeLateUpdate() {}
    virtual void Render() {}
    virtual void EndFrame() {}
};

// Owns the objects of a running game and runs its frames.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that the static facades (Time, Input, GameObject::Find ...) refer to: the newest one alive.
    static World* current();
    void MakeCurrent();

    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds the template, places it, and runs Awake of everything it made before returning.
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);
    void RegisterTemplate(Template t);
    const Template* FindTemplate(const std::string& name) const;

    // Deferred to the end of the frame, or to `delay` seconds of game time later.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    void DontDestroyOnLoad(GameObject* object);

    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects)
            if (includeInactive || o->activeInHierarchy())
                if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects)
            if (includeInactive || o->activeInHierarchy())
                for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    std::size_t objectCount() const { return objects.size(); }

    // One frame in the engine's order:
    //   Start of new components → physics steps (FixedUpdate, simulate, contact callbacks, tasks
    //   waiting for the step) → Update → tasks waiting for the next frame or for seconds →
    //   main-thread completions (network, HTTP) → BeforeLateUpdate (animation) → LateUpdate →
    //   Render → tasks waiting for the end of the frame → deferred destruction → scene load.
    // The frame time is capped at 1/3 s.
    void Step(float frameTime);

    // Scenes are builders registered under a build index.
    void RegisterScene(int buildIndex, std::string name, std::function<void(World&)> builder);
    // Replaces the scene at the end of this frame; objects marked DontDestroyOnLoad stay.
    void LoadScene(int buildIndex);
    // Replaces the scene now (start-up, tests).
    bool LoadSceneNow(int buildIndex);
    int activeSceneIndex() const { return sceneIndex; }
    std::string activeSceneName() const;
    bool HasScene(int buildIndex) const { return scenes.count(buildIndex) != 0; }

    // Thread-safe: the function runs on the main thread at the completions point of a frame.
    void Post(std::function<void()> fn);

    template <class T>
    T& Service() {
        auto it = services.find(std::type_index(typeid(T)));
        if (it != services.end()) return static_cast<T&>(*it->second);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddSystem(std::type_index(typeid(T)), std::move(owned));
        return ref;
    }
    template <class T>
    T* FindService() const {
        auto it = services.find(std::type_index(typeid(T)));
        return it == services.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Every system in frame order (the renderer looks for overlays among them).
    const std::vector<WorldSystem*>& Systems() const { return systems; }

    TimeState& time() { return timeState; }
    InputState& input() { return inputState; }
    TaskScheduler& tasks() { return scheduler; }

    // While a scope is open, Awake of new components waits until the outermost scope closes, so a
    // builder can set fields first (as spawning a stored template would).
    class BuildScope {
    public:
        explicit BuildScope(World& w);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& world;
    };

    // Runs a hook, turning an escaped exception into a console line and a disabled component.
    template <class F>
    void Guard(Component* c, const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            Fail(c, hook, e.what());
        } catch (...) {
            Fail(c, hook, "unknown exception");
        }
    }

private:
    friend class GameObject;
    friend class Component;

    void AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system);
    void Fail(Component* c, const char* hook, const char* what);

    void ComponentAttached(Component* c);
    void Activate(Component* c);    // object became active or component enabled
    void Deactivate(Component* c);  // object became inactive or component disabled
    void Awaken(Component* c);
    void FlushStarts();
    void FlushAwakes();
    void RunPhase(std::vector<Component*>& list, void (Component::*hook)(), const char* name);
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    void ProcessDestroys();
    void ClearScene();
    void Compact();
    void DrainPosted();

    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<Component*> updateList, lateUpdateList, fixedUpdateList;
    std::vector<Component*> pendingStart, pendingAwake;
    struct TimedDestroy {
        Ref<Object> target;
        GameObject* object = nullptr;
        Component* component = nullptr;
        double at = 0;
    };
    std::vector<TimedDestroy> timedDestroys;
    // Handles, not pointers: OnDestroy may queue something that a later destruction in the same
    // pass frees (a child of another doomed object).
    std::vector<Ref<GameObject>> destroyQueue;
    std::vector<Ref<Component>> componentDestroyQueue;
    bool listsDirty = false;
    int buildDepth = 0;

    std::map<int, std::pair<std::string, std::function<void(World&)>>> scenes;
    std::optional<int> pendingScene;
    int sceneIndex = -1;
    std::unordered_map<std::string, Template> templates;

    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> services;
    std::vector<WorldSystem*> systems;  // ordered

    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;

    TimeState timeState;
    InputState inputState;
    TaskScheduler scheduler;
    World* previous = nullptr;
};

// Shorthands on the current world.
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
