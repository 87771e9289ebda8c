// The phone's touch step and the on-screen buttons of the local player.
#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/arena/MatchContext.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/Perks.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Gun.h"

namespace kestrune {

using engine::Input;
using engine::Quaternion;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kFireLeftRest = 71, kFireRightRest = 95;
// A held fire button grows to this share of 1200 reference pixels, so a sliding thumb keeps firing.
constexpr float kFireLeftHeld = 200, kFireRightHeld = 250;
constexpr float kArrowDeadZone = 7;
constexpr float kMountedGunId = 16;

float Distance(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool Ended(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }
float ScreenWidth() { return static_cast<float>(engine::Screen::width()); }

// A control shows its state on the image of its first child, or on its own image when it has none.
engine::Image* StateImage(const engine::Ref<engine::GameObject>& control) {
    if (!control) return nullptr;
    auto& t = control->transform();
    if (t.childCount() > 0)
        if (auto* img = t.GetChild(0)->gameObject().GetComponent<engine::Image>()) return img;
    return control->GetComponent<engine::Image>();
}
// Tints keep the pad's own transparency: the state is shown by the hue.
void Tint(const engine::Ref<engine::GameObject>& control, float r, float g, float b) {
    if (auto* img = StateImage(control)) img->color = {r, g, b, img->color.a};
}
void Yellow(const engine::Ref<engine::GameObject>& c) { Tint(c, 1, 0.92f, 0.016f); }
void White(const engine::Ref<engine::GameObject>& c) { Tint(c, 1, 1, 1); }

// The knob (the pad's child 1) sits under the thumb: the drag from the joystick's centre, kept
// within the pad and shown from the pad's middle, wherever on the left half the thumb came down.
void PlaceKnob(const engine::Ref<engine::GameObject>& pad, Vector2 drag) {
    if (!pad || pad->transform().childCount() < 2) return;
    engine::Transform& knob = *pad->transform().GetChild(1);
    auto* rect = pad->GetComponent<engine::RectTransform>();
    const float reach = rect ? rect->pixelRect().width * 0.25f : 0;
    const float length = std::hypot(drag.x, drag.y);
    if (length > reach && length > 0) drag = {drag.x * reach / length, drag.y * reach / length};
    const Vector3 centre = pad->transform().position();
    knob.SetPosition({centre.x + drag.x, centre.y + drag.y, centre.z});
}
void CentreKnob(const engine::Ref<engine::GameObject>& pad) {
    if (pad && pad->transform().childCount() >= 2) pad->transform().GetChild(1)->SetLocalPosition(Vector3::zero());
}

// Whether the touch came down on a control that takes a click (the map button lies on the joystick's
// half): the same target the UI gives the press to.
bool BeginsOnButton(const Touch& t) {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    return engine::EventSystem::GetEventHandler<engine::IPointerClickHandler>(events->PointerTarget(t.position));
}

void Add(std::vector<int>& ids, int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}
void Remove(std::vector<int>& ids, int id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }
bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

void SoldierAnimator::StartRollingConditionsCheck(bool allowOutside) {
    MatchContext* m = masterController.get();
    const Vector2 fireLeftPoint = m ? m->Hud().fireLeftPoint : Vector2{};
    const auto& touches = Input::touches();
    for (int i = 0; i < static_cast<int>(touches.size()); ++i) {
        const Touch& t = touches[i];
        if (t.position.x >= ScreenWidth() * 0.5f || Has(touchesStartOnButton, t.fingerId)) continue;
        if (!isRolling && Distance(t.position, fireLeftPoint) <= fireLeftDetectDistance) continue;
        isRolling = true;
        rollerIndex = i;
        if (!allowOutside) startMovingPosition = t.position;
        return;
    }
}

void SoldierAnimator::MobileControls() {
    MatchContext* m = masterController.get();
    if (!m) return;
    const float width = ScreenWidth();
    if (dying) {
        if (animator) animator->SetBool("MovingForward", false);
        if (rb) {
            const Vector3 v = rb->velocity();
            rb->SetVelocity({0, v.y, 0});
        }
        moveDir = Vector3::zero();
        running = movingForward = false;
        speed = 1;
        return;
    }
    Gun* gun = instantiatedGun.get();
    // Riding, not merely standing beside a vehicle: a soldier next to a free tank still walks,
    // looks and shoots his own weapon.
    const bool inPlane = isVehicle && isPlane && nearbyPlane;
    const bool inTank = isVehicle && !isPlane && nearbyTank;
    const bool onFoot = !inPlane && !inTank;
    // Touch play has no grenade or melee pick-up of its own: any other weapon goes back to the primary.
    if (onFoot && gun && !gun->isMelee && !gun->isGrenade && gun->gunId != gunPrefab && gun->gunId != gun2Prefab &&
        gun->gunId != kMountedGunId)
        if (const engine::Template* t = WeaponTemplate(gunPrefab)) {
            SetGun(*t, false);
            gun = instantiatedGun.get();
        }

    localShooting = false;
    speed = 1;
    rollSpeed = 0;

    const auto& touches = Input::touches();
    const int count = static_cast<int>(touches.size());
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began) {
            if (BeginsOnButton(t))
                Add(touchesStartOnButton, t.fingerId);
            else
                Remove(touchesStartOnButton, t.fingerId);
        }

    // Fire buttons.
    auto onRight = [&](const Touch& t) {
        return Distance(t.position, m->Hud().fireRightPoint) <= fireRightDetectDistance;
    };
    auto onLeft = [&](const Touch& t) {
        return Distance(t.position, m->Hud().fireLeftPoint) <= fireLeftDetectDistance;
    };
    const Touch* firing = nullptr;
    for (const Touch& t : touches) {
        const bool began = t.phase == TouchPhase::Began;
        if (began) {
            if (onRight(t) || onLeft(t)) {
                Add(touchesStartInShoot, t.fingerId);
                Remove(touchesStartOutShoot, t.fingerId);
            } else {
                Add(touchesStartOutShoot, t.fingerId);
                Remove(touchesStartInShoot, t.fingerId);
            }
        }
        // A tank fires per tap; held touches repeat on foot with an automatic weapon and in a plane.
        const bool canFire = began || (gun && ((onFoot && gun->isAuto) || inPlane));
        if (canFire && Has(touchesStartInShoot, t.fingerId) && (onRight(t) || (onLeft(t) && !isRolling))) {
            firing = &t;
            break;
        }
    }
    if (firing) {
        localShooting = true;
        if (onRight(*firing)) {
            Yellow(m->Hud().fireRight);
            fireRightDetectDistance = width * kFireRightHeld / 1200;
        } else {
            Yellow(m->Hud().fireLeft);
            fireLeftDetectDistance = width * kFireLeftHeld / 1200;
        }
        // The hand weapon sleeps with the hidden skin while its soldier rides: its cadence stands
        // still and its magazine is not the vehicle's, so neither may hold back the vehicle's gun,
        // which keeps its own reload time.
        const bool handWeaponRefuses =
            !gun || (!gun->isMelee && gun->magBullets <= 0) || gun->shootDelay >= 0.001f || reloading;
        const bool refused =
            useBotControls || Paused() || dying || ChatActive() || dyingAnimating || (onFoot && handWeaponRefuses);
        if (!refused) {
            if (onFoot)
                gun->ShootAmmo(true);
            else if (inPlane)
                FirePlaneGun();
            else
                FireTankGun();
        } else if (firing->phase == TouchPhase::Began && !Paused() && !dyingAnimating && !ChatActive() && gun &&
                   !gun->isMelee && !gun->isGrenade && !changingWeapon && gun->shootDelay < 0.001f && playerId != -1 &&
                   audioSource) {
            audioSource->Play();
        }
    } else {
        fireLeftDetectDistance = kFireLeftRest;
        fireRightDetectDistance = kFireRightRest;
        White(m->Hud().fireLeft);
        White(m->Hud().fireRight);
    }

    // Look: the right half of the screen.
    float h = 0, v = 0, turn = 0;
    bool looked = false;
    if (!isSliding) {
        for (int i = 0; i < count; ++i)
            if (touches[i].position.x > width * 0.5f) {
                isSliding = true;
                sliderIndex = i;
                StartRollingConditionsCheck(true);
                break;
            }
    }
    if (isSliding) {
        if (sliderIndex >= count || Ended(touches[sliderIndex]) || touches[sliderIndex].position.x < width * 0.25f) {
            isSliding = false;
        } else {
            const Touch& t = touches[sliderIndex];
            const bool fromDevice = (deltaSlidingPosition.x == 0 && deltaSlidingPosition.y == 0) || !deltaSliding;
            slidingAxis = fromDevice
                              ? t.deltaPosition
                              : Vector2{t.position.x - deltaSlidingPosition.x, t.position.y - deltaSlidingPosition.y};
            const float k = gun && gun->scoped && aiming ? 1 / gun->zoomingTimes : 1;
            const float x = k * sensitivity * slidingAxis.x / 7;
            if (onFoot) {
                if (rb) {
                    const Vector3 e = rb->rotation().eulerAngles();
                    rb->MoveRotation(Quaternion::Euler(e.x, e.y + x, e.z));
                }
            } else if (inPlane) {
                h = x;
            } else {
                TankLookHorizontal(x);
            }
            v = k * slidingAxis.y / -7 * sensitivity;
            if (!onFoot) {
                v = -v;
                if (inTank) {
                    TankLookVertical(v);
                    v = 0;
                }
            } else if ((v > 0 && gunRotation + v < maxGunRotation) || (v < 0 && gunRotation + v > minGunRotation)) {
                gunRotation += v;
            }
            deltaSlidingPosition = t.position;
            looked = true;
        }
    }
    moving = false;
    deltaSliding = looked;
    if (!looked) h = v = 0;

    // Joystick: the left half of the screen.
    // The perk is chosen on another screen: one read of the store per match is enough.
    if (touchPerk < 0) touchPerk = MyPlayerPrefs::GetInt("chosenPerk");
    const auto perk = static_cast<Perks>(touchPerk);
    const float p = perk == Perks::MoreHealthLessSpeed ? 0.9f : perk == Perks::MoreSwift ? 1.15f : 1;
    const float c = crouching ? 0.7f : 1;
    auto idle = [&] {
        White(m->Hud().ballRoller);
        CentreKnob(m->Hud().ballRoller);
        if (isGrounded && rb && !stopMovements) {
            const Quaternion q = rb->rotation();
            const Vector3 l = Quaternion::Inverse(q) * rb->velocity();
            rb->SetVelocity(q * (Vector3{moveDir.x, l.y, 0} * (p * c)));
        }
        running = false;
        StartRollingConditionsCheck(false);
        turn = 0;
    };
    if (count == 0) {
        isSliding = isRolling = false;
        idle();
    } else if (!isRolling) {
        idle();
    } else {
        if (rollerIndex >= count) StartRollingConditionsCheck(true);
        Yellow(m->Hud().ballRoller);
        // Re-acquiring can leave no touch at the index (no left-half touch remains): the joystick
        // ends for this frame, as when its finger lifts.
        if (rollerIndex >= count || Ended(touches[rollerIndex]) || touches[rollerIndex].position.x >= width * 0.5f) {
            isRolling = false;
            turn = 0;
        } else {
            const Vector2 at = touches[rollerIndex].position;
            moving = true;
            const float dx = at.x - startMovingPosition.x, dy = at.y - startMovingPosition.y;
            if (m->Hud().ballRoller && Distance(at, startMovingPosition) > kArrowDeadZone) {
                // The arrow points along the drag: its Z angle is the drag's angle counter-clockwise
                // from screen-up.
                const float clockwise = std::atan2(dx, dy) * 180 / 3.14159265f;
                auto& arrow = m->Hud().ballRoller->transform();
                const Vector3 e = arrow.localEulerAngles();
                arrow.SetLocalEulerAngles({e.x, e.y, -clockwise});
            }
            PlaceKnob(m->Hud().ballRoller, {dx, dy});
            rollSpeed = Distance(at, startMovingPosition) / (width * 84.24f / 1200);
            float f = m->Hud().ballRoller ? m->Hud().ballRoller->transform().localEulerAngles().z : 0;
            f = std::fmod(std::fmod(f, 360.0f) + 360.0f, 360.0f);
            // Clockwise from screen-up: 0 up, 90 right, 180 down, 270 left.
            const float e = f == 0 ? 0 : 360 - f;
            const bool backward = e > 90 && e < 270;
            movingForward = !backward;
            movingBackward = backward;
            if (!onFoot) {
                rollSpeed = 2;
            } else if (rollSpeed < 2.7f || !isGrounded) {
                running = false;
            } else if (backward || aiming || aimingAnimating || reloading || grenading || changingWeapon ||
                       (localShooting && gun && !gun->isMelee)) {
                running = false;
                rollSpeed = 2.32f;
            } else {
                running = true;
                rollSpeed = 3.6f;
            }
            if (!onFoot) {
                if (movingForward)
                    turn = e > 10 && e < 180 ? (e - 10) * 0.01f : e > 180 && e < 350 ? (350 - e) * -0.01f : 0;
                else
                    turn = e < 170 ? (170 - e) * -0.01f : e > 190 ? (e - 190) * 0.01f : 0;
                if (inTank) {
                    TankDrive(turn, (movingForward ? 1.0f : -1.0f) * speed * rollSpeed * -43.2f / 170);
                    turn = 0;
                }
            } else {
                // The soldier moves in the drag's direction relative to where it faces.
                if (rb && isGrounded && !stopMovements) {
                    const Quaternion q = rb->rotation() * Quaternion::Euler(0, e, 0);
                    const Vector3 l = Quaternion::Inverse(q) * rb->velocity();
                    const Vector3 target{moveDir.x, l.y, c * p * speed * rollSpeed * 43.2f * 1.25f / 38};
                    rb->SetVelocity(q * target);
                }
                turn = 0;
            }
        }
    }

    if (inPlane) PlaneTouchInput(turn * -1.5f, h * 0.35f, v * 0.35f);
    if (animator) {
        animator->SetFloat("ForwardSpeed", moving ? rollSpeed * 0.5f : 2);
        animator->SetBool("MovingForward", moving);
    }
}

void SoldierAnimator::CrouchMobile() {
    if (!dying && !ChatActive()) crouching = !crouching;
}
void SoldierAnimator::JumpUpMobile() { Jump(); }
void SoldierAnimator::ReloadMobile() {
    if (!isVehicle) RequestReload();
}
void SoldierAnimator::LeanLeftMobile() {
    leaningRight = false;
    leaningLeft = !leaningLeft;
}
void SoldierAnimator::LeanRightMobile() {
    leaningLeft = false;
    leaningRight = !leaningRight;
}

}  // namespace kestrune
