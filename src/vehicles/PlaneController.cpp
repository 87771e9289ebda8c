/*
 * Flies a plane with one soldier aboard: Update reads the local player's input and fires the guns,
 * FixedUpdate turns input into motion, and a crash or spent health leads to BlowUp. SortPlayer
 * sets interactingWith, GetOutOfPlane and BlowUp clear it, while the rider reference may outlive
 * the ride. BlowUp does not remove the plane but returns it to the pose stored in Start, ready for
 * the next rider. Crash takes another way, dropping the rider by parachute and destroying the
 * plane. PlaneDetectio offers an empty plane to soldiers through their nearbyPlane.
 */
#include "src/vehicles/PlaneController.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/arena/MatchContext.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/ParachuteController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

namespace {

// Above this a touch is a crash.
constexpr float kCrashSpeed = 20;

}  // namespace

// Null both when the reference is empty and when the object is no soldier. It may still name
// someone who has left, so code that means the person aboard must test interactingWith first.
SoldierAnimator* PlaneController::Rider() const {
    engine::GameObject* p = planeSetUp.player.get();
    return p ? p->GetComponent<SoldierAnimator>() : nullptr;
}

engine::Camera* PlaneController::Camera() const {
    engine::GameObject* rig = planeSetUp.cam.get();
    if (!rig || rig->transform().childCount() == 0) return nullptr;
    return rig->transform().GetChild(0)->gameObject().GetComponent<engine::Camera>();
}

void PlaneController::Start() {
    // BlowUp returns the plane to this pose, so whoever places the plane must do it before Start.
    originalPosition = transform().position();
    originalRotation = transform().rotation();
    rb = GetComponent<engine::Rigidbody>();
    anim = GetComponentInChildren<engine::Animator>();
    if (engine::Camera* c = Camera()) c->SetEnabled(false);
    // A parked plane is not moved by physics.
    if (rb) rb->isKinematic = true;
}

void PlaneController::Update() {
    const float dt = engine::Time::deltaTime();
    // A rider who is gone while still marked aboard counts as a loss. BlowUp restores health and
    // clears interactingWith, so neither condition holds on the next frame. It runs before the
    // rider is looked up, so a plane just lost takes no input.
    if ((interactingWith && !planeSetUp.player) || health <= 0) BlowUp();
    shootDelay -= dt;
    SoldierAnimator* rider = interactingWith ? Rider() : nullptr;
    MatchContext* m = MatchOf(rider);
    if (rider && rider->isPlayer && !(m && (m->isMobile || m->paused))) {
        hasFlown = true;
        horizontal = engine::Input::GetAxis("Mouse X");
        vertical = engine::Input::GetAxis("Mouse Y");
        if (engine::Input::GetMouseButton(0)) FireGun();
    }
}

void PlaneController::FixedUpdate() {
    if (!interactingWith) return;
    SoldierAnimator* rider = Rider();
    MatchContext* m = MatchOf(rider);
    const bool local = rider && rider->isPlayer;
    if (local && !(m && m->isMobile)) {
        myHorizontal = horizontal;
        myVertical = vertical;
        const bool left = engine::Input::GetKey(engine::KeyCode::A);
        const bool right = engine::Input::GetKey(engine::KeyCode::D);
        myRolling = left == right ? 0.0f : (left ? 2.5f : -2.5f);
    }
    // The range starts at 0.1 rather than 0, so the propeller turns slowly even at no speed; at
    // maxSpeed the parameter is 2.
    if (anim)
        anim->SetFloat("Speed", StaticHelperClass::Remap(planeSetUp.currentSpeed, 0, planeSetUp.maxSpeed, 0.1f, 2));
    Sound();
    if (local) Move();
}

void PlaneController::Move(float h, float v, float rolling) {
    myHorizontal = h;
    myVertical = v;
    myRolling = rolling;
}

