#include "src/weapons/WeaponPoses.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/models/SoldierModel.h"
#include "src/models/WeaponModels.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// The arm of the soldier skin: shoulder to elbow, elbow to wrist.
constexpr float kUpperArm = 0.28f;
constexpr float kLowerArm = 0.26f;

constexpr const char* kHolderName = "WeaponPoses";

// A turn whose local -Y (the way a limb hangs) is `along` and whose local +Z leans toward `front`.
Quaternion Limb(Vector3 along, Vector3 front) {
    const Vector3 up = (along * -1.0f).normalized();
    Vector3 z = front - up * Vector3::Dot(front, up);
    if (z.sqrMagnitude() < 1e-6f) z = Vector3::forward() - up * Vector3::Dot(Vector3::forward(), up);
    if (z.sqrMagnitude() < 1e-6f) z = Vector3::up() - up * Vector3::Dot(Vector3::up(), up);
    return Quaternion::LookRotation(z.normalized(), up);
}

// Two-bone reach: turns the upper arm, lower arm and hand so that the wrist lands on `wrist` (as
// near as the arm reaches), the elbow bending toward `pole`, and the hand turned to `hand`.
void Reach(Transform& upper, Vector3 wrist, Vector3 pole, Quaternion hand) {
    if (upper.childCount() == 0 || upper.GetChild(0)->childCount() == 0) return;
    Transform& lower = *upper.GetChild(0);
    Transform& palm = *lower.GetChild(0);
    const Vector3 shoulder = upper.position();
    Vector3 toWrist = wrist - shoulder;
    const float d =
        std::clamp(toWrist.magnitude(), std::fabs(kUpperArm - kLowerArm) + 0.01f, kUpperArm + kLowerArm - 0.001f);
    const Vector3 dir = toWrist.sqrMagnitude() > 1e-8f ? toWrist.normalized() : Vector3::down();
    Vector3 bend = pole - dir * Vector3::Dot(pole, dir);
    bend = bend.sqrMagnitude() > 1e-8f ? bend.normalized() : Vector3::down();
    const float cosA = (kUpperArm * kUpperArm + d * d - kLowerArm * kLowerArm) / (2 * kUpperArm * d);
    const float a = std::acos(std::clamp(cosA, -1.0f, 1.0f));
    const Vector3 elbow = shoulder + dir * (kUpperArm * std::cos(a)) + bend * (kUpperArm * std::sin(a));
    const Vector3 reached = shoulder + dir * d;
    upper.SetRotation(Limb(elbow - shoulder, reached - elbow));
    lower.SetRotation(Limb(reached - elbow, hand * Vector3::forward()));
    palm.SetRotation(hand);
}

}  // namespace

HoldingTargets HoldingTargetsFor(const WeaponSpec& spec) {
    const WeaponModelSpec& m = spec.model;
    HoldingTargets t;
    if (m.kind == "pistol") {
        // Out in front at chin height in both hands, the left hand cupping the right: in the
        // lower middle of the player's own view.
        t.grip = {0.06f, 1.52f, 0.44f};
        t.support = t.grip + Vector3{-0.04f, -0.035f, -0.005f};
        t.supportHand = Quaternion::Euler(-15, 35, -30);
    } else if (m.kind == "knife") {
        // Forward at the chest, blade ahead; the free hand up in guard.
        t.grip = {0.16f, 1.45f, 0.44f};
        t.support = {-0.14f, 1.35f, 0.3f};
        t.supportHand = Quaternion::Euler(-75, 0, 20);
    } else if (m.kind == "grenade") {
        // Raised to the right of the face, ready to throw; the free arm points ahead.
        t.grip = {0.2f, 1.48f, 0.48f};
        t.support = {-0.14f, 1.35f, 0.36f};
        t.supportHand = Quaternion::Euler(-80, 0, 10);
    } else if (m.kind == "mounted") {
        // Both handles of the heavy gun, low at the belly.
        t.grip = {0.08f, 1.22f, 0.42f};
        t.support = t.grip + Vector3{-0.16f, 0.02f, -0.15f};
        t.supportHand = Quaternion::identity();
    } else {
        // A long gun at the right shoulder, the left hand under the handguard.
        t.grip = {0.1f, 1.33f, 0.28f};
        const float front = std::max(0.2f, m.length - m.barrel);
        t.support = t.grip + Vector3{0, 0.0f, std::max(0.18f, front - 0.12f)};
        t.supportHand = Quaternion::Euler(-60, 0, 25);
    }
    // Arms are shorter than a long gun: the left hand slides back along the weapon until it
    // reaches, onto the magazine well of the longest ones.
    const Vector3 leftShoulder{-0.25f, 1.44f, 0};
    const Vector3 back = (t.grip - t.support).normalized();
    for (int i = 0; i < 60; ++i) {
        const Vector3 wrist = t.support - t.supportHand * kPalmInHand;
        if (Vector3::Distance(wrist, leftShoulder) <= kUpperArm + kLowerArm - 0.01f) break;
        t.support = t.support + back * 0.01f;
    }
    return t;
}

