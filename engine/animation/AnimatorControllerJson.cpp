/*
 * Turns JSON text into an AnimatorController, taking clips by name from a registry that has to be
 * filled beforehand. Parameters are read first, then each layer's states, then its transitions,
 * because the later parts are checked against names the earlier ones stored. One Reader goes
 * through all these steps and holds the first fault as a path and a reason; the loops stop once it
 * is set. The controller is handed out only when no fault was recorded, so a half-filled one is
 * dropped. Loading from disk wraps the text parser and puts the file's path before its error.
 */
#include "engine/animation/AnimatorControllerJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace engine {

// Registering a name again replaces the map entry only: a controller that already holds the
// earlier clip keeps it through its shared pointer.
void AnimationClipRegistry::Register(std::string name, float length, ProceduralClip evaluate) {
    auto clip = std::make_shared<AnimationClip>();
    // Copied, not moved, since the name is still needed as the map key below.
    clip->name = name;
    clip->length = length;
    clip->evaluate = std::move(evaluate);
    clips[std::move(name)] = std::move(clip);
}

// The map's transparent comparison lets a string_view be looked up without building a string. An
// unknown name gives null, which ReadStates reports as a fault.
std::shared_ptr<const AnimationClip> AnimationClipRegistry::Find(std::string_view name) const {
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second;
}

namespace {

using Json = nlohmann::json;

std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Reads fields of one JSON object; the first fault is kept with its path and every later read is skipped.
class Reader {
public:
    std::string error;

    // Keeps the first fault only, so follow-on faults can't hide the cause. Always returns false,
    // so a reader can fail and return in one statement.
    bool Fail(const std::string& path, const std::string& why) {
        if (error.empty()) error = (path.empty() ? std::string("top level") : path) + ": " + why;
        return false;
    }
    bool ok() const { return error.empty(); }

    // Only the named keys may appear, so a misspelt key is reported instead of silently ignored.
    bool Keys(const Json& object, const std::string& path, std::initializer_list<const char*> allowed) {
        // Also catches array elements that are not objects, so call this before reading fields
        // from the element.
        if (!object.is_object()) return Fail(path, "expected an object");
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool known = false;
            for (const char* k : allowed) known = known || it.key() == k;
            if (!known) return Fail(Join(path, it.key()), "unknown key");
        }
        return ok();
    }

    // An absent optional key leaves out as it was, so the struct's own default stands. A required
    // string must be present and not empty. Returning ok() rather than true means a good read
    // after an earlier fault still gives false.
    bool String(const Json& object, const char* key, const std::string& path, std::string& out, bool required) {
        auto it = object.find(key);
        if (it == object.end()) return required ? Fail(Join(path, key), "missing") : ok();
        if (!it->is_string()) return Fail(Join(path, key), "expected a string");
        out = it->get<std::string>();
        if (required && out.empty()) return Fail(Join(path, key), "empty");
        return ok();
    }

    bool Number(const Json& object, const char* key, const std::string& path, float& out, float lo, float hi) {
        auto it = object.find(key);
        if (it == object.end()) return ok();
        if (!it->is_number()) return Fail(Join(path, key), "expected a number");
        double v = it->get<double>();
        // Compared as a double before narrowing, so a value too large for a float is refused
        // before the cast. Both bounds are allowed values.
        if (!std::isfinite(v) || v < lo || v > hi) return Fail(Join(path, key), "out of range");
        out = static_cast<float>(v);
        return ok();
    }

    bool Bool(const Json& object, const char* key, const std::string& path, bool& out) {
        auto it = object.find(key);
        if (it == object.end()) return ok();
        if (!it->is_boolean()) return Fail(Join(path, key), "expected true or false");
        out = it->get<bool>();
        return ok();
    }

    // Null has two meanings: an optional array that is absent, or a fault. Callers that must tell
    // them apart check ok(). The pointer refers into the parsed document and lasts only as long as
    // it does.
    const Json* Array(const Json& object, const char* key, const std::string& path, bool required) {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) Fail(Join(path, key), "missing");
            return nullptr;
        }
        if (!it->is_array()) {
            Fail(Join(path, key), "expected an array");
            return nullptr;
        }
        return &*it;
    }
};

// Bound passed to Number for floats that have no narrower range of their own.
constexpr float big = 1e9f;

// Names an array element for error paths: "layers[0]", "states" and 2 give "layers[0].states[2]";
// an empty path gives just "layers[0]".
std::string At(const std::string& path, const char* key, std::size_t index) {
    return Join(path, key) + "[" + std::to_string(index) + "]";
}