void PlaneController::Move() {
    const float dt = engine::Time::fixedDeltaTime();
    PlaneSetUp& p = planeSetUp;
    const float s = p.currentSpeed;
    // Turning sharpens with speed, from turnSpeed / 4.2 at minSpeed to the full value at maxSpeed.
    // Equal limits would leave the remap an empty range to divide by, so they take the full value.
    const float r = p.maxSpeed != p.minSpeed
                        ? StaticHelperClass::Remap(s, p.minSpeed, p.maxSpeed, p.turnSpeed / 4.2f, p.turnSpeed)
                        : p.turnSpeed;
    if (rb) {
        rb->isKinematic = false;
        rb->useGravity = false;
    }
    if (p.currentSpeed < p.maxSpeed) p.currentSpeed += dt * p.accelerationSpeed;
    const float s2 = p.currentSpeed;
    const Vector3 at = rb ? rb->position() : transform().position();
    // With s2 at 50 and a step of 0.02 s the plane goes 0.7 forward and 0.0225 up. The lift
    // follows the world's up and grows with speed, so a level plane climbs slowly.
    const Vector3 next = at + transform().forward() * (s2 * dt * 0.7f) + Vector3::up() * (dt * s2 * 0.0225f);
    if (rb)
        rb->MovePosition(next);
    else
        transform().SetPosition(next);

    // The negative divisor makes a positive vertical input raise the nose. With r 50, input 1, a
    // step of 0.02 s and s 50 the result is -0.2 degrees.
    float pitch = r * myVertical * dt * s / -250;
    // Slow planes barely answer a push of the nose down, so a take-off is not flown into the ground.
    if (pitch > 0 && s2 < 20) pitch *= s2 / 20;
    const float yaw = r * myHorizontal * dt * s / 190;
    const float roll = r * myRolling * dt * s / 170;
    // Multiplied on the right of the current rotation, the turn is about the plane's own axes, so
    // the same yaw input swings a banked plane's nose up or down as well.
    const Quaternion turn = Quaternion::Euler(pitch, yaw, roll);
    const Quaternion now = rb ? rb->rotation() : transform().rotation();
    if (rb)
        rb->MoveRotation(now * turn);
    else
        transform().SetRotation(now * turn);

    canLand = GroundCheck(groundCheckHeight);
    if (engine::GameObject* rider = p.player.get(); rider && p.playerSlot)
        rider->transform().SetPosition(p.playerSlot->transform().position());
}

bool PlaneController::GroundCheck(float height) {
    return engine::Physics::Raycast(transform().position() + transform().forward() * 2, Vector3::down(), height);
}

void PlaneController::FireGun() {
    // Update lowers shootDelay each frame and the reset below discards the overshoot, so volleys
    // fall on whole frames: at 60 frames a second 0.0782 s needs five, giving 12 volleys a second.
    if (!(shootDelay < 0)) return;
    shootDelay = 0.0782f;
    SoldierAnimator* rider = Rider();
    if (rider) {
        if (rider->isPlayer)
            rider->shootingCumulationDelta += 1;
        else
            rider->shootingCumulatedStorage -= 1;
        rider->CountShot();
    }
    for (const auto& ref : planeSetUp.firePoints) {
        engine::GameObject* point = ref.get();
        if (!point) continue;
        const engine::Transform& muzzle = point->transform();
        engine::GameObject* round =
            planeSetUp.bullet ? engine::Instantiate(planeSetUp.bullet, muzzle.position(), muzzle.rotation()) : nullptr;
        if (round) {
            auto* b = round->GetComponent<Bullets>();
            if (!b) b = round->AddComponent<Bullets>();
            b->owner = rider;
            b->instantiateParticles = bulletExplosion;
            auto* body = round->GetComponent<engine::Rigidbody>();
            if (!body) body = round->AddComponent<engine::Rigidbody>();
            // The two impulses add up to 270 along the muzzle; for a body of mass 1, as in the
            // plane's own bullet, that is a change of speed by 270.
            body->AddForce(muzzle.forward() * 170, engine::ForceMode::Impulse);
            body->AddForce(muzzle.forward() * 100, engine::ForceMode::Impulse);
            round->transform().SetParent(nullptr);
            round->transform().SetLocalScale(Vector3::one());
        }
        if (fireSource && fireSound) fireSource->PlayOneShot(fireSound);
    }
}

void PlaneController::Sound() {
    if (!startedEngine) {
        if (planeFlying) planeFlying->Play();
        startedEngine = true;
    }
    // Turning to either side raises audioPitch by the same amount and upward input lowers it:
    // horizontal -0.5 and vertical 0.2 give 0.3.
    audioPitch = std::fabs(horizontal) - vertical;
    if (planeFlying) planeFlying->pitch = StaticHelperClass::Remap(audioPitch, min, max, newMin, newMax);
}

