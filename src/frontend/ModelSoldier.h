#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/task/Task.h"
#include "src/models/SoldierModel.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kestrune {

class SoldierWeaponsManager;

// The menu's preview soldier: shows the chosen side's skin holding the chosen weapon, turns with a
// mouse drag and looks slowly from side to side.
class ModelSoldier final : public engine::Component {
public:
    SoldierWeaponsManager* weaponsManager = nullptr;  // lives on this scene, as the menu does
    int weapon = 0;
    int soldierCountry = 0;
    engine::Ref<engine::GameObject> russianRootbone;
    engine::Ref<engine::GameObject> americanRootbone;
    engine::Ref<engine::GameObject> meshRoot;
    // The bones of each skin, as built.
    SoldierRig russianRig;
    SoldierRig americanRig;
    engine::Ref<engine::GameObject> instantiatedGun;
    engine::Transform* headParent = nullptr;  // of the skin shown
    engine::Transform* russianHeadParent = nullptr;
    engine::Transform* americanHeadParent = nullptr;
    float headRotation = 0;
    bool deltaMouseDown = false;

    void Start() override;
    void Update() override;
    // Shows the skin of soldierCountry (0 Russian, 1 American; other values keep the skin shown)
    // holding `weapon`. A weapon shown already goes first, and the new one comes a frame later.
    void UpdateSkinAndWeapon();

private:
    engine::Task CallInFrame();
    // The arms take the weapon's holding pose, as the match soldier's do.
    void ResetBones(int weaponId);
    void Turn();
    const SoldierRig& ShownRig() const;
};

}  // namespace kestrune
