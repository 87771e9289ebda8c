/*
 * Runs a tank from boarding to wreck. Update reads the local rider's input once a frame into
 * vertical and horizontal, and FixedUpdate turns those into movement, steering and aiming. FireGun
 * serves both the rider's click and the automatic aim at rotateTarget, with shootDelay as their
 * common reload clock. SortPlayer and GetOutOfTank open and close a ride by way of
 * interactingWith, while BlowUp ends it and puts the tank back at its starting pose with full
 * health. The detection volume at the end tells soldiers on foot which tank they can board.
 */
#include "src/vehicles/TankController.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/arena/MatchContext.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

// GetOutOfTank leaves the recorded player in place, so a result here does not prove that anyone is
// aboard; BlowUp and FixedUpdate test interactingWith first.
SoldierAnimator* TankController::Rider() const {
    engine::GameObject* p = tankSetUp.player.get();
    return p ? p->GetComponent<SoldierAnimator>() : nullptr;
}

void TankController::Start() {
    // Must come first, since the mass and centre of mass below need rb.
    Assignments();
    if (rb) {
        rb->SetCenterOfMass({0, -0.9f, 0});
        originalMass = rb->mass;
    }
    interactingWith = false;
    if (tankSetUp.Cam) tankSetUp.Cam->SetEnabled(false);
    // BlowUp returns the tank to this pose.
    originalPosition = transform().position();
    originalRotation = transform().rotation();
}

void TankController::Assignments() {
    rb = GetComponent<engine::Rigidbody>();
    anim = GetComponent<engine::Animator>();
    if (tankSetUp.tankHead) HeadRot = tankSetUp.tankHead->transform().rotation();
}

void TankController::Update() {
    const float dt = engine::Time::deltaTime();
    // The target is dropped when the countdown runs out. A delay already at or below zero does
    // nothing, so a target set without one stays.
    if (rotateTargetDelay > 0) {
        rotateTargetDelay -= dt;
        if (rotateTargetDelay <= 0) rotateTarget = nullptr;
    }
    if (health < 0) BlowUp();  // strictly below: a tank at exactly 0 keeps going
    if (!interactingWith) return;
    engine::GameObject* riderObject = tankSetUp.player.get();
    SoldierAnimator* rider = Rider();
    MatchContext* m = MatchOf(rider);
    if (rb) {
        // A rider other than the local player makes the tank ten times heavier outside
        // single-player matches, and a missing match counts as such. The mass is worked out from
        // originalMass, so repeating this each frame does not compound: 100 becomes 1000 and stays
        // there.
        const bool heavy = rider && !rider->isPlayer && !(m && m->isSinglePlayer);
        rb->mass = heavy ? originalMass * 10 : originalMass;
    }
    // The rider's object is gone though the ride is still open. Rider() is null too, so BlowUp
    // takes its riderless branch, which clears interactingWith.
    if (!riderObject) {
        BlowUp();
        return;
    }
    if (tankSetUp.playerSlot) riderObject->transform().SetPosition(tankSetUp.playerSlot->transform().position());
    requestedBot = nullptr;
    if (rider && rider->isPlayer && !(m && m->paused)) {
        // Negated because the gun's side is the hull's −Z: pushing forward gives −1, and Move then
        // travels against transform().forward(). During a pause the old values remain, but
        // FixedUpdate does not use them.
        vertical = -engine::Input::GetAxis("Vertical");
        horizontal = engine::Input::GetAxis("Horizontal");
        if (engine::Input::GetMouseButtonDown(0) && !(m && m->isMobile)) FireGun();
        Sound();
    }
}