void PlaneController::OnCollisionEnter(const engine::Collision& collision) {
    // A pending blow-up swallows further contacts. The speed tested is the plane's own
    // currentSpeed, not the force of the impact, and exactly kCrashSpeed is not yet a crash.
    if (blowUpCoroutine || !(planeSetUp.currentSpeed > kCrashSpeed)) return;
    if (collision.gameObject && collision.gameObject->CompareTag("Gun")) return;
    // Only the device that flies the plane decides a crash; the copy of a remote rider's plane is
    // placed by the snapshots, which report its blow-up.
    if (SoldierAnimator* rider = interactingWith ? Rider() : nullptr; rider && !rider->isPlayer && !rider->isLocalBot)
        return;
    blowUpCoroutine = StartTask(DelayedBlowUp(0.1f));
}

engine::Task PlaneController::DelayedBlowUp(float seconds) {
    float i = 0;
    while (i < seconds) {
        co_await engine::NextFrame();
        i += engine::Time::deltaTime();
    }
    // Cleared before BlowUp so that the returned plane can crash again; left set, it would make
    // OnCollisionEnter ignore every later contact.
    blowUpCoroutine = {};
    BlowUp();
}

void PlaneController::BlowUp() {
    startedEngine = false;
    if (rb) {
        rb->isKinematic = true;
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
    }
    if (anim) anim->SetFloat("Speed", 0);
    planeSetUp.currentSpeed = 0.01f;
    // Only the rider aboard goes down with it: the last rider stays recorded after he left, and a
    // later blow-up must not kill him again wherever he is.
    if (SoldierAnimator* rider = interactingWith ? Rider() : nullptr) {
        ++timesDestroyed;
        ++rider->counters.vehiclesDestroyed;
        // Spawned before the plane is sent home at the end, so that the blast stands where the
        // plane was lost.
        engine::GameObject* spawned =
            blowUpEffect ? engine::Instantiate(blowUpEffect, transform().position(), transform().rotation()) : nullptr;
        rider->ExitVehicle(true);
        rider->transform().SetRotation(Quaternion::identity());
        if (rider->rb) rider->rb->SetVelocity({});
        rider->health = -1;
        rider->diedFromVehicle = true;
        if (Explosion* e = spawned ? spawned->GetComponent<Explosion>() : nullptr) {
            e->owner = rider;
            e->damage = 999;
        }
    }
    // Without this, Update would find the health still spent and blow the plane up again every
    // frame.
    health = maxHealth;
    if (rb) {
        rb->SetPosition(originalPosition);
        rb->SetRotation(originalRotation);
    }
    transform().SetPosition(originalPosition);
    interactingWith = false;
    transform().SetRotation(originalRotation);
}

void PlaneController::SortPlayer(engine::GameObject& player) {
    auto* soldier = player.GetComponent<SoldierAnimator>();
    // Only a soldier can ride: anything else is turned away and the plane stays as it is.
    if (!soldier) return;
    planeSetUp.player = &player;
    if (planeSetUp.playerSlot) {
        player.transform().SetParent(&planeSetUp.playerSlot->transform());
        player.transform().SetPosition(planeSetUp.playerSlot->transform().position());
    }
    if (soldier->animator) soldier->animator->gameObject().SetActive(false);
    // Only the local player's view moves to the plane; another rider must not take over the
    // screen.
    if (soldier->isPlayer)
        if (engine::Camera* c = Camera()) c->SetEnabled(true);
    interactingWith = true;
    ++soldier->counters.vehiclesBoarded;
    StartTask(CoolDownGetInButton());
}

void PlaneController::GetOutOfPlane() {
    if (planeFlying) planeFlying->Stop();
    if (engine::GameObject* p = planeSetUp.player.get()) {
        if (auto* s = p->GetComponent<SoldierAnimator>(); s && s->animator) s->animator->gameObject().SetActive(true);
        p->transform().SetParent(nullptr);
        if (planeSetUp.getOutPoint) p->transform().SetPosition(planeSetUp.getOutPoint->transform().position());
        p->transform().SetRotation(Quaternion::identity());
        p->SetActive(true);
    }
    interactingWith = false;
    if (engine::Camera* c = Camera()) c->SetEnabled(false);
}

