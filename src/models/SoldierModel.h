#pragma once

#include "engine/math/Vector.h"

#include <string>

namespace engine {
class Camera;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// Colours of one soldier skin. Only the Russian (country 0) and American (country 1) skins exist.
struct SoldierSkin {
    std::string name;
    engine::Color uniform, trousers, vest, helmet, skinTone, boots, gloves, pack, accent;

    static SoldierSkin Russian();
    static SoldierSkin American();
    // By SoldierCountry value; countries without a skin of their own wear the Russian one.
    static SoldierSkin ForCountry(int country);
};

// The nodes of one built skin. Bone tree (all named as the fields, found with Transform::FindDeep):
//   rootSpine: child 0 rightLeg, child 1 leftLeg, child 2 spine
//   spine: child 0 spine1 (the spine that leans): child 0 neck → head, child 1 rightArm, child 2 leftArm
//   an arm: child 0 its lower arm, whose child 0 is the hand (the right hand holds gunAnchor)
//   a leg: child 0 its lower leg, whose child 0 is the foot
//   head: mainCamAnchor (eye point, looking along +Z), whose child mainCam carries a disabled Camera
// Visible parts hang below the bones after them, so the child indices above stay put. The skin
// stands on its origin and faces +Z; arms hang down in the rest pose.
struct SoldierRig {
    engine::GameObject* skin = nullptr;
    engine::Transform* rootSpine = nullptr;
    engine::Transform* spine = nullptr;
    engine::Transform* leanSpine = nullptr;
    engine::Transform* head = nullptr;
    engine::Transform* rightArm = nullptr;
    engine::Transform* leftArm = nullptr;
    engine::Transform* rightLeg = nullptr;
    engine::Transform* leftLeg = nullptr;
    engine::Transform* rightFoot = nullptr;
    engine::Transform* leftFoot = nullptr;
    engine::Transform* gunAnchor = nullptr;
    engine::Transform* mainCamAnchor = nullptr;
    engine::Camera* mainCam = nullptr;
};

// One skin under `parent`, its root object named after the skin ("RussianSkin", "AmericanSkin").
SoldierRig BuildSoldierSkin(engine::World& world, engine::Transform* parent, const SoldierSkin& skin);

// A root object "Soldier" carrying one skin.
SoldierRig BuildSoldierModel(engine::World& world, const SoldierSkin& skin, engine::Transform* parent = nullptr);

// A holding pose for a shown rifle: both arms forward, the right hand at the grip (menus, demos).
void PoseHoldingRifle(SoldierRig& rig);

// Finds the nodes of a skin that was built (or copied) earlier; missing nodes stay null.
SoldierRig FindSoldierRig(engine::GameObject& skin);

}  // namespace kestrune
