// Root motion and inverse kinematics of the Animator: what happens to a pose after it is applied.

#include "engine/animation/Animator.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Turns `bone` by the share `w` of the turn that points its forward axis at `target`, at most
// `maxDegrees`.
void TurnToward(Transform& bone, Vector3 target, float w, float maxDegrees) {
    Vector3 to = target - bone.position();
    if (w <= 0 || to.sqrMagnitude() < 1e-10f) return;
    Quaternion full = Quaternion::FromToRotation(bone.forward(), to);
    Quaternion limited = Quaternion::RotateTowards(Quaternion::identity(), full, maxDegrees);
    bone.SetRotation(Quaternion::Slerp(Quaternion::identity(), limited, w) * bone.rotation());
}

// Bends upper → lower → hand so that the hand reaches `target` (as near as the arm's length
// allows), keeping the elbow on the side it already bends to.
void ReachWith(Transform& upper, Transform& lower, Transform& hand, Vector3 target) {
    const Vector3 a = upper.position();
    const Vector3 b = lower.position();
    const Vector3 c = hand.position();
    const float l1 = (b - a).magnitude(), l2 = (c - b).magnitude();
    if (l1 < 1e-5f || l2 < 1e-5f) return;
    Vector3 toTarget = target - a;
    float d = toTarget.magnitude();
    if (d < 1e-5f) return;
    Vector3 dir = toTarget / d;
    d = std::clamp(d, std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
    // The elbow's side: the current elbow off the shoulder-to-target line, else the arm's own up.
    Vector3 bend = (b - a) - dir * Vector3::Dot(b - a, dir);
    if (bend.sqrMagnitude() < 1e-10f) bend = upper.up() - dir * Vector3::Dot(upper.up(), dir);
    if (bend.sqrMagnitude() < 1e-10f) return;
    bend = bend.normalized();
    float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
    float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
    Vector3 elbow = a + dir * (l1 * cosA) + bend * (l1 * sinA);
    upper.SetRotation(Quaternion::FromToRotation(b - a, elbow - a) * upper.rotation());
    Vector3 newElbow = lower.position();
    Vector3 reach = a + dir * d;
    lower.SetRotation(Quaternion::FromToRotation(hand.position() - newElbow, reach - newElbow) * lower.rotation());
}

}  // namespace

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight) {
    look.weight = Clamp01(weight);
    look.body = Clamp01(bodyWeight);
    look.head = Clamp01(headWeight);
    look.eyes = Clamp01(eyesWeight);
    look.clamp = Clamp01(clampWeight);
}
void Animator::SetLookAtPosition(Vector3 p) {
    if (Finite(p)) look.position = p;
}
void Animator::SetIKPositionWeight(AvatarIKGoal g, float w) { goals[static_cast<int>(g)].positionWeight = Clamp01(w); }
void Animator::SetIKRotationWeight(AvatarIKGoal g, float w) { goals[static_cast<int>(g)].rotationWeight = Clamp01(w); }
void Animator::SetIKPosition(AvatarIKGoal g, Vector3 p) {
    if (Finite(p)) goals[static_cast<int>(g)].position = p;
}
void Animator::SetIKRotation(AvatarIKGoal g, Quaternion q) { goals[static_cast<int>(g)].rotation = q.normalized(); }
float Animator::GetIKPositionWeight(AvatarIKGoal g) const { return goals[static_cast<int>(g)].positionWeight; }
float Animator::GetIKRotationWeight(AvatarIKGoal g) const { return goals[static_cast<int>(g)].rotationWeight; }
Vector3 Animator::GetIKPosition(AvatarIKGoal g) const { return goals[static_cast<int>(g)].position; }
Quaternion Animator::GetIKRotation(AvatarIKGoal g) const { return goals[static_cast<int>(g)].rotation; }

Transform* Animator::RigBone(const std::string& name) {
    return name.empty() ? nullptr : BoneTransform(BoneIndex(name));
}

void Animator::ApplyRootMotion(Vector3 localVelocity, float deltaTime) {
    Transform& t = transform();
    lastVelocity = Finite(localVelocity) ? t.rotation() * localVelocity * speed : Vector3::zero();
    lastDelta = lastVelocity * deltaTime;
    if (!applyRootMotion) return;
    if (auto* cc = GetComponent<CharacterController>()) {
        // A switched-off controller means something else carries the character (a parachute).
        if (cc->isActiveAndEnabled()) cc->SimpleMove(lastVelocity);
        return;
    }
    t.SetPosition(t.position() + lastDelta);
}

void Animator::SolveIk() {
    // Targets are set by the object's own components for this pose.
    World& world = gameObject().world();
    for (const auto& part : gameObject().components()) {
        Component* c = part.get();
        if (c == this || c->isDestroying() || !c->isActiveAndEnabled()) continue;
        world.Guard(c, "OnAnimatorIK", [c] { c->OnAnimatorIK(0); });
    }
    if (look.weight > 0) {
        // clampWeight 0 leaves the turn free, 1 allows none, 0.5 at most a right angle.
        float maxDegrees = 180.0f * (1.0f - look.clamp);
        Transform* body = RigBone(ikRig.body);
        Transform* head = RigBone(ikRig.head);
        if (body) TurnToward(*body, look.position, look.weight * look.body * 0.5f, maxDegrees);
        if (head) TurnToward(*head, look.position, look.weight * look.head, maxDegrees);
    }
    struct Arm {
        const std::string *upper, *lower, *hand;
        Goal& goal;
    } arms[] = {{&ikRig.leftUpperArm, &ikRig.leftLowerArm, &ikRig.leftHand, goals[0]},
                {&ikRig.rightUpperArm, &ikRig.rightLowerArm, &ikRig.rightHand, goals[1]}};
    for (Arm& arm : arms) {
        Transform* hand = RigBone(*arm.hand);
        if (!hand) continue;
        if (arm.goal.positionWeight > 0) {
            Transform* upper = RigBone(*arm.upper);
            Transform* lower = RigBone(*arm.lower);
            if (upper && lower)
                ReachWith(*upper, *lower, *hand,
                          Vector3::Lerp(hand->position(), arm.goal.position, arm.goal.positionWeight));
        }
        if (arm.goal.rotationWeight > 0)
            hand->SetRotation(Quaternion::Slerp(hand->rotation(), arm.goal.rotation, arm.goal.rotationWeight));
    }
}

}  // namespace engine
