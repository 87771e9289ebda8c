#pragma once

#include "engine/animation/AnimatorController.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class GameObject;
class Animator;

struct AnimatorStateInfo {
    std::string name;
    std::string tag;
    float normalizedTime = 0;
    float length = 0;  // seconds of one cycle of the state's clip
    float speed = 1;
    bool loop = false;
    bool valid = false;  // false when the layer does not exist or has no state

    bool IsName(std::string_view n) const { return valid && name == n; }
    bool IsTag(std::string_view t) const { return valid && tag == t; }
};

// A bone name that animators look up by a number instead of hashing its text: clips that pose the
// same bones every frame hold these. Names are numbered once per process.
class BoneName {
public:
    BoneName() = default;
    explicit BoneName(std::string name);
    const std::string& str() const { return text; }
    int id() const { return number; }

private:
    std::string text;
    int number = -1;
};

// Where a procedural clip writes its pose: bones are named objects under the animator's object.
// Writes to a bone that does not exist are dropped.
class AnimationPose {
public:
    void SetLocalRotation(const BoneName& bone, Quaternion rotation);
    void SetLocalPosition(const BoneName& bone, Vector3 position);
    Quaternion restRotation(const BoneName& bone) const;
    Vector3 restPosition(const BoneName& bone) const;
    void SetLocalRotation(std::string_view bone, Quaternion rotation);
    void SetLocalEulerAngles(std::string_view bone, Vector3 euler) { SetLocalRotation(bone, Quaternion::Euler(euler)); }
    void SetLocalPosition(std::string_view bone, Vector3 position);
    // The bone's local pose when the animator first found it, for clips that pose by offset.
    Quaternion restRotation(std::string_view bone) const;
    Vector3 restPosition(std::string_view bone) const;

    struct Entry {
        int bone = -1;
        bool hasRotation = false;
        bool hasPosition = false;
        Quaternion rotation;
        Vector3 position;
    };
    const std::vector<Entry>& entries() const { return written; }
    void Clear() {
        for (const Entry& e : written) slotOf[static_cast<std::size_t>(e.bone)] = 0;
        written.clear();
        rootVelocity = Vector3::zero();
    }
    // The speed this clip carries its character at, in the character's own axes (units per
    // second): root motion, which the animator applies when told to.
    void SetRootVelocity(Vector3 localVelocity) { rootVelocity = localVelocity; }
    Vector3 rootVelocityOf() const { return rootVelocity; }

private:
    friend class Animator;
    Entry& At(int bone);

    Animator* owner = nullptr;
    std::vector<Entry> written;
    std::vector<int> slotOf;  // per bone: 1 + its place in written, 0 when not written
    Vector3 rootVelocity;
};

enum class AvatarIKGoal { LeftHand, RightHand };

// The bones inverse kinematics moves, by name (objects under the animator's object). Any may stay
// empty: what it names is then left alone. An arm is its upper arm, lower arm and hand.
struct IkRig {
    std::string body, head;
    std::string leftUpperArm, leftLowerArm, leftHand;
    std::string rightUpperArm, rightLowerArm, rightHand;
};

// Plays an AnimatorController: parameters, one state machine per layer, and procedural clips that pose
// bones each frame before late frame updates, so LateUpdate code can overwrite the pose afterwards.
class Animator final : public Component {
public:
    Animator() { layerPose.owner = fromPose.owner = toPose.owner = this; }

