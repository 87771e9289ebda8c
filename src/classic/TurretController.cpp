/*
 * Runs a gun that is either manned or fires on a timer. SortPlayer seats a gunner and sets
 * interactingWith, the flag that switches Update and FixedUpdate from the autoFire timer to player
 * control. Input is read each frame, while the rotation is applied in the physics step. Both ways
 * of firing end in FireGun, which spawns a shell at the transform Muzzle finds. TakeDamage leads
 * to BlowUp, which releases a gunner through StopInteracting before destroying the object.
 */
#include "src/classic/TurretController.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/classic/CarController.h"
#include "src/classic/MountCommon.h"
#include "src/vehicles/VehicleCommon.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

void TurretController::Start() {
    if (cam) cam->SetEnabled(false);
    anim = GetComponent<engine::Animator>();
    if (weaponSetUp.GunHead) HeadRot = weaponSetUp.GunHead->transform().rotation();
}

void TurretController::Update() {
    if (interactingWith) {
        // Kept in a field because Turn uses it later, in the physics step.
        Horizontal = engine::Input::GetAxis("Horizontal");
        if (engine::Input::GetMouseButtonDown(0)) FireGun();
        HideCursor();
        if (engine::Input::GetKeyDown(weaponSetUp.stopInteractingKey) && canGetOut) StopInteracting();
        // Returning here leaves time untouched while the turret is manned, so an autoFire count
        // resumes where it stopped.
        return;
    }
    if (!autoFire) return;
    // Strictly above: with a 2 s interval the shot comes on the first frame past 2 s.
    time += engine::Time::deltaTime();
    if (time > shotTime) {
        FireGun();
        // The overshoot is dropped, not carried over: with 0.3 s frames and a 2 s interval, shots
        // come every 2.1 s.
        time = 0;
    }
}

void TurretController::FixedUpdate() {
    if (!interactingWith) return;
    Turn();
    RotateTurret();
}

void TurretController::OnTriggerEnter(engine::Collider& other) { OfferMount(other, gameObject()); }

void TurretController::OnTriggerStay(engine::Collider& other) { KeepOffering(other, gameObject()); }

void TurretController::OnTriggerExit(engine::Collider& other) { WithdrawMount(other, gameObject()); }

void TurretController::SortPlayer(engine::GameObject& player) {
    if (interactingWith) return;  // one gunner at a time
    if (cam) cam->SetEnabled(true);
    weaponSetUp.player = &player;
    SeatRider(player, weaponSetUp.playerSlot.get());
    interactingWith = true;
    StartTask(CoolDownGetInButton());
}

void TurretController::Turn() {
    if (!weaponSetUp.GunHead) return;
    engine::Transform& head = weaponSetUp.GunHead->transform();
    const float dt = engine::Time::fixedDeltaTime();
    // Multiplying on the right turns the head about its own vertical axis. At full input, 180
    // degrees per second over a 0.02 s step adds 3.6 degrees.
    head.SetLocalRotation(head.localRotation() * Quaternion::Euler(0, Horizontal * weaponSetUp.turnSpeed * dt, 0));
}

void TurretController::RotateTurret() {
    // Holds only this step's tilt; the total builds up in the gun's local rotation. An axis value
    // of 0.5 with turretRot 2 adds 1 degree.
    HeadRot = Quaternion::Euler(engine::Input::GetAxis("Mouse Y") * weaponSetUp.turretRot, 0, 0);
    if (!weaponSetUp.GunTurret) return;
    engine::Transform& gun = weaponSetUp.GunTurret->transform();
    gun.SetLocalRotation(gun.localRotation() * HeadRot);
}

engine::Transform* TurretController::Muzzle() const {
    engine::GameObject* gun = weaponSetUp.GunTurret.get();
    if (!gun || gun->transform().childCount() == 0) return nullptr;
    engine::Transform* first = gun->transform().GetChild(0);
    return first->childCount() > 0 ? first->GetChild(0) : nullptr;
}

void TurretController::FireGun() {
    if (anim) anim->SetTrigger("Fire");
    ++shotsFired;
    if (auto* source = GetComponent<engine::AudioSource>(); source && fireSound) source->PlayOneShot(fireSound);
    engine::Transform* muzzle = Muzzle();
    // The trigger, the count and the sound come before this check, so a turret without a muzzle or
    // bullet still counts its shots but spawns no shell.
    if (!muzzle || !weaponSetUp.bullet) return;
    // Spawned at the root of the scene, so it flies on its own whatever the turret does next.
    engine::GameObject* shell = engine::Instantiate(weaponSetUp.bullet, muzzle->position(), muzzle->rotation());
    if (!shell) return;
    auto* body = shell->GetComponent<engine::Rigidbody>();
    if (!body) body = shell->AddComponent<engine::Rigidbody>();
    body->AddForce(muzzle->forward() * 100, engine::ForceMode::Impulse);
}

void TurretController::StopInteracting() {
    if (engine::GameObject* p = weaponSetUp.player.get()) {
        p->transform().SetParent(nullptr);
        interactingWith = false;
        if (anim) anim->SetFloat("Speed", 0);
        p->SetActive(true);
    }
    // Repeated outside the branch for a gunner whose object is gone: if the flag stayed set,
    // SortPlayer would turn away every later gunner.
    interactingWith = false;
    if (anim) anim->SetFloat("Speed", 0);
    // The view goes back to the soldier, as it does when a tank or a plane is left.
    if (cam) cam->SetEnabled(false);
}

void TurretController::HideCursor() { HideCursorUntilEscape(hideCursor); }

void TurretController::TakeDamage(float ammount) {
    // Health is tested before the subtraction, so the hit that empties it leaves the turret
    // standing. From 100 with hits of 10, the tenth brings it to 0 and the eleventh blows it up.
    if (health <= 0) BlowUp();
    health -= ammount;
}

void TurretController::BlowUp() {
    // A gunner at the handles is a child of the turret: he is set down first, or he would go with it.
    if (interactingWith) StopInteracting();
    // The check keeps a turret that is already being destroyed from spawning a second effect.
    if (blowUpEffect && !gameObject().isDestroying())
        engine::Instantiate(blowUpEffect, transform().position(), Quaternion::identity());
    engine::Destroy(&gameObject());
}

engine::Task TurretController::CoolDownGetInButton() { return SetAfterGameSeconds(0.2f, canGetOut); }

}  // namespace kestrune