void TankController::FixedUpdate() {
    const float dt = engine::Time::fixedDeltaTime();
    if (shootDelay >= 0) shootDelay -= dt;
    engine::Transform* head = tankSetUp.tankHead ? &tankSetUp.tankHead->transform() : nullptr;
    engine::Transform* gun = tankSetUp.tankTurret ? &tankSetUp.tankTurret->transform() : nullptr;
    if (engine::GameObject* targetObject = rotateTarget.get(); targetObject && head && gun) {
        const engine::Transform* target = &targetObject->transform();
        const Vector3 p = target->position(), h = head->position(), t = gun->position();
        const Vector3 flat{p.x - h.x, 0, p.z - h.z};
        // A target straight above or below the head has no heading to turn to, so aiming is
        // skipped for this step.
        if (flat.sqrMagnitude() > 1e-8f) {
            const Quaternion want = Quaternion::LookRotation(flat);
            const Vector3 e = want.eulerAngles();
            // The barrel points along the head's −Z, so the head has to face directly away from
            // the target.
            const Quaternion wantFlipped = Quaternion::Euler(e.x, e.y + 180, e.z);
            const float dist = Vector3::Distance(t, p);
            // Cosine of the angle between straight down and a point 0.82 above the target's
            // position. dist is measured without that 0.82, so the ratio can pass 1 at close
            // range, and the clamp keeps acos from returning NaN.
            const float cosine = dist > 1e-6f ? engine::Mathf::Clamp((t.y - (p.y + 0.82f)) / dist, -1.0f, 1.0f) : 0.0f;
            const float angle = std::acos(cosine);
            // Errors up to 0.72 degrees are left alone. Beyond that the head turns at 75 degrees a
            // second, so a half turn takes 2.4 seconds.
            if (Quaternion::Angle(head->rotation(), wantFlipped) > 0.72f)
                head->SetRotation(Quaternion::RotateTowards(head->rotation(), wantFlipped, 75 * dt));
            // Level is 90 degrees from straight down, hence the subtraction: an aim point 5 below
            // at distance 10 gives cosine 0.5, angle 60 and tilt −30.
            gun->SetLocalEulerAngles({angle * 180 / engine::Mathf::PI - 90, 0, 0});
            // wantFlipped is level, so the gun's tilt counts towards this angle as well as its
            // heading error.
            if (Quaternion::Angle(gun->rotation(), wantFlipped) < 7.5f) FireGun();
        }
    }
    SoldierAnimator* rider = interactingWith ? Rider() : nullptr;
    MatchContext* m = MatchOf(rider);
    if (rider && rider->isPlayer && !(m && (m->isMobile || m->paused))) {
        Move(vertical, dt);
        Turn(horizontal, dt);
        RotateXTankHead(engine::Input::GetAxis("Mouse X"));
        RotateYTankTurret(engine::Input::GetAxis("Mouse Y"));
    }
}

// Scales a frame's length to fixed steps, taking 60 frames a second as the norm: 1/60 s yields one
// fixedStep, 1/30 s yields two.
float TankController::FrameSpan(float frameTime) { return frameTime * 60 * engine::Time::fixedStep; }

// Besides moving the tank, it stores value in myVertical for Sound and drives the wheel animation
// from the distance really covered, so a blocked tank does not spin its wheels when driving
// straight.
void TankController::Move(float value, float dt) {
    myVertical = value;
    const Vector3 at = rb ? rb->position() : transform().position();
    const Vector3 next = at + transform().forward() * (value * tankSetUp.speed * dt);
    if (rb)
        rb->MovePosition(next);
    else
        transform().SetPosition(next);
    // The move lands at the next step: measure what the previous moves did.
    const Vector3 now = transform().position();
    const float v = dt > 0 ? Vector3::Distance(now, lastPosition) / dt : 0;
    lastPosition = now;
    if (anim) {
        // Later writes win. A value of −0.1 or less leaves v, anything higher leaves −v, and
        // turning replaces both with a fixed ±1. FixedUpdate calls Move before Turn, so
        // myHorizontal is still from the previous step.
        if (value < 0.1f) anim->SetFloat("Speed", v);
        if (value > -0.1f) anim->SetFloat("Speed", -v);
        if (myHorizontal >= 0.1f) anim->SetFloat("Speed", -1);
        if (myHorizontal <= -0.1f) anim->SetFloat("Speed", 1);
    }
    if (interactingWith && tankSetUp.player && tankSetUp.playerSlot)
        tankSetUp.player->transform().SetPosition(tankSetUp.playerSlot->transform().position());
}

// value scales turnSpeed in degrees per second. Multiplying on the right turns the tank about its
// own up axis.
void TankController::Turn(float value, float dt) {
    myHorizontal = value;
    const Quaternion turn = Quaternion::Euler(0, tankSetUp.turnSpeed * value * dt, 0);
    const Quaternion at = rb ? rb->rotation() : transform().rotation();
    if (rb)
        rb->MoveRotation(at * turn);
    else
        transform().SetRotation(at * turn);
}

// HeadRot holds just this step's turn, which is added to the head's local rotation, so the aim
// builds up relative to the hull.
void TankController::RotateXTankHead(float xValue) {
    if (!tankSetUp.tankHead) return;
    HeadRot = Quaternion::Euler(0, xValue * 0.17f * tankSetUp.headRot, 0);
    engine::Transform& head = tankSetUp.tankHead->transform();
    head.SetLocalRotation(head.localRotation() * HeadRot);
}

