#pragma once

#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

struct WeaponSpec;

// Tags of the bone walk. Skipped nodes (and what hangs below them: the camera, the weapon in the
// hand, a magazine left there by a reload) take no place in it; a kept node keeps its own pose but
// takes its place, so the walk of every skin lines up with the posed copies.
inline constexpr const char* kSkipSkinAssignTag = "SkipSkinAssign";

// The points of the hands that hold: gunAnchor in the right hand, the palm of the left, each in its
// hand's own space.
inline const engine::Vector3 kGunAnchorInHand{0, -0.06f, 0.02f};
inline const engine::Vector3 kPalmInHand{0, -0.05f, 0.01f};

// Where the hands go for one weapon, in the space of a soldier standing at the origin facing +Z,
// unturned: the point of the weapon held in the right hand (its grip, where gunAnchor sits) with
// the weapon's turn, and the point the left hand holds with the hand's turn.
struct HoldingTargets {
    engine::Vector3 grip;
    engine::Quaternion weapon = engine::Quaternion::identity();
    engine::Vector3 support;
    engine::Quaternion supportHand = engine::Quaternion::identity();
};

// The hold of a weapon by its kind and size: a long gun at the shoulder with the left hand on the
// handguard, a pistol out in both hands, the knife low and forward, the grenade raised.
HoldingTargets HoldingTargetsFor(const WeaponSpec& spec);

// The nodes of a bone walk: `root` and everything below it, depth first in child order, without
// the nodes tagged "MainCamera", "Gun" or "Player", the magazines, and everything below those.
std::vector<engine::Transform*> BoneWalk(engine::Transform& root);

// A copy of the soldier's bone tree (rootSpine and below, as a soldier skin builds it) under
// `parent`, with both arms posed to hold the weapon at `targets`. Returns the copy's rootSpine.
// Tags the visible parts below a skin's rootSpine, so that a pose moves only its bones.
void TagVisibleParts(engine::Transform& rootSpine);

// Gives the bones below `bones` (a skin's rootSpine) the local places and turns of the posed copy,
// node by node along both walks; the visible parts keep their own.
void ApplyPosedBones(engine::Transform& bones, engine::Transform& posed);

engine::GameObject* BuildPosedBoneTree(engine::World& world, engine::Transform* parent, const HoldingTargets& targets);

// The two posed copies of one weapon template (holding it, and the menu preview's pose), made once
// per world and weapon id under an inactive holder that no camera draws; every weapon spawned from
// the template points at them.
struct PosedBoneTrees {
    engine::GameObject* wielder = nullptr;
    engine::GameObject* menuPose = nullptr;
};
PosedBoneTrees PosedBoneTreesFor(engine::World& world, const WeaponSpec& spec);

}  // namespace kestrune
