/*
 * Drives the preview soldier. UpdateSkinAndWeapon picks the skin, poses its bones through
 * ResetBones and hangs the weapon on that skin's anchor; ShownRig follows meshRoot, so the skin
 * has to be chosen before either of those steps. A weapon already in hand spreads the work over
 * two frames through CallInFrame. Each frame Update applies the drag, and then Turn moves the head
 * a little further.
 */
#include "src/frontend/ModelSoldier.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/weapons/SoldierWeaponsManager.h"
#include "src/weapons/WeaponPoses.h"

namespace kestrune {

namespace {
constexpr float pitch = -7;
constexpr float startTurn = 12.25f;
constexpr float dragLimit = 2.5f;
constexpr float dragDegrees = -7;
}  // namespace

void ModelSoldier::Start() {
    UpdateSkinAndWeapon();
    transform().Rotate(engine::Vector3{0, startTurn, 0});
    const float yaw = transform().eulerAngles().y;
    transform().SetEulerAngles({pitch, yaw, 0});
}

const SoldierRig& ModelSoldier::ShownRig() const {
    // The first test keeps two unset references from comparing equal and picking the American rig.
    return meshRoot && meshRoot == americanRootbone ? americanRig : russianRig;
}

void ModelSoldier::UpdateSkinAndWeapon() {
    if (instantiatedGun) {
        engine::Destroy(instantiatedGun.get());
        // Clearing the reference lets the call from CallInFrame get past this branch. That call
        // reads weapon and soldierCountry afresh, so a change made in between is shown too.
        instantiatedGun = nullptr;
        StartTask(CallInFrame());
        return;
    }
    if (soldierCountry == 0 || soldierCountry == 1) {
        const bool american = soldierCountry == 1;
        meshRoot = american ? americanRootbone : russianRootbone;
        headParent = american ? americanHeadParent : russianHeadParent;
        if (russianRootbone) russianRootbone->SetActive(!american);
        if (americanRootbone) americanRootbone->SetActive(american);
    }
    if (!meshRoot) meshRoot = russianRootbone;

    // The pose and the weapon are set with the model unturned, so that the weapon points ahead.
    const float yaw = transform().eulerAngles().y;
    transform().SetEulerAngles(engine::Vector3::zero());
    const SoldierRig& rig = ShownRig();
    const bool known = weaponsManager && weapon >= 0 && weapon < static_cast<int>(weaponsManager->weapons.size()) &&
                       weaponsManager->weapons[static_cast<std::size_t>(weapon)];
    if (known && rig.gunAnchor) {
        ResetBones(weapon);
        engine::GameObject* made =
            gameObject().world().Instantiate(weaponsManager->weapons[static_cast<std::size_t>(weapon)], rig.gunAnchor);
        if (made) {
            made->transform().SetLocalPosition(engine::Vector3::zero());
            made->transform().SetLocalRotation(engine::Quaternion::identity());
            made->transform().SetLocalScale(engine::Vector3::one());
            instantiatedGun = made;
        }
    } else if (weaponsManager) {
        engine::Log::Write("no weapon " + std::to_string(weapon) + " to show");
    }
    // Puts back the yaw saved above, so a drag survives a weapon change, while pitch stays at -7
    // and roll at 0.
    transform().SetEulerAngles({pitch, yaw, 0});
    Turn();
}

engine::Task ModelSoldier::CallInFrame() {
    co_await engine::NextFrame();
    UpdateSkinAndWeapon();
}

void ModelSoldier::ResetBones(int weaponId) {
    const WeaponSpec* spec = weaponsManager ? weaponsManager->Spec(weaponId) : nullptr;
    const SoldierRig& rig = ShownRig();
    if (!spec || !rig.rootSpine) return;
    if (engine::GameObject* posed = PosedBoneTreesFor(gameObject().world(), *spec).menuPose)
        ApplyPosedBones(*rig.rootSpine, posed->transform());
    // The head's angle and the phase of its swing restart together, since Turn only adds steps to
    // whatever rotation is there.
    headRotation = 0;
    if (headParent) headParent->SetLocalRotation(engine::Quaternion::identity());
}

void ModelSoldier::Update() {
    const float m = std::clamp(engine::Input::GetAxis("Mouse X"), -dragLimit, dragLimit);
    // deltaMouseDown still holds the last frame's button state, so movement in the frame of the
    // press is ignored. With the clamp, one frame turns the model by at most 2.5 × 7 = 17.5
    // degrees.
    if (deltaMouseDown) {
        transform().Rotate(engine::Vector3{0, dragDegrees * m, 0});
        transform().SetEulerAngles({pitch, transform().eulerAngles().y, 0});
    }
    Turn();
    deltaMouseDown = engine::Input::GetMouseButton(0);
}

void ModelSoldier::Turn() {
    // A full swing takes 2π × 1.5, about 9.4 seconds.
    headRotation += engine::Time::deltaTime() / 1.5f;
    if (headParent) headParent->Rotate(engine::Vector3{0, std::cos(headRotation - 1.5f) / 15.0f, 0.00000001f});
}

}  // namespace kestrune
