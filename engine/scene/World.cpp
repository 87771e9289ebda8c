/*
 * Runs a game world: it creates objects, drives their components through Awake, OnEnable, Start,
 * the frame phases and OnDestroy, and swaps scenes. Attached components enter the phase lists at
 * once, get Awake when the outermost build scope closes, and become eligible for the phases after
 * FlushStarts. Step then runs tasks, systems and hooks in a fixed order, leaving queued
 * destruction and scene changes to the end of the frame. Removal writes null into the phase lists,
 * and Compact drops the nulls later, so loops by index keep their positions. The free functions
 * and the Time facade at the end forward to the current world.
 */
#include "engine/scene/World.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {
// Worlds form a chain through previous: creating one makes it current, and destroying the current
// one hands the place back to the world that was current when it was created.
World* gCurrent = nullptr;
}  // namespace

World::World() : previous(gCurrent) {
    gCurrent = this;
    // A task's exception arrives as an exception_ptr, so it is rethrown here to reach its message.
    // The task's component is then marked failed, just as when a hook throws.
    scheduler.onError = [this](Component* c, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Fail(c, "task", e.what());
        } catch (...) {
            Fail(c, "task", "unknown exception");
        }
    };
}

World::~World() {
    // Teardown order matters: tasks stop first, then objects die while the services still exist
    // and this world is normally still current, so OnDestroy can use both.
    scheduler.StopAll();
    // Children go with their roots; destroy roots until nothing is left.
    while (!objects.empty()) {
        // The newest object may be a child, so its root is looked up. Each pass removes at least
        // that root with everything below it.
        DestroyNow(&objects.back()->transform().root()->gameObject());
    }
    // The ordered list holds bare pointers into services, so it is emptied before their owners
    // are.
    systems.clear();
    services.clear();
    if (gCurrent == this) gCurrent = previous;
}

World* World::current() { return gCurrent; }
void World::MakeCurrent() { gCurrent = this; }

// Scopes nest by counting: with two open the depth is 2, the inner close brings it to 1 and does
// nothing, and the outer close reaches 0 and runs the waiting Awakes.
World::BuildScope::BuildScope(World& w) : world(w) { ++world.buildDepth; }
World::BuildScope::~BuildScope() {
    if (--world.buildDepth == 0) world.FlushAwakes();
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    // The world owns the object from here on. The returned pointer survives growth of the vector,
    // because only the unique_ptr moves.
    objects.push_back(std::move(object));
    if (parent) raw->transform().SetParent(parent, false);
    return raw;
}

void World::RegisterTemplate(Template t) {
    std::string key = t.name;
    // Registering a name again replaces the stored template.
    templates[key] = std::move(t);
}

// The pointer stays good while other names are registered, since unordered_map does not move its
// elements, but registering the same name overwrites what it points to.
const Template* World::FindTemplate(const std::string& name) const {
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : &it->second;
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
    if (!t.build) return nullptr;
    GameObject* made = nullptr;
    {
        // The inner block closes the scope before the return, so Awake runs with the parent
        // already set. Inside a caller's own scope, Awake waits for that one instead.
        BuildScope scope(*this);
        made = t.build(*this);
        if (made && parent) made->transform().SetParent(parent, false);
    }
    return made;
}

GameObject* World::Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!t.build) return nullptr;
    GameObject* made = nullptr;
    {
        BuildScope scope(*this);
        made = t.build(*this);
        if (made) {
            if (parent) made->transform().SetParent(parent, false);
            // World placement comes after parenting, because the setters work out local values
            // from the parent. Under an unrotated, unscaled parent at x = 10, a position of x = 12
            // is stored as local x = 2.
            made->transform().SetPosition(position);
            made->transform().SetRotation(rotation);
        }
    }
    return made;
}

GameObject* World::Instantiate(const std::string& name, Vector3 position, Quaternion rotation, Transform* parent) {
    const Template* t = FindTemplate(name);
    if (!t) {
        Log::Write("no template named " + name);
        return nullptr;
    }
    return Instantiate(*t, position, rotation, parent);
}

void World::ComponentAttached(Component* c) {
    // Listing happens even for inactive or not yet awakened components; RunPhase skips them until
    // they have started and are enabled.
    if (c->phases & detail::PhaseUpdate) updateList.push_back(c);
    if (c->phases & detail::PhaseLateUpdate) lateUpdateList.push_back(c);
    if (c->phases & detail::PhaseFixedUpdate) fixedUpdateList.push_back(c);
    if (buildDepth > 0) {
        pendingAwake.push_back(c);
        return;
    }
    if (c->owner->activeInHierarchy()) Activate(c);
}