// Folds the angle read back from the rotation into a signed tilt that can be compared with the
// limits: 350 becomes −10, while 12 stays 12.
float TankController::GunTilt() const {
    if (!tankSetUp.tankTurret) return 0;
    float e = tankSetUp.tankTurret->transform().localEulerAngles().x;
    if (e < -252)
        e += 360;
    else if (e > 190)
        e -= 360;
    return e;
}

void TankController::RotateYTankTurret(float yValue) {
    if (!tankSetUp.tankTurret) return;
    engine::Transform& gun = tankSetUp.tankTurret->transform();
    HeadRot = Quaternion::Euler(yValue * 0.1f * tankSetUp.turretRot, 0, 0);
    gun.SetLocalRotation(gun.localRotation() * HeadRot);
    // The tilt is kept between −17 and 15 degrees. A reading that is not finite also ends at 15,
    // which replaces the broken rotation with a valid one.
    const float e = GunTilt();
    // Euler angles read back from a rotation may carry a flipped y and z (x past ±90 comes back as
    // 180 − x): the gun only ever tilts about its own x, so the kept y and z are its own zeros.
    if (e > 15 || !std::isfinite(e))
        gun.SetLocalEulerAngles({15, 0, 0});
    else if (e < -17)
        gun.SetLocalEulerAngles({-17, 0, 0});
}

void TankController::FireGun() {
    if (shootDelay > 0) return;
    SoldierAnimator* rider = Rider();
    if (rider) {
        if (rider->isPlayer)
            rider->shootingCumulationDelta += 1;
        else
            rider->shootingCumulatedStorage -= 1;
        rider->CountShot();
    }
    // Takes the object's first audio source, which is the cannon's because BuildTank adds it
    // before the engine's. Changing that order would play the shot through the engine source.
    if (auto* source = GetComponent<engine::AudioSource>(); source && fireSound) source->PlayOneShot(fireSound);
    engine::Transform* gun = tankSetUp.tankTurret ? &tankSetUp.tankTurret->transform() : nullptr;
    // The gun's child 0 marks the muzzle; a gun without children fires from its own origin.
    engine::Transform* muzzle = gun && gun->childCount() > 0 ? gun->GetChild(0) : gun;
    if (muzzle && tankSetUp.bullet) {
        engine::GameObject* shell = engine::Instantiate(tankSetUp.bullet, muzzle->position(), muzzle->rotation());
        if (shell) {
            auto* body = shell->GetComponent<engine::Rigidbody>();
            if (!body) body = shell->AddComponent<engine::Rigidbody>();
            body->useGravity = false;
            if (auto* b = shell->GetComponent<Bullets>()) {
                b->instantiateParticles = tankSetUp.particleBullets;
                // Sender and owner credit the shot to the rider; a tank without one sends 0 and a
                // null owner.
                b->sender = rider ? rider->playerId : 0;
                b->owner = rider;
            }
            // An impulse is divided by mass, so the shell of mass 1 from MakeTankShellTemplate
            // leaves at 53 units a second.
            body->AddForce(muzzle->forward() * 53, engine::ForceMode::Impulse);
        }
    }
    shootDelay = tankSetUp.reloadTime;
}

void TankController::Sound() {
    if (!tankMovingSource) return;
    // Play runs once per ride; GetOutOfTank stops the source and clears the flag for the next one.
    if (!startedEngine) {
        tankMovingSource->Play();
        startedEngine = true;
    }
    const AudioParams& a = audioParams;
    // Maps throttle minus the amount of turning linearly from min..max to newMin..newMax, so a
    // value halfway along gives a pitch halfway along. Nothing is clamped.
    tankMovingSource->pitch =
        a.newMin + (myVertical - std::fabs(myHorizontal) - a.min) / (a.max - a.min) * (a.newMax - a.newMin);
}