std::vector<Transform*> BoneWalk(Transform& root) {
    std::vector<Transform*> out;
    auto walk = [&out](auto&& self, Transform& t) -> void {
        engine::GameObject& o = t.gameObject();
        if (o.CompareTag("MainCamera") || o.CompareTag("Gun") || o.CompareTag("Player") || o.GetComponent<Magazine>())
            return;
        out.push_back(&t);
        for (int i = 0; i < t.childCount(); ++i) self(self, *t.GetChild(i));
    };
    walk(walk, root);
    return out;
}

void TagVisibleParts(Transform& rootSpine) {
    for (engine::MeshRenderer* part : rootSpine.gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
        part->gameObject().tag = kSkipSkinAssignTag;
}

void ApplyPosedBones(Transform& bones, Transform& posed) {
    const std::vector<Transform*> pose = BoneWalk(posed);
    std::size_t index = 0;
    for (Transform* node : BoneWalk(bones)) {
        if (index >= pose.size()) break;
        if (!node->gameObject().CompareTag(kSkipSkinAssignTag)) {
            node->SetLocalPosition(pose[index]->localPosition());
            node->SetLocalRotation(pose[index]->localRotation());
        }
        ++index;
    }
}

engine::GameObject* BuildPosedBoneTree(engine::World& world, Transform* parent, const HoldingTargets& targets) {
    SoldierRig rig = BuildSoldierSkin(world, parent, SoldierSkin::Russian());
    // Tagged as on the soldier, so that both walks leave it out.
    if (rig.gunAnchor) rig.gunAnchor->gameObject().tag = "Gun";
    if (rig.rightArm) {
        const Vector3 wrist = targets.grip - targets.weapon * kGunAnchorInHand;
        Reach(*rig.rightArm, wrist, {0.5f, -1, -0.35f}, targets.weapon);
    }
    if (rig.leftArm) {
        const Vector3 wrist = targets.support - targets.supportHand * kPalmInHand;
        Reach(*rig.leftArm, wrist, {-0.5f, -1, -0.2f}, targets.supportHand);
    }
    return rig.rootSpine ? &rig.rootSpine->gameObject() : nullptr;
}

PosedBoneTrees PosedBoneTreesFor(engine::World& world, const WeaponSpec& spec) {
    engine::World::BuildScope scope(world);
    engine::GameObject* holder = world.Find(kHolderName);
    // The holder stays active so that it can be found; each weapon's entry below it is not.
    if (!holder) holder = world.CreateObject(kHolderName);
    const std::string name = "Weapon" + std::to_string(spec.id);
    Transform* entry = holder->transform().Find(name);
    if (!entry) {
        engine::GameObject* made = world.CreateObject(name, &holder->transform());
        // Poses to read, never to draw or to collide with.
        made->SetActive(false);
        entry = &made->transform();
        const HoldingTargets targets = HoldingTargetsFor(spec);
        engine::GameObject* wielder = world.CreateObject("wielderBodyPartsParent", entry);
        BuildPosedBoneTree(world, &wielder->transform(), targets);
        engine::GameObject* menu = world.CreateObject("poseWielderBodyPartsParent", entry);
        BuildPosedBoneTree(world, &menu->transform(), targets);
    }
    PosedBoneTrees trees;
    auto rootOf = [](Transform* t) -> engine::GameObject* {
        Transform* spine = t ? t->FindDeep("rootSpine") : nullptr;
        return spine ? &spine->gameObject() : nullptr;
    };
    trees.wielder = rootOf(entry->Find("wielderBodyPartsParent"));
    trees.menuPose = rootOf(entry->Find("poseWielderBodyPartsParent"));
    return trees;
}

}  // namespace kestrune