// Has to run before any layer is read, as speed parameters and conditions are checked against the
// list it fills.
void ReadParameters(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Array(root, "parameters", "", false);
    if (!list) return;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
        const Json& p = (*list)[i];
        std::string path = At("", "parameters", i);
        if (!r.Keys(p, path, {"name", "type", "default"})) return;
        AnimatorControllerParameter& out = c.parameters.emplace_back();
        std::string type;
        if (!r.String(p, "name", path, out.name, true) || !r.String(p, "type", path, type, true)) return;
        if (!seen.insert(out.name).second) {
            r.Fail(path + ".name", "\"" + out.name + "\" is declared twice");
            return;
        }
        auto d = p.find("default");
        if (type == "float") {
            out.type = AnimatorControllerParameterType::Float;
            r.Number(p, "default", path, out.defaultFloat, -big, big);
        } else if (type == "int") {
            out.type = AnimatorControllerParameterType::Int;
            float v = 0;
            // Half of int's range on either side, about ±1.07 billion, leaves room for float
            // rounding at the limits, so the cast to int below can't overflow.
            r.Number(p, "default", path, v, static_cast<float>(std::numeric_limits<int>::min() / 2),
                     static_cast<float>(std::numeric_limits<int>::max() / 2));
            // 3.0 passes as 3, while 2.5 differs from its floor of 2 and is refused. After a
            // failed read v is still 0, so the cast stays valid.
            if (r.ok() && v != std::floor(v)) r.Fail(path + ".default", "expected a whole number");
            out.defaultInt = static_cast<int>(v);
        } else if (type == "bool") {
            out.type = AnimatorControllerParameterType::Bool;
            r.Bool(p, "default", path, out.defaultBool);
        } else if (type == "trigger") {
            out.type = AnimatorControllerParameterType::Trigger;
            // The key's mere presence is the fault, even with the value false.
            if (d != p.end()) r.Fail(path + ".default", "a trigger has no default");
        } else {
            r.Fail(path + ".type", "\"" + type + "\" is not float, int, bool or trigger");
        }
    }
}

bool HasParameter(const AnimatorController& c, const std::string& name) {
    for (const auto& p : c.parameters)
        if (p.name == name) return true;
    return false;
}

void ReadStates(Reader& r, const Json& layer, const std::string& path, const AnimatorController& c,
                const AnimationClipRegistry& clips, AnimatorControllerLayer& out) {
    const Json* list = r.Array(layer, "states", path, true);
    if (!list) return;
    if (list->empty()) {
        r.Fail(Join(path, "states"), "a layer needs at least one state");
        return;
    }
    // Local to one call, so names must be unique within a layer, but two layers may both have an
    // "Idle".
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
        const Json& s = (*list)[i];
        std::string at = At(path, "states", i);
        if (!r.Keys(s, at, {"name", "tag", "clip", "speed", "speedParameter", "loop"})) return;
        AnimatorState& state = out.states.emplace_back();
        std::string clip;
        // These reads run on without checks in between: the first fault is the one kept, and the
        // single test after them stops the work.
        r.String(s, "name", at, state.name, true);
        r.String(s, "tag", at, state.tag, false);
        r.String(s, "clip", at, clip, false);
        r.Number(s, "speed", at, state.speed, -big, big);
        r.String(s, "speedParameter", at, state.speedParameter, false);
        r.Bool(s, "loop", at, state.loop);
        if (!r.ok()) return;
        // "*" is reserved because ReadTransitions reads it as any state. The chain ends at the
        // first fault, and its clip test also stores the clip found; with no clip name, motion
        // stays null.
        if (state.name == "*")
            r.Fail(at + ".name", "\"*\" stands for any state");
        else if (!seen.insert(state.name).second)
            r.Fail(at + ".name", "\"" + state.name + "\" is declared twice");
        else if (!clip.empty() && !(state.motion = clips.Find(clip)))
            r.Fail(at + ".clip", "no clip named \"" + clip + "\"");
        else if (!state.speedParameter.empty() && !HasParameter(c, state.speedParameter))
            r.Fail(at + ".speedParameter", "no parameter named \"" + state.speedParameter + "\"");
    }
}

bool HasState(const AnimatorControllerLayer& layer, const std::string& name) {
    for (const auto& s : layer.states)
        if (s.name == name) return true;
    return false;
}