void World::FlushAwakes() {
    // Awake may build more objects (inside a new scope or not); walk by index.
    for (std::size_t i = 0; i < pendingAwake.size(); ++i) {
        Component* c = pendingAwake[i];
        if (!c || c->isDestroying()) continue;  // destroyed before its scope closed
        if (c->owner->activeInHierarchy()) Activate(c);
    }
    pendingAwake.clear();
}

void World::Awaken(Component* c) {
    if (c->awoken) return;
    // Set before the hook runs, so that activating the component again from inside its own Awake
    // does not repeat it.
    c->awoken = true;
    Guard(c, "Awake", [c] { c->Awake(); });
    pendingStart.push_back(c);
}

void World::Activate(Component* c) {
    if (buildDepth > 0 && !c->awoken) return;  // the scope's end awakens it
    if (c->isDestroying() || c->failed) return;
    Awaken(c);
    // Checked afresh after Awake, which may have disabled the component or deactivated its object.
    // enableSent pairs the hooks: OnDisable is sent only after an OnEnable, and once for each.
    if (c->isEnabled && !c->enableSent && c->owner->activeInHierarchy()) {
        c->enableSent = true;
        Guard(c, "OnEnable", [c] { c->OnEnable(); });
    }
}

void World::Deactivate(Component* c) {
    if (c->enableSent) {
        c->enableSent = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    // Deactivating the object ends its tasks; disabling only the component does not.
    if (!c->owner->activeInHierarchy()) scheduler.StopAll(c);
}

void World::Fail(Component* c, const char* hook, const char* what) {
    std::string who = c ? c->owner->name : std::string("?");
    // Gives lines such as "exception in Player Update: index out of range". Once failed is set,
    // Activate refuses the component.
    Log::Write("exception in " + who + " " + hook + ": " + what);
    if (c) c->failed = true;
}

void World::FlushStarts() {
    // Walks by index because a Start may add components, which are appended here and started in
    // this same pass. An entry that is inactive now stays in the list for a later flush.
    for (std::size_t i = 0; i < pendingStart.size(); ++i) {
        Component* c = pendingStart[i];
        if (!c || c->started) {
            pendingStart[i] = nullptr;
            continue;
        }
        if (c->isDestroying() || !c->isActiveAndEnabled()) continue;  // starts when it is enabled
        c->started = true;
        // Cleared before the hook, while i surely still names this entry; the empty slots are
        // erased after the loop.
        pendingStart[i] = nullptr;
        Guard(c, "Start", [c] { c->Start(); });
    }
    std::erase(pendingStart, nullptr);
}

void World::RunPhase(std::vector<Component*>& list, void (Component::*hook)(), const char* name) {
    // Components added during the phase wait for the next frame (they have not started).
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started || !c->isActiveAndEnabled()) continue;
        Guard(c, name, [c, hook] { (c->*hook)(); });
    }
}

void World::Step(float frameTime) {
    // A negative frame time counts as zero, and a long stall is cut to the maximum, which also
    // limits how many physics steps one frame has to catch up on.
    float unscaled = std::clamp(frameTime, 0.0f, Time::maximumDeltaTime);
    timeState.unscaledDeltaTime = unscaled;
    // With a time scale of 0, game time stands still and no new physics steps fall due, yet Update
    // and LateUpdate still run.
    timeState.deltaTime = unscaled * timeState.timeScale;
    timeState.time += timeState.deltaTime;
    timeState.unscaledTime += unscaled;
    ++timeState.frameCount;
    scheduler.BeginFrame();

    FlushStarts();

    // As many physics steps as the game time needs, each followed by its callbacks.
    constexpr double step = Time::fixedStep;
    // Physics time trails game time by less than a step. If the step were 0.02 and game time went
    // from 0 to 0.05, steps would end at 0.02 and 0.04, and the last 0.01 would wait for the next
    // frame. The small tolerance keeps rounding from delaying a step that is due.
    while (timeState.fixedTime + step <= timeState.time + 1e-7) {
        timeState.fixedTime += step;
        // While this is set, Time::deltaTime and Time::time answer with the fixed step and physics
        // time, so the same code works in either kind of update.
        timeState.inFixedStep = true;
        RunPhase(fixedUpdateList, &Component::FixedUpdate, "FixedUpdate");
        for (WorldSystem* s : systems) s->FixedStep(Time::fixedStep);
        scheduler.ResumeWaiting(WaitKind::PhysicsStep);
        timeState.inFixedStep = false;
    }

    // A second flush, so components created during the physics steps get Start before this frame's
    // Update.
    FlushStarts();
    RunPhase(updateList, &Component::Update, "Update");
    scheduler.ResumeWaiting(WaitKind::NextFrame);
    scheduler.AdvanceSeconds(timeState.deltaTime);
    DrainPosted();
    for (WorldSystem* s : systems) s->BeforeLateUpdate();
    RunPhase(lateUpdateList, &Component::LateUpdate, "LateUpdate");
    for (WorldSystem* s : systems) s->Render();
    scheduler.ResumeWaiting(WaitKind::EndOfFrame);
    for (WorldSystem* s : systems) s->EndFrame();

    ProcessDestroys();
    if (pendingScene) {
        int index = *pendingScene;
        // Reset before loading, so a LoadScene called by the builder is kept for the end of the
        // next frame.
        pendingScene.reset();
        LoadSceneNow(index);
    }
    Compact();
}