// The order matters: the rider is looked up and the effect spawned while the tank still stands
// where it was hit, and the pose is reset last.
void TankController::BlowUp() {
    rotateTarget = nullptr;
    requestedBot = nullptr;
    ++timesDestroyed;
    if (SoldierAnimator* rider = interactingWith ? Rider() : nullptr) {
        ++rider->counters.vehiclesDestroyed;
        // The shell's impact effect is the blow-up too.
        engine::GameObject* spawned =
            blowUpEffect ? engine::Instantiate(blowUpEffect, transform().position(), transform().rotation()) : nullptr;
        rider->ExitVehicle(true);
        rider->nearbyTank = nullptr;
        if (Explosion* e = spawned ? spawned->GetComponent<Explosion>() : nullptr) {
            e->owner = rider;
            // Named in the kill notice of whoever the blast kills: the rider, not whatever player id
            // the effect template happens to hold.
            e->sender = rider->playerId;
            e->damage = 350;
        }
        rider->diedFromVehicle = true;
    } else {
        // With no rider to throw out, this just closes the ride; true leaves any recorded player
        // untouched.
        GetOutOfTank(true);
    }
    health = maxHealth;
    if (rb) {
        rb->SetPosition(originalPosition);
        rb->SetRotation(originalRotation);
        rb->SetVelocity({});
        rb->SetAngularVelocity({});
    }
    transform().SetPosition(originalPosition);
    transform().SetRotation(originalRotation);
    // Without this the next Move would take the jump home for driving and feed the animator a huge
    // speed.
    lastPosition = originalPosition;
    if (tankSetUp.tankHead) tankSetUp.tankHead->transform().SetLocalRotation(Quaternion::identity());
    if (tankSetUp.tankTurret) tankSetUp.tankTurret->transform().SetLocalRotation(Quaternion::identity());
}

// The hit is subtracted after the check, so 50 damage at 30 health leaves −20 and the next Update
// blows the tank up.
void TankController::TakeDamage(float ammount) {
    if (health <= 0) BlowUp();
    engine::Log::Write(" Take Damage");
    health -= ammount;
}

// Boards a soldier unless the tank is taken. The camera is switched on for the local player only,
// so another soldier boarding does not change this device's view.
void TankController::SortPlayer(engine::GameObject& player) {
    if (interactingWith) return;
    auto* soldier = player.GetComponent<SoldierAnimator>();
    // Only a soldier can ride: anything else is turned away and the tank stays as it is.
    if (!soldier) return;
    if (soldier->isPlayer && tankSetUp.Cam) tankSetUp.Cam->SetEnabled(true);
    tankSetUp.player = &player;
    if (tankSetUp.playerSlot) {
        player.transform().SetParent(&tankSetUp.playerSlot->transform());
        player.transform().SetPosition(tankSetUp.playerSlot->transform().position());
    }
    // Hides the soldier's figure during the ride; GetOutOfTank(false) shows it again.
    if (soldier->animator) soldier->animator->gameObject().SetActive(false);
    interactingWith = true;
    ++soldier->counters.vehiclesBoarded;
    StartTask(CoolDownGetInButton());
}

// Pass true when the soldier must not be moved or shown here. The recorded player is kept either
// way, and interactingWith alone marks the tank as free.
void TankController::GetOutOfTank(bool playerDisconnect) {
    rotateTarget = nullptr;
    startedEngine = false;
    if (!playerDisconnect) {
        if (engine::GameObject* p = tankSetUp.player.get()) {
            // Detached first, so that the tank's later movement no longer carries him along.
            p->transform().SetParent(nullptr);
            if (tankSetUp.getOutPoint) p->transform().SetPosition(tankSetUp.getOutPoint->transform().position());
            p->transform().SetRotation(Quaternion::identity());
            if (auto* s = p->GetComponent<SoldierAnimator>(); s && s->animator)
                s->animator->gameObject().SetActive(true);
        }
    }
    interactingWith = false;
    // The wheel clip's speed follows this parameter, so zero halts the wheels.
    if (anim) anim->SetFloat("Speed", 0);
    if (tankMovingSource) tankMovingSource->Stop();
    canGetOut = false;
}

engine::Task TankController::CoolDownGetInButton() { return SetAfterGameSeconds(0.2f, canGetOut); }

// Detection volume

bool TankDetection::Wants(const engine::Collider& c) const { return c.gameObject().GetComponent<SoldierAnimator>(); }

void TankDetection::OnTriggerEnter(engine::Collider& c) {
    TankController* tank = target.get();
    auto* s = c.gameObject().GetComponent<SoldierAnimator>();
    // A soldier already in a vehicle gets no offer, and an occupied tank makes none.
    if (!tank || !s || s->isVehicle || tank->interactingWith) return;
    s->nearbyTank = tank;
}

void TankDetection::OnTriggerExit(engine::Collider& c) {
    auto* s = c.gameObject().GetComponent<SoldierAnimator>();
    // Withdraws only this tank's own offer: where two volumes overlap, leaving the first keeps the
    // offer of the second.
    if (!s || s->isVehicle || s->nearbyTank.get() != target.get()) return;
    s->nearbyTank = nullptr;
}

}  // namespace kestrune