    float speed = 1;
    // Deactivating the object (or disabling this) rewinds states and parameters unless this is set.
    bool keepAnimatorStateOnDisable = false;

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller; }

    // Setting a parameter the controller does not declare adds it, so code can read back what it set.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    // A trigger stays set until a transition that tests it fires (which consumes it) or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const { return Find(name) != nullptr; }

    int layerCount() const { return static_cast<int>(layers.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // During a cross-fade the current state is the one being left.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetCurrentStateInfo(int layer) const { return GetCurrentAnimatorStateInfo(layer); }
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Jumps to a state now, with no cross-fade. Returns false when the layer has no such state.
    bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);

    // Root motion: the base layer's clips carry the character (blended through cross-fades). With
    // applyRootMotion the animator moves its object each step: through a CharacterController on
    // it when there is one (SimpleMove, so gravity and ground count; none while the controller is
    // switched off, as something else then carries the character), else by its transform.
    bool applyRootMotion = false;
    // The world-space movement of the last step, and its speed.
    Vector3 deltaPosition() const { return lastDelta; }
    Vector3 velocity() const { return lastVelocity; }

    // Inverse kinematics. After each pose the animator calls OnAnimatorIK on the components of its
    // object; the targets they set then bend the rig's bones, by their weights, for that pose only.
    IkRig ikRig;
    // weight scales the whole look; bodyWeight and headWeight share the turn between the body
    // bone and the head bone; eyesWeight is kept for callers (the rig has no eyes); clampWeight
    // limits the turn: 0 free, 1 none, 0.5 at most 90 degrees.
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                         float clampWeight = 0.5f);
    void SetLookAtPosition(Vector3 worldPosition);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKPosition(AvatarIKGoal goal, Vector3 worldPosition);
    void SetIKRotation(AvatarIKGoal goal, Quaternion worldRotation);
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float lookAtWeight() const { return look.weight; }
    Vector3 lookAtPosition() const { return look.position; }

    // Back to the default states and parameter values; bones are looked up afresh.
    void Rebind();
    // One step of the state machines and the pose; the animation system calls it before late updates.
    void Evaluate(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AnimationPose;

    struct Parameter {
        std::string name;
        AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Condition {
        AnimatorConditionMode mode = AnimatorConditionMode::If;
        int parameter = -1;
        float threshold = 0;
    };
    struct Transition {
        const AnimatorStateTransition* data = nullptr;
        int to = -1;
        std::vector<Condition> conditions;
    };
    struct Layer {
        const AnimatorControllerLayer* data = nullptr;
        std::vector<std::vector<Transition>> fromState;  // per state
        std::vector<Transition> fromAny;
        int defaultState = -1;
        std::vector<int> speedParameter;  // per state, -1 when none
        float weight = 1;
        int current = -1;
        float time = 0;       // seconds in the current state, speed applied
        bool entered = true;  // no step taken in the current state yet
        int next = -1;
        float nextTime = 0;
        float fadeElapsed = 0;
        float fadeDuration = 0;
    };
    struct Bone {
        std::string name;
        Ref<GameObject> object;
        bool searched = false;
        bool found = false;
        Quaternion restRotation;
        Vector3 restPosition;
    };

    Parameter* Find(std::string_view name);
    const Parameter* Find(std::string_view name) const;
    Parameter& FindOrAdd(std::string_view name, AnimatorControllerParameterType type);
    void Compile();
    void ResetStates();
    void ResetParameters();
    void EnterState(Layer& layer, int state, float normalizedTime);
    float StateSpeed(const Layer& layer, int state) const;
    float StateLength(const Layer& layer, int state) const;
    float NormalizedTime(const Layer& layer, int state, float time) const;
    bool ConditionsHold(const Transition& t) const;
    bool ExitTimeReached(const Layer& layer, const Transition& t, float before, float after) const;
    void Fire(Layer& layer, const Transition& t);
    void StepLayer(Layer& layer, float deltaTime);
    void PoseState(const Layer& layer, int state, float time, AnimationPose& pose);
    AnimatorStateInfo Info(const Layer& layer, int state, float time) const;
    int BoneIndex(std::string_view name);
    int BoneIndex(const BoneName& name);
    Transform* BoneTransform(int index);
    void Apply(const std::vector<AnimationPose::Entry>& pose);
    void ApplyRootMotion(Vector3 localVelocity, float deltaTime);
    void SolveIk();
    Transform* RigBone(const std::string& name);

    struct LookAt {
        float weight = 0, body = 0, head = 1, eyes = 0, clamp = 0.5f;
        Vector3 position;
    };
    struct Goal {
        float positionWeight = 0, rotationWeight = 0;
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
    };
    LookAt look;
    Goal goals[2];
    Vector3 lastDelta, lastVelocity;

    std::shared_ptr<const AnimatorController> controller;
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    std::vector<Bone> bones;
    // Looked up by every pose of every frame: hashed, and by view without a copy of the name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> boneIndex;
    std::vector<int> boneById;  // by BoneName::id(): the bone's index, -1 while not looked up
    AnimationPose layerPose, fromPose, toPose;
    std::vector<AnimationPose::Entry> finalPose, merged, faded;  // kept to reuse their memory each frame
    bool needsRewind = false;
};

}  // namespace engine