// Needs this layer's states already in out, since both ends of a transition are looked up there.
void ReadTransitions(Reader& r, const Json& layer, const std::string& path, const AnimatorController& c,
                     AnimatorControllerLayer& out) {
    const Json* list = r.Array(layer, "transitions", path, false);
    if (!list) return;
    for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
        const Json& t = (*list)[i];
        std::string at = At(path, "transitions", i);
        if (!r.Keys(t, at, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"}))
            return;
        AnimatorStateTransition& tr = out.transitions.emplace_back();
        r.String(t, "from", at, tr.from, true);
        r.String(t, "to", at, tr.to, true);
        r.Bool(t, "hasExitTime", at, tr.hasExitTime);
        r.Number(t, "exitTime", at, tr.exitTime, 0, big);
        r.Number(t, "duration", at, tr.duration, 0, big);
        r.Bool(t, "canTransitionToSelf", at, tr.canTransitionToSelf);
        if (!r.ok()) return;
        // Stored as an empty source, the controller's own mark for any state. An empty "from" in
        // the JSON was already refused as a required string, so "*" is the only way to write it.
        if (tr.from == "*")
            tr.from.clear();
        else if (!HasState(out, tr.from)) {
            r.Fail(at + ".from", "no state named \"" + tr.from + "\"");
            return;
        }
        if (!HasState(out, tr.to)) {
            r.Fail(at + ".to", "no state named \"" + tr.to + "\"");
            return;
        }
        const Json* conditions = r.Array(t, "conditions", at, false);
        // Separates a faulty "conditions" value from an absent one, as Array returns null for
        // both.
        if (!r.ok()) return;
        // Without conditions or an exit time, nothing would say when the transition should fire.
        // An absent array is caught here, an empty one by the same test after the loop.
        if (!conditions && !tr.hasExitTime) {
            r.Fail(at, "needs conditions or an exit time");
            return;
        }
        if (!conditions) continue;
        for (std::size_t k = 0; k < conditions->size() && r.ok(); ++k) {
            const Json& cj = (*conditions)[k];
            std::string cat = At(at, "conditions", k);
            if (!r.Keys(cj, cat, {"parameter", "mode", "threshold"})) return;
            AnimatorCondition cond;
            std::string mode;
            r.String(cj, "parameter", cat, cond.parameter, true);
            r.String(cj, "mode", cat, mode, true);
            r.Number(cj, "threshold", cat, cond.threshold, -big, big);
            if (!r.ok()) return;
            static const std::pair<const char*, AnimatorConditionMode> modes[] = {
                {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
                {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
                {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual}};
            bool known = false;
            // Mode names must match exactly, including case: "ifNot" is found, "IfNot" is
            // reported.
            for (const auto& [n, m] : modes)
                if (mode == n) {
                    cond.mode = m;
                    known = true;
                }
            if (!known)
                r.Fail(cat + ".mode", "\"" + mode + "\" is not if, ifNot, greater, less, equals or notEqual");
            else if (!HasParameter(c, cond.parameter))
                r.Fail(cat + ".parameter", "no parameter named \"" + cond.parameter + "\"");
            else
                tr.conditions.push_back(std::move(cond));
        }
        if (r.ok() && tr.conditions.empty() && !tr.hasExitTime) r.Fail(at, "needs conditions or an exit time");
    }
}

}  // namespace

AnimatorControllerResult ParseAnimatorController(std::string_view text, const AnimationClipRegistry& clips) {
    // Declared outside the try block because the array pointers used below refer into it.
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        return {nullptr, e.what()};  // says the line and column
    }
    Reader r;
    auto c = std::make_shared<AnimatorController>();
    // Refuses a top level that is not an object, such as a bare array, before any field is looked
    // up.
    if (!r.Keys(root, "", {"name", "parameters", "layers"})) return {nullptr, r.error};
    r.String(root, "name", "", c->name, false);
    ReadParameters(r, root, *c);
    const Json* layers = r.ok() ? r.Array(root, "layers", "", true) : nullptr;
    if (r.ok() && layers && layers->empty()) r.Fail("layers", "at least one layer is needed");
    for (std::size_t i = 0; layers && i < layers->size() && r.ok(); ++i) {
        const Json& l = (*layers)[i];
        std::string path = At("", "layers", i);
        // Leaves the loop rather than the function, so the fault is returned by the common check
        // at the end.
        if (!r.Keys(l, path, {"name", "weight", "defaultState", "states", "transitions"})) break;
        AnimatorControllerLayer& layer = c->layers.emplace_back();
        r.String(l, "name", path, layer.name, false);
        r.Number(l, "weight", path, layer.defaultWeight, 0, 1);
        r.String(l, "defaultState", path, layer.defaultState, false);
        ReadStates(r, l, path, *c, clips, layer);
        // Can only be checked once the states are read. An empty name is accepted and means the
        // first state.
        if (r.ok() && !layer.defaultState.empty() && !HasState(layer, layer.defaultState))
            r.Fail(path + ".defaultState", "no state named \"" + layer.defaultState + "\"");
        if (r.ok()) ReadTransitions(r, l, path, *c, layer);
    }
    if (!r.ok()) return {nullptr, r.error};
    return {std::move(c), {}};
}

AnimatorControllerResult LoadAnimatorController(const std::string& path, const AnimationClipRegistry& clips) {
    // Binary mode keeps line endings as they are in the file, so the parser sees its exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {nullptr, path + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file arrives as empty text, which is not valid JSON, so it ends as a parse error
    // and not as an empty controller.
    AnimatorControllerResult result = ParseAnimatorController(text.str(), clips);
    if (!result) result.error = path + ": " + result.error;
    return result;
}

}  // namespace engine
