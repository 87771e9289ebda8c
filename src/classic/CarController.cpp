/*
 * Lets one player at a time board, drive and leave a jeep. The trigger callbacks pass nearby
 * colliders to the shared mounting code, and SortPlayer seats a rider and sets interactingWith.
 * While that flag is set, Update samples the driving axes and the get-out key, and FixedUpdate
 * applies the latest axes at the physics rate. GetOutOfJeep undoes the seating, and BlowUp goes
 * through it before destroying the jeep.
 */
#include "src/classic/CarController.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/classic/MountCommon.h"
#include "src/vehicles/VehicleCommon.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

void CarController::Start() {
    rb = GetComponent<engine::Rigidbody>();
    // Off until SortPlayer seats a rider, so an empty jeep does not take over the view.
    if (carSetUp.camera) carSetUp.camera->SetEnabled(false);
    if (rb) rb->isKinematic = false;
}

void CarController::Update() {
    if (!interactingWith) return;
    HideCursor();
    // Negated, so a positive axis drives the jeep against its transform's forward direction; Move
    // relies on this sign.
    vertical = -engine::Input::GetAxis("Vertical");
    Horizontal = engine::Input::GetAxis("Horizontal");
    // With axes from -1 to 1, the pitch is 0.85 at rest, 1.075 when only turning fully and 1.3 at
    // full throttle, forwards or backwards.
    if (engineSource) {
        // The engine works harder the faster the jeep goes or turns.
        engineSource->pitch = 0.85f + 0.45f * std::fmax(std::fabs(vertical), 0.5f * std::fabs(Horizontal));
    }
    if (engine::Input::GetKeyDown(carSetUp.getOutKey) && canGetOut) GetOutOfJeep();
}

void CarController::FixedUpdate() {
    if (!interactingWith) return;
    Move();
    Turn();
    LookAround();
}

void CarController::OnTriggerEnter(engine::Collider& other) { OfferMount(other, gameObject()); }

void CarController::OnTriggerStay(engine::Collider& other) { KeepOffering(other, gameObject()); }

void CarController::OnTriggerExit(engine::Collider& other) { WithdrawMount(other, gameObject()); }

void CarController::SortPlayer(engine::GameObject& player) {
    // One driver at a time; a second one is turned away.
    if (interactingWith) return;
    if (carSetUp.camera) carSetUp.camera->SetEnabled(true);
    carSetUp.player = &player;
    SeatRider(player, carSetUp.playerSlot.get());
    // Undoes the kinematic state in which GetOutOfJeep parks the jeep.
    if (rb) rb->isKinematic = false;
    interactingWith = true;
    if (engineSource) engineSource->Play();
    StartTask(CoolDownGetInButton());
}

void CarController::Move() {
    const float dt = engine::Time::fixedDeltaTime();
    const Vector3 at = rb ? rb->position() : transform().position();
    // With speed 10 and a step of 0.02 seconds, a vertical of -1 moves the jeep 0.2 units
    // backwards along its forward axis.
    const Vector3 next = at + transform().forward() * (vertical * carSetUp.speed * dt);
    if (rb)
        rb->MovePosition(next);
    else
        transform().SetPosition(next);
}

void CarController::Turn() {
    const float dt = engine::Time::fixedDeltaTime();
    // Multiplied on the right of the current rotation, so the jeep turns about its own y axis even
    // when it stands on a slope.
    const Quaternion turn = Quaternion::Euler(0, Horizontal * carSetUp.turnSpeed * dt, 0);
    if (rb)
        rb->MoveRotation(rb->rotation() * turn);
    else
        transform().SetRotation(transform().rotation() * turn);
}

void CarController::LookAround() {
    HeadRot = Quaternion::Euler(0, engine::Input::GetAxis("Mouse X") * carSetUp.headRot, 0);
    // Turns the pivot alone, adding to its rotation at each step, so looking around does not steer
    // the jeep.
    if (engine::GameObject* pivot = carSetUp.camRot.get())
        pivot->transform().SetLocalRotation(pivot->transform().localRotation() * HeadRot);
}

void CarController::GetOutOfJeep() {
    if (rb) {
        // Parks the jeep: it keeps no leftover speed, and forces do not move it until the next
        // rider is seated.
        rb->isKinematic = true;
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
    }
    // The reference is empty if the rider's object is gone; the jeep must still be freed and
    // silenced below.
    if (engine::GameObject* p = carSetUp.player.get()) {
        p->transform().SetParent(nullptr);
        if (carSetUp.getOutPoint) p->transform().SetPosition(carSetUp.getOutPoint->transform().position());
        p->transform().SetRotation(Quaternion::identity());
        interactingWith = false;
        // Activated after he is detached and placed, so he does not come back to life inside the
        // jeep.
        p->SetActive(true);
    }
    // Repeated outside the block so that the seat is also freed when the rider no longer exists.
    interactingWith = false;
    // The view goes back to the soldier, as it does when a tank or a plane is left.
    if (carSetUp.camera) carSetUp.camera->SetEnabled(false);
    if (engineSource) engineSource->Stop();
}

void CarController::HideCursor() { HideCursorUntilEscape(hideCursor); }

void CarController::TakeDamage(float ammount) {
    if (health <= 0) BlowUp();
    engine::Log::Write(" Take Damage");
    health -= ammount;
}

void CarController::BlowUp() {
    // The driver sits inside the jeep's object tree: he is set down beside it first, or he would go
    // with it.
    if (interactingWith) GetOutOfJeep();
    // The object may already be on its way out when this is called again; the check keeps the
    // effect from being spawned twice.
    if (blowUpEffect && !gameObject().isDestroying())
        engine::Instantiate(blowUpEffect, transform().position(), Quaternion::identity());
    engine::Destroy(&gameObject());
}

// Is handed canGetOut, the flag Update requires before it obeys the get-out key.
engine::Task CarController::CoolDownGetInButton() { return SetAfterGameSeconds(0.2f, canGetOut); }

}  // namespace kestrune