void World::Destroy(GameObject* object, float delay) {
    if (!object || object->isDestroying()) return;
    if (delay > 0) {
        // The object is not marked yet, so it can still be found, or destroyed sooner. In that
        // case the handle goes null and the entry is dropped.
        timedDestroys.push_back({Ref<Object>(object), object, nullptr, timeState.time + delay});
        return;
    }
    // Marked at once although the deletion waits: the Find functions skip it from now on, and a
    // second Destroy does nothing.
    object->destroying = true;
    destroyQueue.push_back(object);
}

void World::Destroy(Component* component, float delay) {
    if (!component || component->isDestroying()) return;
    if (delay > 0) {
        timedDestroys.push_back({Ref<Object>(component), nullptr, component, timeState.time + delay});
        return;
    }
    component->destroying = true;
    componentDestroyQueue.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    // The mark goes on the root because ClearScene looks only at roots, so the whole hierarchy
    // around the object survives.
    if (object) object->transform().root()->gameObject().persistent = true;
}

void World::ProcessDestroys() {
    for (auto& t : timedDestroys) {
        // The tolerance lets a time due at 2.0 count as reached at 1.9999995. The Destroy calls
        // below pass no delay, so they fill the other queues and do not grow the vector being
        // walked.
        if (!t.target || timeState.time + 1e-6 < t.at) continue;
        if (t.object) Destroy(t.object);
        if (t.component) Destroy(t.component);
        t.target = nullptr;
    }
    std::erase_if(timedDestroys, [](const TimedDestroy& t) { return !t.target; });

    // OnDestroy may destroy more; loop until the queues are empty.
    while (!componentDestroyQueue.empty() || !destroyQueue.empty()) {
        // Each pass works on a queue moved aside, so hooks can add to the member queues without
        // disturbing the loop. Handles whose target died earlier in the pass are null and skipped.
        auto components = std::move(componentDestroyQueue);
        componentDestroyQueue.clear();
        for (auto& c : components)
            if (c) DestroyComponentNow(c.get());
        auto queue = std::move(destroyQueue);
        destroyQueue.clear();
        for (auto& r : queue)
            if (r) DestroyNow(r.get());
    }
}

