/*
 * Drives the classic soldier from input: Update handles walking, looking, weapon keys and
 * boarding, and LateUpdate aims and fires. Walking writes no position; it only feeds the animator,
 * whose root motion carries him. The index currentWeapon ties the parts together, and they reach
 * the weapon through heldWeapon, which may return null. Clearing canMove stops both update steps,
 * while interacting stops only the walking part. Weapon changes and reloads finish in tasks that
 * run across later frames.
 */
#include "src/classic/SoldierController.h"

#include <charconv>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/classic/WeaponController.h"

namespace kestrune {

namespace {

// A number as the HUD shows it: as few digits as give the value back (87.5, 100, 12.25).
std::string Decimal(float value) {
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, so 87.5 gives "87.5" and 100 gives "100". 32 characters are ample for that; the
    // checks below turn a failure into "0".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<std::size_t>(end - buffer);
    if (error != std::errc() || length == 0 || length > sizeof buffer) return "0";
    return std::string(std::string_view(buffer, length));
}

}  // namespace

void SoldierUI_ID::Active(bool value) {
    if (image) image->sprite = value ? ActiveSprite : NonActiveSprite;
}

WeaponController* SoldierController::heldWeapon() const {
    // The test for a negative index has to come before the cast, which would turn -1 into a huge
    // index.
    if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weapons.size())) return nullptr;
    return weapons[static_cast<std::size_t>(currentWeapon)].get();
}

void SoldierController::Start() {
    anim = GetComponent<engine::Animator>();
    // Set before the calls below, since the first weapon's bool, the hand target and the lit icon
    // are all derived from it.
    currentWeapon = 0;
    if (WeaponController* first = heldWeapon()) {
        if (anim) anim->SetBool(first->weaponId, true);
        first->gameObject().SetActive(true);
    }
    audioSource = GetComponent<engine::AudioSource>();
    LeftHandIk();
    SortUI();
}

void SoldierController::Update() {
    if (!canMove) return;
    if (maxAmmo && currentAmmo) {
        if (WeaponController* w = heldWeapon(); w && w->weapon) {
            maxAmmo->text = std::to_string(w->weapon->magazine);
            // Shots left, not shots fired: a magazine of 30 after 12 shots shows 18. This stands
            // above the interacting check, so the display does not depend on walking.
            currentAmmo->text = std::to_string(w->weapon->magazine - shotCount);
        }
    }
    if (!interacting) {
        vertical = engine::Input::GetAxis("Vertical");
        horizontal = engine::Input::GetAxis("Horizontal");
        Move(vertical, horizontal);
        LookAround();
        HideCursor();
        WeaponSwitch();
        // Read after Move, so pressing or releasing Shift reaches the animator in the next frame.
        isRunning = engine::Input::GetKey(engine::KeyCode::LeftShift);
        // Only the animation: the magazine count stays as it is.
        if (engine::Input::GetKeyDown(engine::KeyCode::R) && anim) anim->SetTrigger("Reload");
    }
    // SeatRider hangs a rider under the mount's slot, so a soldier without a parent is riding
    // nothing and may walk again. This comes before boarding, or it could clear the flag that
    // boarding has just set.
    if (!transform().parent()) interacting = false;

    if (canInteract && interactingObject && engine::Input::GetKeyDown(soldierSetUp.interactionKeyCode)) {
        // The mounts (jeep, turret) answer to the classic soldier; the first enabled one takes him.
        for (const auto& part : interactingObject->components()) {
            // ClassicMount is not derived from Component, so only a dynamic cast can find it on a
            // component; other components give null and are skipped.
            auto* mount = dynamic_cast<ClassicMount*>(part.get());
            if (!mount || !part->enabled() || part->isDestroying()) continue;
            // Set before the handover, because the mount may seat the soldier and switch his
            // object off during the call.
            interacting = true;
            mount->SortPlayer(gameObject());
            break;
        }
    }
}

void SoldierController::LateUpdate() {
    if (canMove) Aim(engine::Input::GetMouseButton(1));
}

