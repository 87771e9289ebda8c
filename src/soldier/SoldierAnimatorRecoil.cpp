/*
 * Plays out stored recoil over time, as aim pitch and as camera travel, and shows its effect on
 * screen. RecoilRecovery spends recoil before recoilDelta, and CameraFeedback spends
 * lengthRecoilDelta before lengthRecoil, so each call works on one stage of each pair.
 * CameraFeedback also calls UpdateCrosshair, which sizes the crosshair from spread, movement and
 * firing, and it eases pickupGunRotation, which the arm pose adds to the aim pitch.
 */
#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "src/arena/MatchContext.h"
#include "src/models/Layers.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/weapons/Gun.h"

namespace kestrune {

using engine::Vector3;

namespace {

// Layers 0, 1, 2, 4, 5 and 8 with and without 12 (the player's own weapon), and the name tags over
// team-mates, which live on a layer of their own so the overhead map leaves them out.
constexpr std::uint32_t kWorldAndOwnWeapon = 4407u | (1u << kNameTagLayer);
// 311 is 1 + 2 + 4 + 16 + 32 + 256; the mask above adds 4096, which is bit 12.
constexpr std::uint32_t kWorldOnly = 311u | (1u << kNameTagLayer);
constexpr float kMaxRecoilDelta = 6;
constexpr float kCrosshairRate = 1700;
// The crosshair is hidden by moving it away, not by disabling it, so the next ordinary update
// simply puts it back.
constexpr float kCrosshairOffScreen = -100000;

}  // namespace

// A shot lifts the aim fast by the weapon's recoil, then lets it sink back slowly by at most 6.
void SoldierAnimator::RecoilRecovery() {
    const float dt = engine::Time::deltaTime();
    Gun* g = instantiatedGun.get();
    const bool melee = g && g->isMelee;
    bool recover = true;
    // The melee branch below can overshoot: 2 left minus 2.5 at 60 frames a second gives -0.5. The
    // next call clears that and starts recovering at once.
    if (recoil < 0) {
        recoil = 0;
    } else if (recoil > 0) {
        recover = false;
        if (melee) {
            recoil -= 150 * dt;
            gunRotation -= 152 * dt;
        } else {
            // Capped by what is left, so the firearm kick ends exactly at zero: 2 is spent as 1.5
            // and then 0.5 at 60 frames a second.
            const float s = std::fmin(90 * dt, recoil);
            recoil -= s;
            gunRotation -= s;
            if (aiming) transform().Rotate(Vector3::up(), sideRecoilDir ? s * 0.152f : s * -0.15f, true);
        }
    }
    if (!recover) return;
    if (recoilDelta > 0 || gunRotation < minGunRotation) {
        if (g && !g->isMelee && recoilDelta > kMaxRecoilDelta) recoilDelta = kMaxRecoilDelta;
        if (g) {
            // A firearm sinks at 7.5 a second, so the full 6 takes 0.8 seconds. At maxGunRotation
            // the pitch stops but the remainder still drains, so no leftover sinks the aim later.
            const float s = std::fmin(dt * (g->isMelee ? 25.0f : 7.5f), recoilDelta);
            if (gunRotation < maxGunRotation) gunRotation += s;
            recoilDelta -= s;
        }
    }
}

// The local player's camera kick along the view axis, its layers while scoped, the crosshair and
// the lowered weapon while running, in that order.
void SoldierAnimator::CameraFeedback() {
    const float dt = engine::Time::deltaTime();
    Gun* g = instantiatedGun.get();
    engine::Camera* cam = mainCam ? mainCam->GetComponent<engine::Camera>() : nullptr;
    engine::Transform* camera = mainCam ? &mainCam->transform() : nullptr;

    // In these states a pending kick is dropped, not postponed, and the camera is not moved for
    // it.
    if (aimingAnimating || changingWeapon || (!aiming && thirdPersonCamera)) {
        lengthRecoil = lengthRecoilDelta = 0;
    } else if (lengthRecoilDelta > 0) {
        lengthRecoilDelta -= 0.75f * dt;
        if (camera) camera->Translate(Vector3::forward() * (0.75f * dt));
        if (lengthRecoilDelta < 0) {
            if (camera) camera->Translate(Vector3::back() * (0.75f * -lengthRecoilDelta));
            lengthRecoilDelta = 0;
        }
    } else if (lengthRecoil > 0) {
        lengthRecoil -= 0.7f * dt;
        if (camera) camera->Translate(Vector3::back() * (0.7f * dt));
        if (lengthRecoil < 0) {
            if (camera) {
                // Summed frame steps would drift, so the kick ends by snapping to an exact rest
                // position: the weapon's aim anchor while aiming, otherwise the camera's local
                // origin.
                if (aiming && g && g->aimAnchor)
                    camera->SetPosition(g->aimAnchor->transform().position());
                else
                    camera->SetLocalPosition(Vector3::zero());
            }
            lengthRecoil = 0;
        }
    }

    if (aiming && g && !aimingAnimating && camera) camera->SetLocalRotation(engine::Quaternion::identity());
    if (cam && !cam->enabled() && g && !dying && !changingWeapon && !dyingAnimating && !reloading)
        cam->SetEnabled(true);
    // Rewritten on every call, so the weapon reappears as soon as scoped aiming ends. It stays
    // visible until the aiming animation is over.
    if (cam) cam->cullingMask = (g && aiming && g->scoped && !aimingAnimating) ? kWorldOnly : kWorldAndOwnWeapon;

    UpdateCrosshair();

    if (running) {
        // Lowering takes 12 / 52 = 0.23 seconds. When not running, a grenade in progress freezes
        // the angle where it is.
        pickupGunRotation = std::fmin(pickupGunRotation + 52 * dt, 12.0f);
    } else if (!grenading) {
        pickupGunRotation = std::fmax(pickupGunRotation - 52 * dt, 0.0f);
    }
}

void SoldierAnimator::UpdateCrosshair() {
    MatchContext* m = masterController.get();
    Gun* g = instantiatedGun.get();
    if (!m || !m->Hud().crossHair || !g || m->paused || m->gameMode == 1 || m->hudHidden) return;
    engine::Transform& t = m->Hud().crossHair->transform();
    if ((aiming && !aimingAnimating) || g->isMelee || g->isGrenade) {
        t.SetPosition({kCrosshairOffScreen, 0, 0});
        return;
    }
    t.SetPosition({engine::Screen::width() * 0.5f, static_cast<float>(engine::Screen::height() / 2), 0});

    // Only one movement factor applies, being airborne first, and firing multiplies on top: a
    // spread of 1 gives 80, or 80 × 1.5 × 1.35 = 162 while running and firing.
    float c = g->spread * 80;
    const Vector3 v = rb ? rb->velocity() : Vector3::zero();
    if (!isGrounded)
        c *= 1.7f;
    else if (running)
        c *= 1.5f;
    else if (std::fabs(v.x) + std::fabs(v.z) > 0.07f)
        c *= 1.2f;
    // On mobile the touch step decides whether a shot is being asked for, through localShooting.
    const bool firing = m->isMobile ? localShooting : engine::Input::GetMouseButton(0);
    if (!reloading && !dying && firing) c *= 1.35f;

    auto* rect = m->Hud().crossHair->GetComponent<engine::RectTransform>();
    if (!rect) return;
    const float dt = engine::Time::deltaTime();
    engine::Vector2 size = rect->sizeDelta;
    // The height decides the direction and the width follows. Passing the target snaps both to it,
    // so the square neither overshoots nor drifts out of shape: at 60 frames a second, 80 aiming
    // for 100 would reach 108 and becomes 100.
    if (size.y < c) {
        size = {size.x + kCrosshairRate * dt, size.y + kCrosshairRate * dt};
        if (size.y > c) size = {c, c};
    } else if (size.y > c) {
        size = {size.x - kCrosshairRate * dt, size.y - (kCrosshairRate + 1) * dt};
        if (size.y < c) size = {c, c};
    }
    if (size.x > 2000) size = {c, c};
    rect->sizeDelta = size;
    // The two strokes span the crosshair's square, so its size is what the player sees.
    for (engine::Transform* child : t.Children())
        if (auto* stroke = child->gameObject().GetComponent<engine::RectTransform>()) {
            engine::Vector2& s = stroke->sizeDelta;
            // The longer side tells which way a stroke runs, and only that side is resized, to 55
            // for a square of 100. If it shrank below the thickness, the next call would stretch
            // the other side.
            if (s.x >= s.y)
                s = {size.x * 0.55f, s.y};
            else
                s = {s.x, size.y * 0.55f};
        }
}

}  // namespace kestrune
