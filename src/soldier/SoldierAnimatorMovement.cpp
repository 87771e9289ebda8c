/*
 * Turns keyboard and mouse input into the soldier's motion and weapon actions, and poses the body
 * to match. PlayerMovements sets the direction and posture flags, drives the rigid body, and may
 * jump, switch weapons or fire. LeanAndCrouchEasing then moves angles toward those flags, and
 * UpdateRotations puts the angles on the limbs. GroundAndLadderTest decides isGrounded, which
 * gates walking and jumping, so both act on the result of its latest call. gunRotation carries the
 * aim pitch from the mouse to the head and arms; smaller values aim higher.
 */
#include <cmath>

#include "src/arena/MatchContext.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/soldier/SoldierSettings.h"
#include "src/weapons/Gun.h"

namespace kestrune {

using engine::Input;
using engine::KeyCode;
using engine::Vector3;

namespace {

// Movement values are tuned as a base speed times this factor.
constexpr float kSpeedScale = 1.28f;  // 0.016 × 80
// Standing walk comes to 2.18 × 1.28 = 2.79 once scaled, crouched walk to 1.25 × 1.28 = 1.6.
constexpr float kWalkBase = 2.18f;
constexpr float kCrouchBase = 1.25f;
constexpr float kStrafeFactor = 0.7f;
constexpr float kJumpImpulse = 29.3f;
constexpr float kLadderClimbLimit = 2.1f;
// Kept just under kLadderClimbLimit, so a climb already slowed to this speed does not trip the
// limit again.
constexpr float kLadderClimbSpeed = 2.09f;

void RotateX(const engine::Ref<engine::GameObject>& node, float degrees) {
    if (node) node->transform().Rotate(degrees, 0, 0);
}

}  // namespace

void SoldierAnimator::PlayerMovements() {
    MatchContext* m = masterController.get();
    const bool paused = Paused();
    const bool chat = ChatActive();
    const bool g = isGrounded && !InMotionState();
    Gun* gun = instantiatedGun.get();
    const bool scopedAim = gun && gun->scoped && aiming;

    movingForward = movingBackward = false;
    // Both start from the same value, and only Shift makes them differ; the gait choice below
    // reads their equality as "not sprinting".
    speed = runSpeed = crouching ? kCrouchBase : kWalkBase;
    Vector3 v;
    if (Input::GetKey(KeyCode::LeftShift) && !grenading) runSpeed *= runningSpeedMult;

    if (dying || paused) {
        if (animator) animator->SetBool("MovingForward", false);
        // Only the horizontal part is cleared. The vertical speed stays, so a soldier who dies or
        // pauses in mid-air keeps falling.
        if (!stopMovements && rb) {
            const Vector3 vel = rb->velocity();
            rb->SetVelocity({0, vel.y, 0});
        }
        moveDir = Vector3::zero();
        running = false;
        movingForward = false;
    } else {
        if (Input::GetKeyDown(KeyCode::C) && !chat) crouching = !crouching;

        // Held mode follows the keys, and both keys together mean upright. Toggle mode clears the
        // opposite side before flipping its own, so the two flags are never both set; pressing Q
        // and E in the same frame ends leaning right, because E is handled last.
        if (leanWhileHeld) {
            const bool q = Input::GetKey(KeyCode::Q), e = Input::GetKey(KeyCode::E);
            if (q && !e && !chat) {
                leaningLeft = true;
                leaningRight = false;
            } else if (e && !q && !chat) {
                leaningRight = true;
                leaningLeft = false;
            } else {
                leaningLeft = leaningRight = false;
            }
        } else {
            if (Input::GetKeyDown(KeyCode::Q) && !chat) {
                leaningRight = false;
                leaningLeft = !leaningLeft;
            }
            if (Input::GetKeyDown(KeyCode::E) && !chat) {
                leaningLeft = false;
                leaningRight = !leaningRight;
            }
        }

        const bool w = Input::GetKey(KeyCode::W), s = Input::GetKey(KeyCode::S);
        const bool a = Input::GetKey(KeyCode::A), d = Input::GetKey(KeyCode::D);
        if (w && isGrounded && !s && !chat) {
            movingForward = true;
            // The gait is the soldier's own; the animator is only told it.
            const float forwardSpeed = runSpeed == speed ? 1.33f : 2.0f;
            if (animator) animator->SetFloat("ForwardSpeed", forwardSpeed);
            // Holding the trigger of a firearm drops the soldier to walking speed even with Shift
            // down; a melee weapon does not.
            const bool triggerBlocksRun = Input::GetMouseButton(0) && gun && !gun->isMelee;
            if (forwardSpeed > 1.5f && !aiming && !changingWeapon && !aimingAnimating && !reloading && isGrounded &&
                !triggerBlocksRun) {
                running = true;
                v += Vector3::forward() * runSpeed;
            } else {
                running = false;
                v += Vector3::forward() * speed;
            }
            moving = true;
        } else if (!g) {
            // Off the ground, or while InMotionState holds, the soldier counts as moving without
            // any key.
            running = false;
            moving = true;
        } else {
            moving = false;
        }
        if (!running && animator) animator->SetFloat("ForwardSpeed", speed);

        if (s && isGrounded && !w && !chat) {
            movingForward = false;
            movingBackward = true;
            v += Vector3::back() * speed;
        }
        // Sideways speed is added to the forward part without normalising, so a diagonal is faster
        // than a straight walk: W and D give (1.526, 2.18), a length of about 2.66 against 2.18.
        // With S held the backward flag wins and movingForward stays false.
        if (a && isGrounded && !d && !chat) {
            if (!movingBackward) movingForward = true;
            v += Vector3::left() * (kStrafeFactor * speed);
        }
        if (d && isGrounded && !a && !chat) {
            if (!movingBackward) movingForward = true;
            v += Vector3::right() * (kStrafeFactor * speed);
        }
        if (animator) animator->SetBool("MovingForward", movingForward || movingBackward);
        // In the air, releasing the keys keeps the last direction.
        if (g || v.sqrMagnitude() > 0) moveDir = v;

        float t = Input::GetAxis("Mouse Y") * -2 * sensitivity;
        if (scopedAim) t *= 0.52f;
        // Limits one call to 12 up and 10 down, so a sudden mouse jerk cannot swing the pitch
        // further.
        t = engine::Mathf::Clamp(t, -12.0f, 10.0f);
        // A step that would reach or pass a limit is dropped whole, so the pitch never sits on one.
        if ((t > 0 && gunRotation + t < maxGunRotation) || (t < 0 && gunRotation + t > minGunRotation))
            gunRotation += t;

        if (rb) {
            const float c = scopedAim ? 0.52f : 1.0f;
            const Vector3 e = rb->rotation().eulerAngles();
            rb->MoveRotation(
                engine::Quaternion::Euler(e.x, e.y + sensitivity * c * Input::GetAxis("Mouse X") * 6.3f, e.z));
        }
    }

    // moveDir is in the soldier's own axes, so the velocity is brought into them, its x and z are
    // replaced, and the result is turned back to world space. Keeping l.y leaves falling and
    // climbing alone.
    if (!dying && rb) {
        const Vector3 l = transform().InverseTransformDirection(rb->velocity());
        Vector3 target{moveDir.x * kSpeedScale, l.y, moveDir.z * kSpeedScale};
        const bool anyKey = Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::S) ||
                            Input::GetKey(KeyCode::D);
        // No sliding: with no key held the soldier stops at once, whatever moveDir still says.
        if (!anyKey) target = {0, l.y, 0};
        // Velocity is written only on the ground; in the air the body keeps the momentum it left
        // with.
        if (!dyingAnimating && isGrounded) rb->SetVelocity(transform().TransformDirection(target));
    }