void SoldierController::Move(float v, float h) {
    if (!anim) return;
    anim->SetBool("isRunning", false);
    anim->SetFloat("Vertical", soldierSetUp.speed * v);
    anim->SetFloat("Horizontal", soldierSetUp.speed * h);
    if (isRunning) anim->SetBool("isRunning", true);
}

void SoldierController::LookAround() {
    // Yaw turns the whole body, while pitch below turns only the camera's spinner, which keeps the
    // soldier upright. The mouse axis is already a movement per frame, so there is no factor for
    // frame time: 3 units at a turnSpeed of 2 turn him by 6 degrees.
    rotationX = engine::Quaternion::Euler(0, engine::Input::GetAxis("Mouse X") * soldierSetUp.turnSpeed, 0);
    transform().SetRotation(transform().rotation() * rotationX);
    rotationZ = engine::Quaternion::Euler(-(engine::Input::GetAxis("Mouse Y") * soldierSetUp.turnSpeed), 0, 0);
    if (engine::GameObject* spinner = cameraSetUp.cameraSpinnerX.get())
        spinner->transform().SetLocalRotation(spinner->transform().localRotation() * rotationZ);
}

void SoldierController::HideCursor() { HideCursorUntilEscape(hideCursor); }

void SoldierController::WeaponSwitch() {
    for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
        WeaponController* w = weapons[static_cast<std::size_t>(i)].get();
        if (i == currentWeapon || !w || !engine::Input::GetKeyDown(w->weaponSwitchKey)) continue;
        std::string line(engine::KeyCodeName(w->weaponSwitchKey));
        line.append(
            ": - If the keyPad buttons do not work for you, change it to whatever you want to use. "
            "You can do this by clicking on the gun and changing the keycode");
        engine::Log::Write(line);
        const WeaponController* old = heldWeapon();
        // The old index is passed along because currentWeapon moves on in the next line, and the
        // task still has to know which weapon to hide.
        StartTask(WaitForChangeWeapon(old ? old->weaponSwitchTime : 0, currentWeapon));
        currentWeapon = i;
        // The count belongs to the soldier and not to a weapon, so the weapon he changes to starts
        // with a full magazine.
        shotCount = 0;
        // A shot trigger the animator has not used yet would otherwise play with the new weapon.
        if (anim) anim->ResetTrigger("Fire");
        SortAnimator();
    }
}

// Raises the held weapon's bool and lowers the others. It compares ids and not slots, so when two
// slots share a weaponId the second one does not clear the bool again. With no weapon held, all of
// them go low.
void SoldierController::SortAnimator() {
    const WeaponController* held = heldWeapon();
    if (anim)
        for (const auto& w : weapons)
            if (w) anim->SetBool(w->weaponId, held && w->weaponId == held->weaponId);
    SortUI();
}

void SoldierController::SortUI() {
    const WeaponController* held = heldWeapon();
    for (const auto& icon : soldierSetUp.uiGuns)
        if (icon) icon->Active(held && icon->ID == held->weaponId);
}

void SoldierController::LeftHandIk() {
    // A weapon without a hand position leaves the previous target in place.
    if (const WeaponController* w = heldWeapon(); w && w->leftHandPosition) leftHandTarget = w->leftHandPosition;
}

engine::Task SoldierController::WaitForChangeWeapon(float time, int oldValue) {
    float t = 0;
    // Adds up frame times until the switch time has passed; a time of 0 skips the wait. Until then
    // the old weapon stays visible although currentWeapon already names the new one.
    while (t < time) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    LeftHandIk();
    if (oldValue >= 0 && oldValue < static_cast<int>(weapons.size()))
        if (WeaponController* old = weapons[static_cast<std::size_t>(oldValue)].get())
            old->gameObject().SetActive(false);
    // Looks the weapon up again after the wait and shows it last. If the player went from slot 0
    // to 1 and back to 0 meanwhile, the first task hides 0 and then shows it again, so the weapon
    // in hand ends up visible.
    if (WeaponController* held = heldWeapon()) held->gameObject().SetActive(true);
}

