#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Animator;
class AnimationPose;

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// If/IfNot test a bool or trigger; Greater/Less a float or int; Equals/NotEqual an int.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

// What a procedural clip is told when it poses the bones.
struct AnimationClipContext {
    float time = 0;            // seconds into the clip: wrapped when the state loops, held at the end when not
    float normalizedTime = 0;  // of the state: counts up past 1 as a looping state repeats
    const Animator* animator = nullptr;  // to read parameters
};

// A clip made of code: a function of time and parameters that poses bones by name.
using ProceduralClip = std::function<void(AnimationPose&, const AnimationClipContext&)>;

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds of one cycle
    ProceduralClip evaluate;
};

struct AnimatorState {
    std::string name;
    std::string tag;
    std::shared_ptr<const AnimationClip> motion;  // none: the state poses nothing
    float speed = 1;
    std::string speedParameter;  // a float parameter multiplying speed, when set
    bool loop = true;
};

struct AnimatorStateTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;               // normalised time of the source state
    float duration = 0;               // seconds of cross-fade
    bool canTransitionToSelf = true;  // for transitions from any state

    AnimatorStateTransition& AddCondition(AnimatorConditionMode mode, std::string parameter, float threshold = 0) {
        conditions.push_back({mode, std::move(parameter), threshold});
        return *this;
    }
};

struct AnimatorControllerLayer {
    std::string name;
    float defaultWeight = 1;   // layer 0 always counts fully
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;

    AnimatorState& AddState(std::string stateName, std::string stateTag = {},
                            std::shared_ptr<const AnimationClip> clip = nullptr);
    AnimatorStateTransition& AddTransition(std::string fromState, std::string toState);
    AnimatorStateTransition& AddAnyStateTransition(std::string toState);
};

// The data of an animation state machine, shared by every Animator that plays it.
class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    AnimatorControllerParameter& AddParameter(std::string parameterName, AnimatorControllerParameterType type);
    AnimatorControllerLayer& AddLayer(std::string layerName);

    // Empty when every state, transition and condition refers to something that exists; else the first fault.
    std::string Validate() const;
};

}  // namespace engine
