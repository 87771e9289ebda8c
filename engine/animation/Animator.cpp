/*
 * Turns a controller's data and a frame's elapsed time into bone poses. The animation system calls
 * Evaluate on each active animator; that steps every layer's state machine, lets the clips write
 * into reusable pose buffers, blends those into one final pose and writes it to the transforms,
 * with root motion and inverse kinematics after it. Setting a controller compiles its names into
 * indices, so parameters must be rebuilt before compiling, and layers compiled before states are
 * reset. Bones are likewise numbered on first use, and poses, lookup tables and rest poses all
 * share that numbering. The compiled layers point into the controller, which the animator's shared
 * pointer keeps alive.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace engine {
namespace {

using Entry = AnimationPose::Entry;
using Type = AnimatorControllerParameterType;

// Linear search; null means this pose leaves the bone alone. The pointer goes stale once the
// vector grows or is cleared.
const Entry* FindEntry(const std::vector<Entry>& pose, int bone) {
    for (const Entry& e : pose)
        if (e.bone == bone) return &e;
    return nullptr;
}

}  // namespace

// ---- pose ----

BoneName::BoneName(std::string name) : text(std::move(name)) {
    // The table is shared by every BoneName in the process, so names may be built on several
    // threads; the lock covers both the size read and the insertion.
    static std::mutex mutex;
    static std::unordered_map<std::string, int> numbers;
    std::lock_guard<std::mutex> lock(mutex);
    // The size is read before the insertion, so the first name gets 0 and the second 1. A name
    // already present keeps its old number, because try_emplace does not overwrite.
    number = numbers.try_emplace(text, static_cast<int>(numbers.size())).first->second;
}

// Finds or creates the bone's single entry in this pose. The first write to bone 5 grows slotOf to
// 6, appends an entry and stores 1 in slotOf[5]; a second write reads that 1 and returns
// written[0]. The reference holds only until the next new bone, since written may reallocate.
Entry& AnimationPose::At(int bone) {
    const auto b = static_cast<std::size_t>(bone);
    if (b >= slotOf.size()) slotOf.resize(b + 1, 0);
    if (int slot = slotOf[b]) return written[static_cast<std::size_t>(slot - 1)];
    Entry& e = written.emplace_back();
    e.bone = bone;
    slotOf[b] = static_cast<int>(written.size());
    return e;
}

void AnimationPose::SetLocalRotation(const BoneName& bone, Quaternion rotation) {
    if (!owner) return;
    // BoneIndex numbers even a name that matches no object; such an entry is carried through
    // blending and skipped in Apply. Rotation and position have separate flags, so a clip may set
    // one and leave the other.
    Entry& e = At(owner->BoneIndex(bone));
    e.hasRotation = true;
    e.rotation = rotation;
}

void AnimationPose::SetLocalPosition(const BoneName& bone, Vector3 position) {
    if (!owner) return;
    Entry& e = At(owner->BoneIndex(bone));
    e.hasPosition = true;
    e.position = position;
}

Quaternion AnimationPose::restRotation(const BoneName& bone) const {
    if (!owner) return Quaternion::identity();
    int i = owner->BoneIndex(bone);
    // Called for its side effect: the first successful lookup records the rest pose read on the
    // next line. A bone never found returns its default-constructed value.
    owner->BoneTransform(i);
    return owner->bones[i].restRotation;
}

Vector3 AnimationPose::restPosition(const BoneName& bone) const {
    if (!owner) return {};
    int i = owner->BoneIndex(bone);
    owner->BoneTransform(i);
    return owner->bones[i].restPosition;
}

void AnimationPose::SetLocalRotation(std::string_view bone, Quaternion rotation) {
    if (!owner) return;
    Entry& e = At(owner->BoneIndex(bone));
    e.hasRotation = true;
    e.rotation = rotation;  // the transform normalises what is finally written
}

void AnimationPose::SetLocalPosition(std::string_view bone, Vector3 position) {
    if (!owner) return;
    Entry& e = At(owner->BoneIndex(bone));
    e.hasPosition = true;
    e.position = position;
}

Quaternion AnimationPose::restRotation(std::string_view bone) const {
    if (!owner) return Quaternion::identity();
    int i = owner->BoneIndex(bone);
    owner->BoneTransform(i);
    return owner->bones[i].restRotation;
}

Vector3 AnimationPose::restPosition(std::string_view bone) const {
    if (!owner) return {};
    int i = owner->BoneIndex(bone);
    owner->BoneTransform(i);
    return owner->bones[i].restPosition;
}

// ---- system ----

void AnimationSystem::Add(Animator* animator) {
    // A second Add of the same animator does nothing, otherwise it would be stepped twice a frame.
    if (std::find(animators.begin(), animators.end(), animator) == animators.end()) animators.push_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
    // The slot is emptied rather than erased because an animator can be removed while
    // BeforeLateUpdate walks the list; erasing would shift the next one into a place already
    // visited. The holes are closed after the walk.
    std::replace(animators.begin(), animators.end(), animator, static_cast<Animator*>(nullptr));
    dirty = true;
}

void AnimationSystem::BeforeLateUpdate() {
    const float dt = world.time().deltaTime;
    // Indexed, with the size read again each round, because a clip's code may add animators and
    // reallocate the vector. Those added during the walk are stepped in the same pass.
    for (std::size_t i = 0; i < animators.size(); ++i) {
        Animator* a = animators[i];
        if (!a || !a->isActiveAndEnabled()) continue;
        // Becomes true only when Evaluate returns normally, which is how a failure inside Guard is
        // noticed here.
        bool ok = false;
        world.Guard(a, "animation", [&] {
            a->Evaluate(dt);
            ok = true;
        });
        // A clip that threw once would throw every frame: stop animating that object.
        if (!ok) Remove(a);
    }
    if (dirty) {
        std::erase(animators, nullptr);
        dirty = false;
    }
}

// ---- animator: life cycle ----

void Animator::Awake() { gameObject().world().Service<AnimationSystem>().Add(this); }

void Animator::OnEnable() {
    // The rewind waits until the object is enabled again, so states stay readable while it is
    // disabled, but parameters set in that time are overwritten here.
    if (needsRewind) {
        ResetParameters();
        ResetStates();
        needsRewind = false;
    }
}

void Animator::OnDisable() {
    if (!keepAnimatorStateOnDisable) needsRewind = true;
}

void Animator::OnDestroy() {
    // FindService may give null, in which case there is no list left to leave.
    if (auto* system = gameObject().world().FindService<AnimationSystem>()) system->Remove(this);
}

// A fault found by Validate is logged and the controller is still used; Compile drops the
// transitions it cannot resolve. Until Compile clears them, the layers still point into the
// previous controller, so nothing before it may read them.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    if (controller) {
        std::string fault = controller->Validate();
        if (!fault.empty()) Log::Write("animator " + gameObject().name + ": " + fault + " (ignored)");
    }
    ResetParameters();
    Compile();
    ResetStates();
}

void Animator::Rebind() {
    // These three go together: boneIndex and boneById hold indices into bones. The rest pose is
    // taken again from wherever each bone stands at its next lookup.
    bones.clear();
    boneIndex.clear();
    boneById.clear();
    ResetParameters();
    ResetStates();
}

void Animator::Compile() {
    layers.clear();
    if (!controller) return;

    auto parameterIndex = [this](const std::string& n) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].name == n) return static_cast<int>(i);
        return -1;
    };
    for (const AnimatorControllerLayer& data : controller->layers) {
        Layer& layer = layers.emplace_back();
        // Points into the controller's own layer list, as do the transitions below, so the
        // controller must outlive the compiled layers.
        layer.data = &data;
        auto stateIndex = [&data](const std::string& n) {
            for (std::size_t i = 0; i < data.states.size(); ++i)
                if (data.states[i].name == n) return static_cast<int>(i);
            return -1;
        };
        layer.fromState.resize(data.states.size());
        for (const AnimatorState& s : data.states)
            layer.speedParameter.push_back(s.speedParameter.empty() ? -1 : parameterIndex(s.speedParameter));
        // An empty default name picks the first state, or -1 if there are no states. A name that
        // matches nothing also gives -1, and stepping and posing skip a layer without a current
        // state.
        layer.defaultState = data.defaultState.empty() ? (data.states.empty() ? -1 : 0) : stateIndex(data.defaultState);
        for (const AnimatorStateTransition& t : data.transitions) {
            Transition compiled;
            compiled.data = &t;
            compiled.to = stateIndex(t.to);
            // Here -1 can mean "from any state" or "unknown state"; the validity test separates
            // them by looking at whether the name is empty.
            int from = t.from.empty() ? -1 : stateIndex(t.from);
            bool valid = compiled.to >= 0 && (t.from.empty() || from >= 0);
            for (const AnimatorCondition& c : t.conditions) {
                int p = parameterIndex(c.parameter);
                // One unknown parameter discards the whole transition. ConditionsHold indexes
                // parameters without a range check and relies on this.
                valid = valid && p >= 0;
                compiled.conditions.push_back({c.mode, p, c.threshold});
            }
            if (!valid) continue;  // reported by Validate
            // Transitions keep the order they were declared in, and StepLayer takes the first that
            // is ready, so this order is their priority.
            if (t.from.empty())
                layer.fromAny.push_back(std::move(compiled));
            else
                layer.fromState[from].push_back(std::move(compiled));
        }
    }
}

void Animator::ResetParameters() {
    // Rebuilt in declaration order, so the compiled conditions' indices stay valid; parameters that
    // code added beyond the controller's are dropped.
    parameters.clear();
    if (!controller) return;
    for (const auto& p : controller->parameters) {
        // With duplicate names the first declaration wins, which keeps names unique in the list.
        if (Find(p.name)) continue;
        Parameter& q = parameters.emplace_back();
        q.name = p.name;
        q.type = p.type;
        q.f = p.defaultFloat;
        q.i = p.defaultInt;
        // A trigger starts unset even if the controller gives it a true default.
        q.b = p.type == Type::Trigger ? false : p.defaultBool;
    }
}

void Animator::ResetStates() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        Layer& layer = layers[i];
        // The base layer starts at full weight whatever its data says.
        layer.weight = i == 0 ? 1.0f : layer.data->defaultWeight;
        layer.next = -1;
        layer.current = -1;
        if (layer.defaultState >= 0) EnterState(layer, layer.defaultState, 0);
    }
}

// ---- parameters ----

Animator::Parameter* Animator::Find(std::string_view name) {
    for (Parameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Parameter* Animator::Find(std::string_view name) const {
    for (const Parameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// An existing parameter keeps its own type; the type argument counts only for a new one. New ones
// go at the end, so compiled indices stay valid, but the returned reference lasts only until the
// next addition.
Animator::Parameter& Animator::FindOrAdd(std::string_view name, AnimatorControllerParameterType type) {
    if (Parameter* p = Find(name)) return *p;
    Parameter& p = parameters.emplace_back();
    p.name = std::string(name);
    p.type = type;
    return p;
}

namespace {
// A float parameter read or written as an int saturates (NaN reads as 0).
int ToInt(float number, bool round) { return Mathf::ToInt(round ? std::round(number) : std::trunc(number)); }

// A value of another type is converted to the parameter's own type.
void Assign(float& f, int& i, bool& b, Type type, float number, bool truth) {
    // Only the field of the parameter's own type is written. Setting 2.5 on an Int parameter
    // stores 3, since std::round takes halves away from zero; on a Bool it stores true.
    switch (type) {
        case Type::Float:
            f = number;
            break;
        case Type::Int:
            i = ToInt(number, true);
            break;
        case Type::Bool:
        case Type::Trigger:
            b = truth;
            break;
    }
}
}  // namespace

void Animator::SetBool(std::string_view name, bool value) {
    Parameter& p = FindOrAdd(name, Type::Bool);
    Assign(p.f, p.i, p.b, p.type, value ? 1.0f : 0.0f, value);
}

bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name);
    if (!p) return false;
    switch (p->type) {
        case Type::Float:
            return p->f != 0;
        case Type::Int:
            return p->i != 0;
        default:
            return p->b;
    }
}

void Animator::SetFloat(std::string_view name, float value) {
    Parameter& p = FindOrAdd(name, Type::Float);
    Assign(p.f, p.i, p.b, p.type, value, value != 0);
}

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name);
    if (!p) return 0;
    switch (p->type) {
        case Type::Float:
            return p->f;
        case Type::Int:
            return static_cast<float>(p->i);
        default:
            return p->b ? 1.0f : 0.0f;
    }
}

void Animator::SetInteger(std::string_view name, int value) {
    Parameter& p = FindOrAdd(name, Type::Int);
    Assign(p.f, p.i, p.b, p.type, static_cast<float>(value), value != 0);
    if (p.type == Type::Int) p.i = value;  // exact beyond float precision
}

int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name);
    if (!p) return 0;
    switch (p->type) {
        case Type::Float:
            // Reading truncates although writing rounds: a Float parameter of 2.9 reads as 2,
            // while 2.9 written to an Int parameter is stored as 3.
            return ToInt(p->f, false);
        case Type::Int:
            return p->i;
        default:
            return p->b ? 1 : 0;
    }
}

void Animator::SetTrigger(std::string_view name) { FindOrAdd(name, Type::Trigger).b = true; }

void Animator::ResetTrigger(std::string_view name) {
    // Unlike SetTrigger, this does not add a missing parameter.
    if (Parameter* p = Find(name)) p->b = false;
}

// ---- layers and states ----

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount()) return 0;
    return layers[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer <= 0 || layer >= layerCount()) return;  // the base layer always counts fully
    // NaN and infinity count as 0, so they cannot reach the blend.
    layers[layer].weight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

// The result is always at least 0.0001, because NormalizedTime and PoseState divide by it. A state
// without a clip lasts one second; a zero, negative or non-finite length becomes the minimum.
float Animator::StateLength(const Layer& layer, int state) const {
    const AnimatorState& s = layer.data->states[state];
    float length = s.motion ? s.motion->length : 1.0f;
    return std::isfinite(length) && length > 1e-4f ? length : 1e-4f;
}

// The factors multiply: a state speed of 2, an animator speed of 0.5 and a parameter of 1.5 give
// 1.5. A negative result plays backwards, and a non-finite one stops the state.
float Animator::StateSpeed(const Layer& layer, int state) const {
    float v = layer.data->states[state].speed * speed;
    int p = layer.speedParameter[state];
    if (p >= 0) v *= GetFloat(parameters[p].name);
    return std::isfinite(v) ? v : 0.0f;
}

float Animator::NormalizedTime(const Layer& layer, int state, float time) const {
    // Not wrapped: 3 seconds into a 2 second state gives 1.5, so the whole part counts finished
    // cycles.
    return time / StateLength(layer, state);
}

AnimatorStateInfo Animator::Info(const Layer& layer, int state, float time) const {
    AnimatorStateInfo info;
    // A layer with no such state yields the default info, whose valid flag is false, so IsName and
    // IsTag fail as well.
    if (state < 0) return info;
    const AnimatorState& s = layer.data->states[state];
    info.name = s.name;
    info.tag = s.tag;
    info.normalizedTime = NormalizedTime(layer, state, time);
    info.length = StateLength(layer, state);
    info.speed = StateSpeed(layer, state);
    info.loop = s.loop;
    info.valid = true;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const Layer& l = layers[layer];
    return Info(l, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const Layer& l = layers[layer];
    return Info(l, l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const { return layer >= 0 && layer < layerCount() && layers[layer].next >= 0; }

bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer < 0 || layer >= layerCount()) return false;
    Layer& l = layers[layer];
    const auto& states = l.data->states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) {
            // Also restarts a state that is already current, and drops a cross-fade under way
            // because EnterState clears next.
            EnterState(l, static_cast<int>(i), std::isfinite(normalizedTime) ? normalizedTime : 0.0f);
            return true;
        }
    return false;
}

void Animator::EnterState(Layer& layer, int state, float normalizedTime) {
    layer.current = state;
    // Time is kept in seconds: entering a 2 second state at 0.5 starts it at 1 second.
    layer.time = normalizedTime * StateLength(layer, state);
    layer.entered = true;
    layer.next = -1;
}

// ---- the state machine ----

bool Animator::ConditionsHold(const Transition& t) const {
    // All conditions must hold. An empty list holds too, which lets a transition depend on its
    // exit time alone.
    for (const Condition& c : t.conditions) {
        const Parameter& p = parameters[c.parameter];
        // Each parameter is read both as a number and as a truth value, so any mode works with any
        // type: a set Bool compares as 1, and If on a number means it is not 0.
        float value =
            p.type == Type::Int ? static_cast<float>(p.i) : (p.type == Type::Float ? p.f : (p.b ? 1.0f : 0.0f));
        bool truth = p.type == Type::Bool || p.type == Type::Trigger ? p.b : value != 0;
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                holds = truth;
                break;
            case AnimatorConditionMode::IfNot:
                holds = !truth;
                break;
            case AnimatorConditionMode::Greater:
                holds = value > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = value < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                holds = value == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                holds = value != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const Layer& layer, const Transition& t, float before, float after) const {
    const float e = t.data->exitTime;
    // Without looping this stays true once the time is passed, so a condition met later can still
    // fire the transition.
    if (!layer.data->states[layer.current].loop) return after >= e;
    // A looping state passes its exit time once per cycle: e, e + 1, e + 2 ...
    return std::floor(after - e) >= 0 && std::floor(after - e) > std::floor(before - e);
}

void Animator::Fire(Layer& layer, const Transition& t) {
    // Every trigger the transition tests is consumed, whatever the condition's mode.
    for (const Condition& c : t.conditions)
        if (parameters[c.parameter].type == Type::Trigger) parameters[c.parameter].b = false;
    // In a cross-fade the old state stays current and the target waits in next until StepLayer
    // finishes the fade. A duration of zero or less switches at once.
    if (t.data->duration > 0) {
        layer.next = t.to;
        layer.nextTime = 0;
        layer.fadeElapsed = 0;
        layer.fadeDuration = t.data->duration;
    } else {
        EnterState(layer, t.to, 0);
    }
}

void Animator::StepLayer(Layer& layer, float dt) {
    if (layer.current < 0) return;
    float before = NormalizedTime(layer, layer.current, layer.time);
    // For a looping state at time 0 this turns the floor of 0 into -1, so the crossing test sees a
    // change.
    if (layer.entered) before -= 1e-6f;  // an exit time of 0 is reached on the first step
    layer.time += dt * StateSpeed(layer, layer.current);
    layer.entered = false;
    float after = NormalizedTime(layer, layer.current, layer.time);

    if (layer.next >= 0) {
        // A cross-fade runs to its end; nothing interrupts it.
        layer.nextTime += dt * StateSpeed(layer, layer.next);
        // The fade runs on unscaled frame time, so its length in seconds does not depend on the
        // speed of either state.
        layer.fadeElapsed += dt;
        if (layer.fadeElapsed >= layer.fadeDuration) {
            layer.current = layer.next;
            // The new state keeps the time it gathered during the fade, so its motion does not
            // jump. Its own transitions are first tested on the next step.
            layer.time = layer.nextTime;
            layer.next = -1;
        }
        return;
    }

    auto ready = [&](const Transition& t) {
        // With neither conditions nor exit time a transition would fire every frame.
        if (t.conditions.empty() && !t.data->hasExitTime) return false;
        if (t.data->hasExitTime && !ExitTimeReached(layer, t, before, after)) return false;
        return ConditionsHold(t);
    };
    // Transitions from any state come before those of the current state. At most one fires per
    // step: the return matters because Fire may change the current state, while before and after
    // belong to the old one.
    for (const Transition& t : layer.fromAny) {
        if (!t.data->canTransitionToSelf && t.to == layer.current) continue;
        if (ready(t)) return Fire(layer, t);
    }
    for (const Transition& t : layer.fromState[layer.current])
        if (ready(t)) return Fire(layer, t);
}

// ---- poses ----

int Animator::BoneIndex(std::string_view name) {
    auto it = boneIndex.find(name);
    if (it != boneIndex.end()) return it->second;
    int index = static_cast<int>(bones.size());
    // An unknown name gets a slot as well, so indices are dense and a failed search is remembered
    // per bone. Until Rebind, bones only grows and indices do not change.
    bones.emplace_back().name = std::string(name);
    boneIndex.emplace(std::string(name), index);
    return index;
}

int Animator::BoneIndex(const BoneName& name) {
    const auto id = static_cast<std::size_t>(name.id());
    // A default-constructed BoneName has no number and cannot be cached by it, so it is looked up
    // by its text.
    if (name.id() < 0) return BoneIndex(std::string_view(name.str()));
    if (id < boneById.size() && boneById[id] >= 0) return boneById[id];
    const int index = BoneIndex(std::string_view(name.str()));
    // Numbers are shared by the whole process, so this animator may see them with gaps; the gaps
    // are filled with -1, meaning not looked up yet.
    if (id >= boneById.size()) boneById.resize(id + 1, -1);
    boneById[id] = index;
    return index;
}

Transform* Animator::BoneTransform(int index) {
    Bone& b = bones[index];
    if (GameObject* g = b.object.get()) return &g->transform();
    // A bone that was destroyed (a skin swapped) is looked for once more; one never found is not.
    if (b.searched && !b.found) return nullptr;
    // Both flags are set before the search, so a failure is remembered and the hierarchy is not
    // searched again every frame.
    b.searched = true;
    b.found = false;
    // The animator's own object can be a bone too; it is tested by name before its descendants are
    // searched.
    Transform* t = gameObject().name == b.name ? &transform() : transform().FindDeep(b.name);
    if (!t) return nullptr;
    b.object = &t->gameObject();
    b.found = true;
    // The rest pose is the pose at the moment of finding, so a replacement for a destroyed bone
    // brings its own. It must be read before Apply first moves the bone.
    b.restRotation = t->localRotation();
    b.restPosition = t->localPosition();
    return t;
}

void Animator::PoseState(const Layer& layer, int state, float time, AnimationPose& pose) {
    const AnimatorState& s = layer.data->states[state];
    if (!s.motion || !s.motion->evaluate) return;
    const float length = StateLength(layer, state);
    AnimationClipContext context;
    // At 2.5 seconds in a 2 second clip, a looping state is posed at 0.5 and any other is held at
    // 2. The normalized time is passed on unwrapped, as 1.25.
    context.time = s.loop ? Mathf::Repeat(time, length) : std::clamp(time, 0.0f, length);
    context.normalizedTime = time / length;
    context.animator = this;
    s.motion->evaluate(pose, context);
}

namespace {
// Blends b over a by weight w into out. A channel only one side writes blends against the rest pose;
// with keepA, bones only a writes stay as a has them (a higher layer leaves them alone).
template <class RestOf>
void Blend(const std::vector<Entry>& a, const std::vector<Entry>& b, float w, bool keepA, RestOf rest,
           std::vector<Entry>& out) {
    // The output must be a different vector from both inputs, since it is emptied before they are
    // read.
    out.clear();
    auto mix = [&](const Entry* x, const Entry* y, int bone) {
        Entry e;
        e.bone = bone;
        auto [restRotation, restPosition] = rest(bone);
        if ((x && x->hasRotation) || (y && y->hasRotation)) {
            e.hasRotation = true;
            Quaternion from = x && x->hasRotation ? x->rotation : restRotation;
            // If only a turns the bone and w is 0.25, the result lies a quarter of the way to the
            // rest pose, or stays at a's rotation with keepA.
            Quaternion to = y && y->hasRotation ? y->rotation : (keepA ? from : restRotation);
            // At either end the rotation is taken as it is, without interpolation.
            e.rotation = w <= 0 ? from : (w >= 1 ? to : Quaternion::Slerp(from, to, w));
        }
        if ((x && x->hasPosition) || (y && y->hasPosition)) {
            e.hasPosition = true;
            Vector3 from = x && x->hasPosition ? x->position : restPosition;
            Vector3 to = y && y->hasPosition ? y->position : (keepA ? from : restPosition);
            e.position = Vector3::Lerp(from, to, w);
        }
        out.push_back(e);
    };
    // The first pass covers every bone of a, paired with b where possible; the second adds those
    // only b has, so no bone is mixed twice.
    for (const Entry& x : a) mix(&x, FindEntry(b, x.bone), x.bone);
    for (const Entry& y : b)
        if (!FindEntry(a, y.bone)) mix(nullptr, &y, y.bone);
}
}  // namespace

void Animator::Apply(const std::vector<Entry>& pose) {
    for (const Entry& e : pose) {
        Transform* t = BoneTransform(e.bone);
        // Bones without an object are skipped, and a channel no clip wrote keeps its present value
        // rather than returning to rest.
        if (!t) continue;
        if (e.hasRotation) t->SetLocalRotation(e.rotation);
        if (e.hasPosition) t->SetLocalPosition(e.position);
    }
}

void Animator::Evaluate(float deltaTime) {
    if (!controller) return;
    // A bad or negative time step becomes 0: the machines do not advance, but the pose is still
    // written.
    if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
    // All layers are stepped before any clip runs, so a clip that queries this animator sees every
    // layer at the same frame.
    for (Layer& layer : layers) StepLayer(layer, deltaTime);

    auto rest = [this](int bone) {
        BoneTransform(bone);
        return std::pair{bones[bone].restRotation, bones[bone].restPosition};
    };
    finalPose.clear();
    Vector3 rootVelocity;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        if (layer.current < 0) continue;
        layerPose.Clear();
        PoseState(layer, layer.current, layer.time, layerPose);
        const std::vector<Entry>* own = &layerPose.written;
        if (i == 0) rootVelocity = layerPose.rootVelocity;
        if (layer.next >= 0) {
            toPose.Clear();
            PoseState(layer, layer.next, layer.nextTime, toPose);
            // A fade that is 0.1 seconds into 0.4 gives the incoming state a weight of 0.25.
            float w = layer.fadeDuration > 0 ? std::clamp(layer.fadeElapsed / layer.fadeDuration, 0.0f, 1.0f) : 1.0f;
            Blend(layerPose.written, toPose.written, w, false, rest, faded);
            own = &faded;
            if (i == 0) rootVelocity = Vector3::Lerp(layerPose.rootVelocity, toPose.rootVelocity, w);
        }
        float weight = i == 0 ? 1.0f : layer.weight;
        if (weight <= 0) continue;
        // A partly weighted layer over an empty pose does not come here; it is blended up from the
        // rest pose instead.
        if (finalPose.empty() && weight >= 1) {
            finalPose = *own;  // the usual case: the base layer alone
            continue;
        }
        // Here keepA is true, so a higher layer changes only the channels it writes; the
        // cross-fade above passes false so that both states count equally.
        Blend(finalPose, *own, weight, true, rest, merged);
        // Blend cannot write into its own input, so the result is built in merged and swapped in,
        // which also keeps both buffers' memory for reuse.
        finalPose.swap(merged);
    }
    // The pose goes to the transforms first, because inverse kinematics bends bones that are
    // already posed.
    Apply(finalPose);
    ApplyRootMotion(rootVelocity, deltaTime);
    SolveIk();
}

}  // namespace engine