void SoldierController::Aim(bool value) {
    if (anim) anim->SetBool("Aiming", value);
    if (!value) {
        LerpCamera(false);
        return;
    }
    WeaponController* w = heldWeapon();
    if (w && anim) anim->SetBool(w->weaponId, true);
    LerpCamera(true);
    // Despite its name this is the pause between shots in seconds, so a larger value fires more
    // slowly: 0.1 allows at most ten shots a second. Holding the button keeps firing.
    const float fireRate = w && w->weapon ? w->weapon->fireRate : 0;
    if (w && engine::Input::GetMouseButton(0) && canShoot && engine::Time::time() - lastfired > fireRate) {
        lastfired = engine::Time::time();
        Fire();
    }
}

void SoldierController::LerpCamera(bool value) {
    engine::GameObject* camera = cameraSetUp.camera.get();
    if (!camera) return;
    engine::Transform& t = camera->transform();
    const float step = engine::Time::deltaTime() * 0.1f;
    if (value) {
        if (engine::Vector3::Distance(t.localPosition(), t.localPosition() + cameraSetUp.newPosition) > 0.1f)
            t.SetLocalPosition(engine::Vector3::Lerp(cameraSetUp.oldPosition, cameraSetUp.newPosition, step));
    } else if (engine::Vector3::Distance(t.localPosition(), cameraSetUp.newPosition) > 0.1f) {
        t.SetLocalPosition(engine::Vector3::Lerp(cameraSetUp.newPosition, cameraSetUp.oldPosition, step));
    }
}

engine::Task SoldierController::WaitForReload() {
    const WeaponController* w = heldWeapon();
    // Read once at the start, so changing weapons during the wait does not alter its length. The
    // task only sets canShoot again; whoever starts it has to clear the flag.
    const float duration = w ? w->reloadSpeed : 0;
    float t = 0;
    while (t < duration) {
        co_await engine::NextFrame();
        t += engine::Time::deltaTime();
    }
    canShoot = true;
}

void SoldierController::OnAnimatorIK(int) {
    if (!anim) return;
    if (!ikSetUp.ik) {
        anim->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 0);
        return;
    }
    if (ikSetUp.ikAimPos) {
        anim->SetLookAtWeight(1, 1, 1, 0.2f);
        anim->SetLookAtPosition(ikSetUp.ikAimPos->transform().position());
    } else {
        engine::Log::Write("Ik AimPosition is not assigned");
    }
    if (weapons.empty()) {
        engine::Log::Write("Ik LeftHand is not assigned");
        return;
    }
    // The weights go to 1 only while there is a target; otherwise they drop to 0, so the hand
    // follows the animation instead of reaching for an old place.
    if (engine::GameObject* target = leftHandTarget.get()) {
        anim->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 1);
        anim->SetIKRotationWeight(engine::AvatarIKGoal::LeftHand, 1);
        anim->SetIKPosition(engine::AvatarIKGoal::LeftHand, target->transform().position());
        anim->SetIKRotation(engine::AvatarIKGoal::LeftHand, target->transform().rotation());
    } else {
        anim->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 0);
        anim->SetIKRotationWeight(engine::AvatarIKGoal::LeftHand, 0);
    }
}

void SoldierController::DamageHealth(float ammount) {
    soldierSetUp.health -= ammount;
    if (soldierSetUp.healthText) soldierSetUp.healthText->text = Decimal(soldierSetUp.health);
    // Health is not held at 0: a hit of 25 at 10 leaves -15, which is why the text written above
    // is replaced by a plain zero here.
    if (soldierSetUp.health <= 0) {
        // Built by character: g++ 12 at -O3 warns falsely (-Wrestrict) on assigning this literal.
        if (soldierSetUp.healthText) soldierSetUp.healthText->text = std::string(1, '0');
        Death();
    }
}

void SoldierController::Death() {
    if (anim) {
        anim->SetTrigger("Death");
        anim->SetEnabled(false);
    }
    ikSetUp.ik = false;
    // A disabled component gets no further updates, which ends walking, firing and boarding at
    // once.
    SetEnabled(false);
}

}  // namespace kestrune
