#pragma once

#include "engine/animation/AnimatorController.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Procedural clips by name, for controllers read from data.
class AnimationClipRegistry {
public:
    void Register(std::string name, float length, ProceduralClip evaluate);
    std::shared_ptr<const AnimationClip> Find(std::string_view name) const;

private:
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips;
};

struct AnimatorControllerResult {
    std::shared_ptr<AnimatorController> controller;
    std::string error;  // where it stopped and why, when there is no controller
    explicit operator bool() const { return controller != nullptr; }
};

// A controller from JSON text:
//   { "name": "soldier",
//     "parameters": [ { "name": "MovingForward", "type": "bool", "default": false }, ... ],   float|int|bool|trigger
//     "layers": [ { "name": "Base", "weight": 1, "defaultState": "Idle",
//        "states": [ { "name": "Idle", "tag": "motion", "clip": "idle", "speed": 1, "speedParameter": "", "loop": true
//        } ], "transitions": [ { "from": "Idle", "to": "Run",             "from": "*" is any state
//                           "conditions": [ { "parameter": "MovingForward", "mode": "if", "threshold": 0 } ],
//                           "hasExitTime": false, "exitTime": 1, "duration": 0.1, "canTransitionToSelf": true } ] } ] }
// Condition modes: if, ifNot, greater, less, equals, notEqual. Clips are looked up in `clips`. Any fault
// gives no controller and an error naming the place ("layers[0].states[2].clip: ..."); it never throws.
AnimatorControllerResult ParseAnimatorController(std::string_view json, const AnimationClipRegistry& clips);
AnimatorControllerResult LoadAnimatorController(const std::string& path, const AnimationClipRegistry& clips);

}  // namespace engine