    const bool stopped = m && m->gameStopped;
    // A click captures the cursor for mouse look, while 0 and Escape release it. Escape is ignored
    // during chat.
    if (Input::GetMouseButtonDown(0) && !paused && !stopped)
        engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    if (Input::GetKey(KeyCode::Alpha0)) engine::Cursor::SetLockState(engine::CursorLockMode::None);
    if (Input::GetKey(KeyCode::Escape) && !chat) engine::Cursor::SetLockState(engine::CursorLockMode::None);

    if (!paused) {
        const bool chatEmpty = !m || m->Hud().ChatEmpty();
        if (Input::GetKeyDown(KeyCode::Space) && chatEmpty) Jump();
        if (Input::GetKeyDown(KeyCode::R)) RequestReload();
        // With aimWhileHeld, press and release both lead to SetAiming, so one hold makes two
        // calls. The release is dropped when aimingClamped is 1 and the soldier is not aiming,
        // which keeps it from acting on an aim that is not there.
        const bool aimInput = aimWhileHeld ? Input::GetMouseButtonDown(1) ||
                                                 (Input::GetMouseButtonUp(1) && (aimingClamped != 1 || aiming))
                                           : Input::GetMouseButtonDown(1);
        if (aimInput && !respawningInProgress && !reloading && !changingWeapon && !dying && !dyingAnimating && !chat)
            SetAiming();
        // While grenading, the other slots are locked, but the grenade keys still reach
        // SetWeaponGrenade.
        if (instantiatedGun && !chat) {
            if (!grenading) {
                if (Input::GetKeyDown(KeyCode::Alpha1)) SetWeapon1();
                if (Input::GetKeyDown(KeyCode::Alpha2)) SetWeapon2();
                if (Input::GetKeyDown(KeyCode::Alpha3) || Input::GetKeyDown(KeyCode::V)) SetWeaponMelee();
            }
            if (Input::GetKeyDown(KeyCode::Alpha4) || Input::GetKeyDown(KeyCode::G)) SetWeaponGrenade();
        }
    }

