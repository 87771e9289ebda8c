/*
 * Builds the data of a state machine and checks the names that tie its parts together. Each Add
 * method appends a default element to a vector and returns a reference to it, so the caller can
 * fill in the remaining fields in place. That reference lasts only until the next append to the
 * same vector, which may move the elements. Adding looks nothing up, so a transition may be added
 * before its states; Validate does the lookups once everything is there.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>

namespace engine {

AnimatorState& AnimatorControllerLayer::AddState(std::string stateName, std::string stateTag,
                                                 std::shared_ptr<const AnimationClip> clip) {
    AnimatorState& s = states.emplace_back();
    s.name = std::move(stateName);
    s.tag = std::move(stateTag);
    s.motion = std::move(clip);
    return s;
}

AnimatorStateTransition& AnimatorControllerLayer::AddTransition(std::string fromState, std::string toState) {
    AnimatorStateTransition& t = transitions.emplace_back();
    t.from = std::move(fromState);
    t.to = std::move(toState);
    return t;
}

// An empty source name is the mark for "from any state", which Validate also relies on.
AnimatorStateTransition& AnimatorControllerLayer::AddAnyStateTransition(std::string toState) {
    return AddTransition({}, std::move(toState));
}

AnimatorControllerParameter& AnimatorController::AddParameter(std::string parameterName,
                                                              AnimatorControllerParameterType type) {
    AnimatorControllerParameter& p = parameters.emplace_back();
    p.name = std::move(parameterName);
    p.type = type;
    return p;
}

AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName) {
    AnimatorControllerLayer& l = layers.emplace_back();
    l.name = std::move(layerName);
    return l;
}

// Goes layer by layer and returns at the first bad name: default state, then speed parameters,
// then transitions with their conditions.
std::string AnimatorController::Validate() const {
    auto hasParameter = [this](const std::string& n) {
        return std::any_of(parameters.begin(), parameters.end(), [&](const auto& p) { return p.name == n; });
    };
    for (std::size_t li = 0; li < layers.size(); ++li) {
        const AnimatorControllerLayer& layer = layers[li];
        std::string where = "layer " + std::to_string(li) + " (" + layer.name + ")";
        auto hasState = [&layer](const std::string& n) {
            return std::any_of(layer.states.begin(), layer.states.end(), [&](const auto& s) { return s.name == n; });
        };
        if (!layer.defaultState.empty() && !hasState(layer.defaultState))
            return where + ": no default state named \"" + layer.defaultState + "\"";
        for (const AnimatorState& s : layer.states)
            if (!s.speedParameter.empty() && !hasParameter(s.speedParameter))
                return where + " state \"" + s.name + "\": no parameter named \"" + s.speedParameter + "\"";
        // Transitions have no name, so the message gives the index: "layer 0 (Base) transition 2:
        // no state named "Run"".
        for (std::size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            const AnimatorStateTransition& t = layer.transitions[ti];
            std::string at = where + " transition " + std::to_string(ti);
            // An empty source is allowed because it means any state; the target has no such
            // exemption.
            if (!t.from.empty() && !hasState(t.from)) return at + ": no state named \"" + t.from + "\"";
            if (!hasState(t.to)) return at + ": no state named \"" + t.to + "\"";
            for (const AnimatorCondition& c : t.conditions)
                if (!hasParameter(c.parameter)) return at + ": no parameter named \"" + c.parameter + "\"";
        }
    }
    return {};
}

}  // namespace engine