void World::DestroyComponentNow(Component* c) {
    GameObject* owner = c->owner;
    auto& parts = owner->parts;
    auto it = std::find_if(parts.begin(), parts.end(), [c](auto& p) { return p.get() == c; });
    if (it == parts.end()) return;
    c->destroying = true;
    if (c->enableSent) {
        c->enableSent = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    // A component that never had Awake gets no OnDestroy either.
    if (c->awoken) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    scheduler.StopAll(c);
    // Entries are nulled, not erased, because a phase or flush may be walking these lists by
    // index.
    for (auto* list : {&updateList, &lateUpdateList, &fixedUpdateList, &pendingStart, &pendingAwake})
        std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
    listsDirty = true;
    // Handles to the component go null before its memory is freed.
    c->Expire();
    // Find again: OnDestroy may have added components and moved the vector.
    it = std::find_if(parts.begin(), parts.end(), [c](auto& p) { return p.get() == c; });
    std::unique_ptr<Component> doomed = std::move(*it);
    // Taken out of the object's parts before its destructor runs, so code called from there no
    // longer meets it in the list.
    parts.erase(it);
    doomed.reset();
}

void World::DestroyNow(GameObject* object) {
    object->destroying = true;
    while (!object->transform().Children().empty()) DestroyNow(&object->transform().Children().back()->gameObject());
    // All components are marked before the first hook runs, so a hook that calls Destroy on a
    // sibling component queues nothing.
    for (auto& p : object->parts) p->destroying = true;
    while (!object->parts.empty()) DestroyComponentNow(object->parts.back().get());
    // Leaving the parent's child list is what lets the parent's own loop over its children come to
    // an end.
    object->transform().SetParent(nullptr, false);
    object->Expire();
    // From the back: what dies soonest (shots, effects) was made last, and so is found at once.
    auto found = std::find_if(objects.rbegin(), objects.rend(), [object](auto& o) { return o.get() == object; });
    if (found != objects.rend()) {
        // A reverse iterator's base() points one place further on: for the last object it is
        // end(), and prev steps back to the object itself.
        auto it = std::prev(found.base());
        std::unique_ptr<GameObject> doomed = std::move(*it);
        objects.erase(it);
    }
}

void World::Compact() {
    // Only the phase lists are cleaned here; FlushStarts and FlushAwakes empty their own lists.
    if (!listsDirty) return;
    listsDirty = false;
    for (auto* list : {&updateList, &lateUpdateList, &fixedUpdateList}) std::erase(*list, nullptr);
}

void World::ClearScene() {
    // Roots are collected first, as handles, because DestroyNow erases from objects and a hook may
    // destroy another root meanwhile.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : objects)
        if (!o->transform().parent() && !o->persistent) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (r) DestroyNow(r.get());
    Compact();
}

void World::RegisterScene(int buildIndex, std::string name, std::function<void(World&)> builder) {
    scenes[buildIndex] = {std::move(name), std::move(builder)};
}

// Only the last request in a frame counts, and an unknown index is not noticed until the load at
// the frame's end.
void World::LoadScene(int buildIndex) { pendingScene = buildIndex; }

bool World::LoadSceneNow(int buildIndex) {
    auto it = scenes.find(buildIndex);
    // Checked before anything is cleared, so a wrong index leaves the running scene as it is.
    if (it == scenes.end()) {
        Log::Write("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    ClearScene();
    sceneIndex = buildIndex;
    timeState.levelLoadTime = timeState.time;
    // Held until the return, so the scene's Awakes run once the builder has finished and all its
    // objects exist.
    BuildScope scope(*this);
    it->second.second(*this);
    return true;
}

std::string World::activeSceneName() const {
    auto it = scenes.find(sceneIndex);
    return it == scenes.end() ? std::string() : it->second.first;
}

// Scans in creation order, so among equal names the oldest active object wins. The cost grows with
// the number of objects.
GameObject* World::Find(std::string_view name) const {
    for (auto& o : objects)
        if (o->activeInHierarchy() && !o->isDestroying() && o->name == name) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects)
        if (o->activeInHierarchy() && !o->isDestroying() && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects)
        if (o->activeInHierarchy() && !o->isDestroying() && o->tag == tag) out.push_back(o.get());
    return out;
}

void World::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(fn));
}

void World::DrainPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        // Swapping under the lock and calling outside it lets a completion call Post without
        // deadlock; what it posts runs in the next frame.
        batch.swap(posted);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Write(std::string("exception in completion: ") + e.what());
        } catch (...) {
            Log::Write("exception in completion: unknown exception");
        }
    }
}

void World::AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system) {
    WorldSystem* raw = system.get();
    services[type] = std::move(system);
    // Two systems on one entry would fall back to the order of first use, which varies by scene.
    assert(std::none_of(systems.begin(), systems.end(), [&](WorldSystem* s) { return s->order() == raw->order(); }) &&
           "two world systems share one SystemOrder entry");
    // The map owns the system and this list only orders it, so both must be filled together.
    systems.push_back(raw);
    std::stable_sort(systems.begin(), systems.end(),
                     [](WorldSystem* a, WorldSystem* b) { return a->order() < b->order(); });
}

void Destroy(GameObject* object, float delay) { World::current()->Destroy(object, delay); }
void Destroy(Component* component, float delay) { World::current()->Destroy(component, delay); }
GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    return World::current()->Instantiate(t, position, rotation, parent);
}
GameObject* Instantiate(const Template& t, Transform* parent) { return World::current()->Instantiate(t, parent); }
void DontDestroyOnLoad(GameObject* object) { World::current()->DontDestroyOnLoad(object); }

// Time facade.
namespace {
TimeState& T() {
    assert(World::current() && "time read without a world");
    return World::current()->time();
}
}  // namespace

float Time::deltaTime() { return T().inFixedStep ? fixedStep : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return fixedStep; }
float Time::time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
double Time::timeAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
// Uses frame time even inside a physics step, unlike time().
float Time::timeSinceLevelLoad() { return static_cast<float>(T().time - T().levelLoadTime); }
float Time::timeScale() { return T().timeScale; }
// Negative scales become 0. The new scale reaches deltaTime at the next Step, where it is
// multiplied in.
void Time::SetTimeScale(float scale) { T().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedStep; }

}  // namespace engine