    // The weapon may have changed above.
    gun = instantiatedGun.get();
    // The empty click: a fresh press while reloading or with an empty magazine plays the sound
    // once, and holding the button does not repeat it.
    if (Input::GetMouseButtonDown(0) && !paused &&
        (reloading || (gun && gun->magBullets == 0 && !gun->isMelee && !gun->isGrenade)) && playerId != -1 &&
        !changingWeapon && audioSource)
        audioSource->Play();

    // Everything that forbids a shot is gathered here, so gun is known to be non-null below. Melee
    // weapons skip the magazine test because they use no bullets.
    if (reloading || changingWeapon || !gun || gun->isGrenade || useBotControls || paused || dying || chat ||
        dyingAnimating || (!gun->isMelee && gun->magBullets < 1))
        return;
    // An automatic weapon fires as long as the button is held, others once per press. The delay is
    // compared with a small tolerance because a float countdown need not land exactly on zero.
    const bool pull = gun->isAuto ? Input::GetMouseButton(0) : Input::GetMouseButtonDown(0);
    if (pull && gun->shootDelay < 0.001f) gun->ShootAmmo(true);
}

// Shared by the Space key and the touch button. It does nothing off the ground, but isGrounded
// stays true until the next ground test, so two calls before that add two impulses. Ladders count
// as ground here.
void SoldierAnimator::Jump() {
    if (isGrounded && rb) rb->AddForce(Vector3::up() * kJumpImpulse, engine::ForceMode::Impulse);
}

void SoldierAnimator::GroundAndLadderTest() {
    isGrounded = false;
    const Vector3 at = transform().position();
    const engine::Quaternion facing = transform().rotation();
    // Only ladders and the ground matter here: the rest is left out before the exact shape test.
    static const engine::ColliderFilter ladder = [](const engine::Collider& c) {
        return c.gameObject().CompareTag("Ladder");
    };
    static const engine::ColliderFilter ground = [](const engine::Collider& c) {
        return c.gameObject().CompareTag("Ground");
    };
    // One buffer serves both queries and keeps its capacity between calls. The emptiness test at
    // the end relies on the second query replacing the ladder hits.
    thread_local std::vector<engine::Collider*> near;
    engine::Physics::OverlapBox(at, {0.35f, 0.25f, 0.52f}, facing, engine::Physics::AllLayers,
                                engine::QueryTriggerInteraction::UseGlobal, ladder, near);
    // Gravity is switched back on at every call and only a touching ladder turns it off again, so
    // stepping off needs no handling of its own.
    if (rb) rb->useGravity = true;
    for (engine::Collider* c : near) {
        // The box only finds candidates. Contact means that the gap between the ladder's nearest
        // point and the soldier's own collider is under 0.2; without a collider the soldier's
        // position stands in.
        const Vector3 p = c->ClosestPoint(at);
        const Vector3 q = ownCollider ? ownCollider->ClosestPoint(p) : at;
        if (Vector3::Distance(p, q) < 0.2f) {
            isGrounded = true;
            if (rb) {
                // On a ladder the soldier floats; a jump there becomes a climb of bounded speed.
                if (!Paused()) rb->useGravity = false;
                const Vector3 vel = rb->velocity();
                // Only upward speed is bounded: 5 becomes 2.09, while sliding down and sideways
                // motion are left as they are.
                if (vel.y > kLadderClimbLimit) rb->SetVelocity({vel.x, kLadderClimbSpeed, vel.z});
            }
            break;
        }
    }
    // A smaller box than the ladder's, so ground merely beside the soldier is less likely to count
    // as footing.
    engine::Physics::OverlapBox(at, {0.17f, 0.1f, 0.17f}, facing, engine::Physics::AllLayers,
                                engine::QueryTriggerInteraction::UseGlobal, ground, near);
    if (!near.empty()) isGrounded = true;
}