engine::Task PlaneController::CoolDownGetInButton() { return SetAfterGameSeconds(0.2f, canGetOut); }

void PlaneController::Tricks() {
    if (!anim) return;
    // E rolls only while steering right by 0.2 or more and Q only while steering left, so one
    // frame never sets both triggers.
    if (horizontal >= 0.2f && engine::Input::GetKeyDown(engine::KeyCode::E)) anim->SetTrigger("barrelRollL");
    if (horizontal <= -0.2f && engine::Input::GetKeyDown(engine::KeyCode::Q)) anim->SetTrigger("barrelRollR");
}

void PlaneController::Crash() {
    const float dt = engine::Time::deltaTime();
    PlaneSetUp& p = planeSetUp;
    // std::clamp needs a lower bound no greater than the upper, hence min and max. With an
    // acceleration of 6, a frame of 0.02 s takes 0.12 off the speed; a speed under the range is
    // lifted into it at once.
    p.currentSpeed = std::clamp(p.currentSpeed - dt * p.accelerationSpeed, std::min(p.minSpeed, p.maxSpeed),
                                std::max(p.minSpeed, p.maxSpeed));
    const Vector3 at = rb ? rb->position() : transform().position();
    const Vector3 next = at + transform().forward() * (p.currentSpeed * dt);
    if (rb)
        rb->MovePosition(next);
    else
        transform().SetPosition(next);
    // Crash can run on many frames; the flag starts the countdown, and with it the parachute, just
    // once.
    if (!startTimer) {
        startTimer = true;
        StartTask(CrashTime());
    }
}

engine::Task PlaneController::CrashTime() {
    if (planeSetUp.parachute) {
        // The parachute carries the rider down, its solid colliders off so that it leaves the wreck.
        engine::GameObject* made =
            engine::Instantiate(planeSetUp.parachute, transform().position(), Quaternion::identity());
        if (ParachuteController* chute = made ? made->GetComponent<ParachuteController>() : nullptr) {
            // SortPlayer moves the rider into the parachute's tree, so he is no longer a child of
            // the plane when it is destroyed below.
            if (engine::GameObject* rider = planeSetUp.player.get()) chute->SortPlayer(*rider);
            chute->CollidersEnabled(false);
        }
    }
    co_await engine::Seconds(static_cast<float>(engine::Random::Range(2, 5)));
    if (planeSetUp.particleSystem)
        engine::Instantiate(planeSetUp.particleSystem, transform().position(), Quaternion::identity());
    engine::Destroy(&gameObject());
}

engine::Task PlaneController::DestroyPlane() {
    co_await engine::Seconds(1);
    engine::Destroy(&gameObject());
}

void PlaneController::HideCursor() { HideCursorUntilEscape(hideCursor); }

void PlaneController::TakeDamage(float ammount) {
    // A plane already out of health blows up at the next hit; the repaired plane does not take it.
    if (health <= 0) {
        BlowUp();
        return;
    }
    // Health may drop below zero here: 10 less 30 leaves -20, and Update blows the plane up on its
    // next run.
    health -= ammount;
}

// Detection volume

bool PlaneDetectio::Wants(const engine::Collider& c) const { return c.gameObject().GetComponent<SoldierAnimator>(); }

void PlaneDetectio::OnTriggerEnter(engine::Collider& c) {
    PlaneController* plane = target.get();
    auto* s = c.gameObject().GetComponent<SoldierAnimator>();
    if (!plane || !s || s->isVehicle || plane->interactingWith) return;
    s->nearbyPlane = plane;
}

void PlaneDetectio::OnTriggerExit(engine::Collider& c) {
    auto* s = c.gameObject().GetComponent<SoldierAnimator>();
    // Where two volumes overlap, a soldier may leave this one after another plane has made its
    // offer; comparing with target keeps that newer offer in place.
    if (!s || s->isVehicle || s->nearbyPlane.get() != target.get()) return;
    s->nearbyPlane = nullptr;
}

}  // namespace kestrune