// Moves the lean and crouch angles by elapsed time, whatever the frame rate. A left lean is
// positive, a right lean negative, and each takes about 25 / 70 = 0.36 seconds from upright.
void SoldierAnimator::LeanAndCrouchEasing() {
    const float dt = engine::Time::deltaTime();
    if (leaningLeft && spineRotation < 25) {
        spineRotation = std::fmin(spineRotation + 70 * dt, 25.0f);
    } else if (leaningRight && spineRotation > -25) {
        spineRotation = std::fmax(spineRotation - 70 * dt, -25.0f);
    } else if (!leaningLeft && !leaningRight) {
        // The dead band stops jitter around upright. At 60 frames a second a step is about 1.17,
        // so 2.0 goes to 0.83, then -0.33, and then snaps to 0.
        if (std::fabs(spineRotation) < 0.8f)
            spineRotation = 0;
        else if (spineRotation > 0)
            spineRotation -= 70 * dt;
        else
            spineRotation += 68 * dt;
    }
    if (crouching) {
        crouchRotation += 175 * dt;
        // While crouched the angle keeps being pushed up and set back, so it rests between 51.9
        // and 52.
        if (crouchRotation > 52) crouchRotation = 51.9f;
    } else if (crouchRotation > 0) {
        crouchRotation = std::fmax(crouchRotation - 176 * dt, 0.0f);
    }
}

void SoldierAnimator::UpdateRotations() {
    // The body sinks as the legs bend, by 51.9 / 201 = 0.26 at full crouch.
    if (bodyPartsParent && bodyPartsParent->transform().parent())
        bodyPartsParent->transform().parent()->SetLocalPosition({0, crouchRotation / -201, 0});
    armRotation = gunRotation + pickupGunRotation;

    // These turns add to the pose the legs already have, unlike the arms below, which are set from
    // stored angles. Calling this twice on one pose would bend the legs twice. At full crouch the
    // turns are 51.9, -99.6 and 51.9, which nearly cancel out.
    RotateX(leftLeg, crouchRotation);
    RotateX(rightLeg, crouchRotation);
    for (const auto* leg : {&leftLeg, &rightLeg})
        if (*leg && (*leg)->transform().childCount() > 0)
            (*leg)->transform().GetChild(0)->Rotate(crouchRotation * -1.92f, 0, 0);
    RotateX(leftFoot, crouchRotation);
    RotateX(rightFoot, crouchRotation);

    engine::Transform* spine = nullptr;
    if (bodyPartsParent && bodyPartsParent->transform().childCount() > 2) {
        engine::Transform* middle = bodyPartsParent->transform().GetChild(2);
        if (middle->childCount() > 0) spine = middle->GetChild(0);
    }
    // The lean is removed before the arms receive world angles and put back as the last step. Set
    // while leaning, those angles would cancel the tilt for anything attached below the spine.
    if (spine) {
        const Vector3 e = spine->localEulerAngles();
        spine->SetLocalEulerAngles({e.x, e.y, 0});
    }

    if (head) head->transform().SetLocalEulerAngles({gunRotation, 0, 0});

    // The holding pose was captured with the soldier unrotated, so its own angles are added back.
    const Vector3 own = transform().eulerAngles();
    if (rightArm) {
        engine::Transform& arm = rightArm->transform();
        // Starting from the stored pose each time keeps rounding errors and earlier turns from
        // piling up.
        arm.SetEulerAngles(originalRightArmRotation);
        arm.Rotate(Vector3::right(), armRotation, true);
        arm.SetEulerAngles(arm.eulerAngles() + own);
    }
    if (leftArm) {
        Gun* gun = instantiatedGun.get();
        // With a firearm or empty hands the left arm turns 1.2 times as far: a pitch of 10 gives
        // 10 on the right and 12 on the left, before any reload turn.
        const float k = (!gun || (!gun->isMelee && !gun->isGrenade)) ? 1.2f : 1.0f;
        engine::Transform& arm = leftArm->transform();
        arm.SetEulerAngles(originalLeftArmRotation);
        arm.Rotate(Vector3::right(), (gunRotation + pickupGunRotation + reloadRotation) * k, true);
        arm.SetEulerAngles(arm.eulerAngles() + own);
    }
    auto setLowerAndHand = [](const engine::Ref<engine::GameObject>& arm, Vector3 lower, Vector3 hand) {
        if (!arm || arm->transform().childCount() == 0) return;
        engine::Transform* lowerArm = arm->transform().GetChild(0);
        lowerArm->SetLocalEulerAngles(lower);
        if (lowerArm->childCount() > 0) lowerArm->GetChild(0)->SetLocalEulerAngles(hand);
    };
    setLowerAndHand(rightArm, originalRightLowerArmRotation, originalRightHandRotation);
    setLowerAndHand(leftArm, originalLeftLowerArmRotation, originalLeftHandRotation);

    if (spine) {
        const Vector3 e = spine->localEulerAngles();
        spine->SetLocalEulerAngles({e.x, e.y, spineRotation});
    }
}

}  // namespace kestrune
