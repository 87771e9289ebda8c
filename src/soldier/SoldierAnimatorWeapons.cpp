/*
 * Swaps, reloads, aims and throws the weapon in a soldier's hands, with the slow parts spread over
 * frames as coroutine tasks. SetGun is the hub: it puts the held weapon away and saves its
 * bullets, then DelayedSetGun calls it again a frame later to build the new one. The flags
 * reloading, aiming, aimingAnimating and changingWeapon are how these tasks hold each other off.
 * Bullets of the two main guns live in the gun1 and gun2 counters while the gun is away, and in
 * the Gun itself while it is held.
 */
#include "engine/audio/GeneratedSounds.h"
#include "engine/platform/Screen.h"
#include "src/arena/MatchContext.h"
#include "src/models/WeaponModels.h"
#include "src/profile/Perks.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/soldier/SoldierSettings.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Gun.h"
#include "src/weapons/SoldierWeaponsManager.h"
#include "src/weapons/WeaponPoses.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

namespace {

// The mounted gun of the stationary gun: a belt of its own, never reset with the soldier's weapons.
constexpr int kMountedGunId = 16;
constexpr int kMountedGunBelt = 7500;
// Field of view without any zoom. Aiming divides it by the gun's zoomingTimes, so a gun with 2
// goes from 62 to 31.
constexpr float kRestFieldOfView = 62;
constexpr float kExtendedMagazine = 1.33f;
constexpr int kExtendedMagazineId = 5;

engine::Camera* CameraOf(const engine::Ref<engine::GameObject>& cam) {
    return cam ? cam->GetComponent<engine::Camera>() : nullptr;
}

// The added half rounds to the nearest whole bullet before the cast cuts the fraction: 30 gives
// 39.9 and so 40, while 7 gives 9.31 and so 9.
int ExtendedSize(int size) { return static_cast<int>(static_cast<float>(size) * kExtendedMagazine + 0.5f); }

// The key is built from the weapon id, so weapon 3 reads "gun3Attachment".
int AttachmentSetting(int weaponId) { return MyPlayerPrefs::GetInt("gun" + std::to_string(weaponId) + "Attachment"); }

enum Sound { SwapSound, ReloadSound, PinSound };

}  // namespace

// Null for an id out of range, such as -1, or for an empty slot. The pointer leads into weapons
// itself, so it must not be kept across a change to that list.
const engine::Template* SoldierAnimator::WeaponTemplate(int id) const {
    if (id < 0 || id >= static_cast<int>(weapons.size()) || !weapons[static_cast<std::size_t>(id)]) return nullptr;
    return &weapons[static_cast<std::size_t>(id)];
}

// Gives -1 with nothing in hand, as happens in the frame between putting one weapon away and
// building the next.
int SoldierAnimator::HeldId() const { return instantiatedGun ? instantiatedGun->gunId : -1; }

// Silent for soldiers other than the player, so callers need not check that first.
void SoldierAnimator::PlayWeaponSound(int which) {
    if (!audioSource || !isPlayer) return;
    switch (which) {
        case SwapSound:
            audioSource->PlayOneShot(engine::GeneratedSounds::Click(), 0.6f);
            break;
        case ReloadSound:
            audioSource->PlayOneShot(engine::GeneratedSounds::ReloadClick(), 0.9f);
            break;
        case PinSound:
            audioSource->PlayOneShot(engine::GeneratedSounds::PinPull(), 0.9f);
            break;
        default:
            break;
    }
}

// One swap takes at least two passes when a weapon is in hand: the first stores its bullets and
// destroys it, the second finds the hands empty and builds the new one. A running reload or an
// aimed gun adds passes in front, each a frame apart, until that state has ended.
void SoldierAnimator::SetGun(const engine::Template& requested, bool resetAmmo) {
    if (reloading) {
        stopReloading = true;
        StartTask(DelayedSetGun(requested, -1, resetAmmo));
        return;
    }
    // aiming stays true until ToggleAim has finished leaving the aim, so the retries keep landing
    // here and wait frame by frame. The aimingAnimating test keeps them from starting a second
    // ToggleAim, which would flip aiming back again.
    if (aiming) {
        if (!aimingAnimating) {
            StartTask(ToggleAim(0.1f));
            aimingAnimating = true;
        }
        StartTask(DelayedSetGun(requested, -1, resetAmmo));
        return;
    }
    if (aimingAnimating) return;  // dropped: an aim transition is running

    const engine::Template* gun = &requested;
    // An empty request falls back to the weapon in slot 0.
    if (!*gun) gun = WeaponTemplate(0);
    if (!gun || !*gun) return;
    const engine::Template* grenadeTemplate = WeaponTemplate(grenadePrefab);
    // Taking up anything but the grenade ends the grenading state, which otherwise blocks
    // SetWeapon1, SetWeapon2 and SetWeaponMelee.
    if (isPlayer && grenadeTemplate && gun->name != grenadeTemplate->name) grenading = false;

    shootingCumulatedStorage = shootingCumulationDelta = 0;
    changingWeapon = true;
    // An aimed camera hangs under the gun, and otherwise under its anchor on the soldier. It is
    // let go with its world pose kept, so neither destroying the gun nor turning the soldier below
    // takes it along; EnableCamera ties it on again.
    if (isPlayer && mainCam) mainCam->transform().SetParent(nullptr, true);
    recoil = recoilDelta = 0;
    if (!isLocalBot && mainCam && mainCamAnchor) {
        mainCam->transform().SetPosition(mainCamAnchor->transform().position());
        CheckThirdPerson();
    }

    // A thrown grenade is passed over here: it is left to fly on, and the new weapon is built in
    // this same pass.
    if (instantiatedGun && !instantiatedGun->thrown) {
        const int held = instantiatedGun->gunId;
        // The counts must be saved before the Destroy, since the next time this gun is built it is
        // filled from these fields.
        if (held == gunPrefab) {
            gun1Mag = instantiatedGun->magBullets;
            gun1Total = instantiatedGun->totalBullets;
        } else if (held == gun2Prefab) {
            gun2Mag = instantiatedGun->magBullets;
            gun2Total = instantiatedGun->totalBullets;
        }
        engine::Destroy(&instantiatedGun->gameObject());
        instantiatedGun = nullptr;
        StartTask(DelayedSetGun(*gun, -1, resetAmmo));
        if (!resetAmmo) ++counters.weaponSwaps;
        if (isPlayer) PlayWeaponSound(SwapSound);
        return;
    }

    // The soldier faces zero while the bones are posed and the arm angles read, so the captured
    // world angles don't depend on where the soldier was looking. Only the yaw is put back
    // afterwards; pitch and roll end at zero.
    const float yaw = transform().eulerAngles().y;
    transform().SetEulerAngles(Vector3::zero());
    ResetBones(*gun);
    CaptureHoldingPose();

    engine::GameObject* made = gunAnchor ? gameObject().world().Instantiate(*gun, &gunAnchor->transform()) : nullptr;
    if (made) {
        made->transform().SetLocalPosition(Vector3::zero());
        made->transform().SetLocalRotation(Quaternion::identity());
        made->transform().SetLocalScale(Vector3::one());
        instantiatedGun = made->GetComponent<Gun>();
    }
    Gun* g = instantiatedGun.get();
    if (g) {
        g->owner = this;
        // The magazine goes under the left arm for a moment just to read its place relative to
        // that arm, then returns to its former parent. Its world pose doesn't change.
        // PlaceRemoteMagazine uses the two stored values to put it in the hand.
        if (!g->isMelee && !g->isGrenade && g->gunId != kMountedGunId && g->magazine && leftArm) {
            engine::Transform& mag = g->magazine->transform();
            engine::Transform* former = mag.parent();
            mag.SetParent(&leftArm->transform(), true);
            magLocalPosition = mag.localPosition();
            magLocalRotation = mag.localEulerAngles();
            mag.SetParent(former, true);
        }
        if (g->gunId == gunPrefab) {
            g->magBullets = gun1Mag;
            g->totalBullets = gun1Total;
        } else if (g->gunId == gun2Prefab) {
            g->magBullets = gun2Mag;
            g->totalBullets = gun2Total;
        } else if (g->gunId == kMountedGunId) {
            g->magBullets = kMountedGunBelt;
        }
        if (g->isGrenade) PlayWeaponSound(PinSound);
    }
    transform().SetEulerAngles({0, yaw, 0});

    if (isPlayer || isLocalBot) {
        // Comes after the gun is built and filled, because ResetAllBullets also writes the fresh
        // counts into the gun in hand.
        if (resetAmmo && HeldId() != kMountedGunId) ResetAllBullets();
        UpdateRotations();
        if (isPlayer) StartTask(EnableCamera(mainCamAnchor));
    }
    changingWeapon = false;
    CheckThirdPerson();
}

// The template is taken by value because the task lives on after the caller's reference may be
// gone. The loop waits before it tests, so a timer of -1 still means one frame, and changingWeapon
// is set before that wait to hold off aiming and automatic reloads.
engine::Task SoldierAnimator::DelayedSetGun(engine::Template gun, float timer, bool resetBullets) {
    changingWeapon = true;
    float elapsed = 0;
    do {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    } while (elapsed < timer);
    if (!dyingAnimating) SetGun(gun, resetBullets);
}

// Both objects are checked after the wait, since either may have gone during that frame.
engine::Task SoldierAnimator::EnableCamera(engine::Ref<engine::GameObject> parent) {
    co_await engine::NextFrame();
    if (!mainCam || !parent) co_return;
    mainCam->transform().SetParent(&parent->transform(), false);
    mainCam->transform().SetLocalRotation(Quaternion::identity());
    mainCam->transform().SetLocalPosition(Vector3::zero());
}

// Every bone takes the pose of its place in the weapon's posed copy of the bone tree. A magazine
// left in the hand by an interrupted reload goes too.
void SoldierAnimator::ResetBones(const engine::Template& gun) {
    if (animator) animator->transform().SetLocalRotation(Quaternion::identity());
    if (!bodyPartsParent) return;
    // Magazines that belong to the weapon in hand are spared.
    for (Magazine* m : bodyPartsParent->GetComponentsInChildren<Magazine>(true))
        if (!(instantiatedGun && m->transform().IsChildOf(instantiatedGun->transform())))
            engine::Destroy(&m->gameObject(), 0.1f);
    // The weapon's index is found by name. If two share a name the last one wins, and id stays -1
    // if none matches.
    int id = -1;
    for (int i = 0; i < static_cast<int>(weapons.size()); ++i)
        if (weapons[static_cast<std::size_t>(i)].name == gun.name) id = i;
    const WeaponSpec* spec = weaponsManager ? weaponsManager->Spec(id) : nullptr;
    engine::GameObject* posed = spec ? PosedBoneTreesFor(gameObject().world(), *spec).wielder : nullptr;
    if (posed) ApplyPosedBones(bodyPartsParent->transform(), posed->transform());
}

// The holding pose the bones now stand in, taken with the soldier unturned: UpdateRotations keeps
// the arms in it every frame.
void SoldierAnimator::CaptureHoldingPose() {
    // Follows first children down the arm: depth 0 is the arm, 1 the lower arm, 2 the hand. The
    // arms are stored as world angles and the lower parts as local ones. A bone that isn't there
    // leaves its old value standing.
    auto child = [](const engine::Ref<engine::GameObject>& arm, int depth) -> engine::Transform* {
        engine::Transform* t = arm ? &arm->transform() : nullptr;
        for (int i = 0; i < depth && t; ++i) t = t->childCount() > 0 ? t->GetChild(0) : nullptr;
        return t;
    };
    if (engine::Transform* t = child(rightArm, 0)) originalRightArmRotation = t->eulerAngles();
    if (engine::Transform* t = child(leftArm, 0)) originalLeftArmRotation = t->eulerAngles();
    if (engine::Transform* t = child(rightArm, 1)) originalRightLowerArmRotation = t->localEulerAngles();
    if (engine::Transform* t = child(leftArm, 1)) originalLeftLowerArmRotation = t->localEulerAngles();
    if (engine::Transform* t = child(rightArm, 2)) originalRightHandRotation = t->localEulerAngles();
    if (engine::Transform* t = child(leftArm, 2)) originalLeftHandRotation = t->localEulerAngles();
}

// Refills both main guns from their specs, with 0 for a gun that has no spec. The held gun must be
// updated too, or its old counts would be saved back over these at the next swap. A held weapon
// that is neither main gun gets its total back but keeps its magazine as it is.
void SoldierAnimator::ResetAllBullets() {
    const WeaponSpec* first = weaponsManager ? weaponsManager->Spec(gunPrefab) : nullptr;
    const WeaponSpec* second = weaponsManager ? weaponsManager->Spec(gun2Prefab) : nullptr;
    gun1Mag = first ? first->magSize : 0;
    gun2Mag = second ? second->magSize : 0;
    if (AttachmentSetting(gunPrefab) == kExtendedMagazineId) gun1Mag = ExtendedSize(gun1Mag);
    if (AttachmentSetting(gun2Prefab) == kExtendedMagazineId) gun2Mag = ExtendedSize(gun2Mag);
    gun1Total = first ? first->totalBullets : 0;
    gun2Total = second ? second->totalBullets : 0;
    if (Gun* g = instantiatedGun.get()) {
        if (const WeaponSpec* own = weaponsManager ? weaponsManager->Spec(g->gunId) : nullptr)
            g->totalBullets = own->totalBullets;
        if (g->gunId == gunPrefab)
            g->magBullets = gun1Mag;
        else if (g->gunId == gun2Prefab)
            g->magBullets = gun2Mag;
    }
}

void SoldierAnimator::RequestReload() {
    Gun* g = instantiatedGun.get();
    if (!g || g->isMelee || g->isGrenade || g->totalBullets == 0 || g->magBullets == g->magSize) return;
    if (ChatActive() || reloading || dying || dyingAnimating) return;
    StartTask(Reload());
}

// Acts only on an empty magazine with bullets left to load. In game mode 1 it works just for
// soldiers under bot control.
void SoldierAnimator::AutomaticReload() {
    Gun* g = instantiatedGun.get();
    MatchContext* m = masterController.get();
    if (!g || g->magBullets != 0 || g->totalBullets <= 0 || g->isMelee || g->isGrenade) return;
    if (m && m->gameMode == 1 && !useBotControls) return;
    if (changingWeapon || reloading || dying || dyingAnimating || ChatActive()) return;
    StartTask(Reload());
}

// Turns the weapon one way while the magazine is out and back while the new one goes in, and moves
// bullets only at the very end, so a reload cut short by stopReloading changes no counts. With a
// reloadTime of 2 the two parts last 0.68 and 1.34 seconds, or 0.578 and 1.139 with the player's
// FastReload perk.
engine::Task SoldierAnimator::Reload() {
    Gun* g = instantiatedGun.get();
    if (!g || g->isMelee || g->isGrenade) co_return;
    // The gun can be destroyed during the waits, so from here on it is looked up again through
    // held instead of g.
    engine::Ref<Gun> held = g;
    stopReloading = false;
    reloading = true;
    const float c = static_cast<Perks>(MyPlayerPrefs::GetInt(soldier_keys::chosenPerk)) == Perks::FastReload && isPlayer
                        ? 0.85f
                        : 1.0f;
    const float dropTime = c * g->reloadTime * 0.34f;
    const float pickupTime = c * g->reloadTime * 0.67f;
    if (g->magazine && leftArm) g->magazine->transform().SetParent(&leftArm->transform(), true);
    PlayWeaponSound(ReloadSound);

    float i = 0;
    while (i < dropTime) {
        reloadRotation += 30 * engine::Time::deltaTime();
        if (stopReloading) break;
        co_await engine::NextFrame();
        i += engine::Time::deltaTime();
    }
    i = 0;
    while (i < pickupTime) {
        // Scaled so that the longer second part undoes the first: 0.68 seconds at 30 a second
        // gives 20.4, and 1.34 seconds at about 15.2 takes the same 20.4 off. Frame steps leave a
        // small rest, which is why reloadRotation is set to 0 afterwards.
        reloadRotation -= 30 * engine::Time::deltaTime() * dropTime / pickupTime;
        // A stop in the first part is met again here before any wait, so the clean-up below
        // follows in the same frame.
        if (stopReloading) break;
        co_await engine::NextFrame();
        i += engine::Time::deltaTime();
    }
    // The weapon may have been dropped meanwhile (a swap destroys it); its magazine went with it.
    if (Gun* still = held.get()) {
        if (still->magazine && still->magAnchor) {
            engine::Transform& mag = still->magazine->transform();
            mag.SetParent(&still->transform(), true);
            mag.SetPosition(still->magAnchor->transform().position());
            mag.SetRotation(still->magAnchor->transform().rotation());
        }
    }
    reloadRotation = 0;
    // Soldiers that are neither the player nor a local bot go through the motion without counting
    // bullets. With 12 of 30 in the magazine, 18 are missing: a total of 10 ends as 22 and 0, a
    // total of 50 as 30 and 32.
    if (Gun* still = held.get(); still && !stopReloading && (isPlayer || isLocalBot)) {
        ++counters.reloads;
        const int missing = still->magSize - still->magBullets;
        if (still->totalBullets < missing) {
            still->magBullets += still->totalBullets;
            still->totalBullets = 0;
        } else {
            still->totalBullets -= missing;
            still->magBullets = still->magSize;
            if (isPlayer && mainCam && !aiming) {
                mainCam->transform().SetLocalPosition(Vector3::zero());
                mainCam->transform().SetLocalRotation(Quaternion::identity());
            }
        }
    }
    // Cleared last, as SetGun keeps putting off a swap for as long as reloading is set.
    stopReloading = reloading = false;
}

// Moves into the aim or out of it, whichever aiming doesn't say now, and flips aiming only at the
// end. aimingClamped runs from 0 to 1 during the move and rests at 1, so any other value means a
// move was left unfinished.
engine::Task SoldierAnimator::ToggleAim(float aimTime) {
    Gun* g = instantiatedGun.get();
    if (!g || g->isMelee || g->isGrenade) co_return;
    engine::Ref<Gun> held = g;
    const bool aimingOut = aiming;
    MatchContext* m = masterController.get();
    engine::Camera* cam = CameraOf(mainCam);
    // A scoped gun drops its zoom and overlay before the camera starts back, and on the way in
    // gets them only once the camera has arrived.
    if (isPlayer && aiming && g->scoped) {
        if (cam) cam->fieldOfView = kRestFieldOfView;
        if (m && m->Hud().scopeDisplay) m->Hud().scopeDisplay->SetEnabled(false);
    }
    aimingAnimating = true;
    // At rest this starts from 0. After a move stopped at 0.3, a way back of 0.2 seconds starts at
    // 0.14, so a is 0.7 and the camera stands 30 percent of the way to the sight, just where it
    // was.
    float i = aimTime * (1 - aimingClamped);
    while (i < aimTime) {
        const float a = i / aimTime;
        g = held.get();
        if (isPlayer && g && mainCam && mainCamAnchor && g->aimAnchor) {
            // The width to take off the view at full aim: with zoomingTimes 2 it is 31, so halfway
            // in the view is 46.5.
            const float zoomed = kRestFieldOfView - kRestFieldOfView / g->zoomingTimes;
            // Both ends are read anew each frame, because the soldier and the gun keep moving
            // during the aim.
            const Vector3 rest = mainCamAnchor->transform().position();
            const Vector3 sight = g->aimAnchor->transform().position();
            if (!aimingOut) {
                if (!g->scoped && cam) cam->fieldOfView = kRestFieldOfView - a * zoomed;
                mainCam->transform().SetPosition(Vector3::LerpUnclamped(rest, sight, a));
            } else {
                if (!g->scoped && cam) cam->fieldOfView = kRestFieldOfView - (1 - a) * zoomed;
                mainCam->transform().SetPosition(Vector3::LerpUnclamped(sight, rest, a));
            }
        }
        aimingClamped = a;
        co_await engine::NextFrame();
        i += engine::Time::deltaTime();
    }
    aimingClamped = 1;
    g = held.get();
    if (isPlayer && mainCam) {
        if (!aimingOut && g && g->aimAnchor) {
            // Under the gun the camera follows the sight while aimed; the other branch hands it
            // back to its anchor.
            mainCam->transform().SetParent(&g->transform(), true);
            mainCam->transform().SetPosition(g->aimAnchor->transform().position());
            if (cam) cam->fieldOfView = kRestFieldOfView / g->zoomingTimes;
            if (g->scoped) {
                ++counters.scopedAims;
                if (m && m->Hud().scopeDisplay) {
                    // The overlay is drawn once for this screen: clear lens, reticle, dark rim.
                    if (!m->Hud().scopeDisplay->sprite.texture && engine::Screen::height() > 0)
                        m->Hud().scopeDisplay->sprite = ScopeOverlaySprite(
                            static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height()));
                    m->Hud().scopeDisplay->SetEnabled(true);
                }
                if (cam) cam->nearClipPlane = 0.12f;
            }
        } else {
            if (m && m->Hud().scopeDisplay) m->Hud().scopeDisplay->SetEnabled(false);
            if (mainCamAnchor) {
                mainCam->transform().SetParent(&mainCamAnchor->transform(), true);
                mainCam->transform().SetLocalRotation(Quaternion::identity());
                mainCam->transform().SetLocalPosition(Vector3::zero());
            }
            if (cam) {
                cam->fieldOfView = kRestFieldOfView;
                cam->nearClipPlane = 0.07f;
            }
        }
    }
    aiming = !aiming;
    aimingAnimating = false;
}

void SoldierAnimator::SetAiming() {
    if (respawningInProgress || reloading || changingWeapon || dying || dyingAnimating || ChatActive()) return;
    if (lastAimCoroutine && aimingClamped != 1) {
        // Reversing a transition midway: the new one starts where the old one stood.
        lastAimCoroutine.Stop();
        // The stopped task never reached its own flip, so it is made here. aiming then names the
        // state that was being entered, and the new ToggleAim leaves it.
        aiming = !aiming;
    }
    const float t = aiming ? 0.2f : (instantiatedGun ? instantiatedGun->aimTime : 0.2f);
    lastAimCoroutine = StartTask(ToggleAim(t));
}

void SoldierAnimator::LeaveAimAtOnce() {
    if (lastAimCoroutine && aimingClamped != 1) {
        lastAimCoroutine.Stop();
        aiming = !aiming;
    }
    // A transition of no length ends before it first waits.
    if (aiming) lastAimCoroutine = StartTask(ToggleAim(0));
}

// Needs a weapon in hand, so a key pressed in the gap of a running swap is ignored. SetWeapon2 and
// SetWeaponMelee keep the same rules. Bullets aren't reset, so the gun returns with what it had.
void SoldierAnimator::SetWeapon1() {
    if (grenading || ChatActive() || !instantiatedGun) return;
    if (HeldId() != gunPrefab && !dying && !dyingAnimating)
        if (const engine::Template* t = WeaponTemplate(gunPrefab)) SetGun(*t, false);
}

void SoldierAnimator::SetWeapon2() {
    if (grenading || ChatActive() || !instantiatedGun) return;
    if (HeldId() != gun2Prefab && !dying && !dyingAnimating)
        if (const engine::Template* t = WeaponTemplate(gun2Prefab)) SetGun(*t, false);
}

void SoldierAnimator::SetWeaponMelee() {
    if (grenading || ChatActive() || !instantiatedGun) return;
    if (HeldId() != meleePrefab && !dying && !dyingAnimating)
        if (const engine::Template* t = WeaponTemplate(meleePrefab)) SetGun(*t, false);
}

void SoldierAnimator::SetWeaponGrenade() {
    if (grenades <= 0 || ChatActive() || !instantiatedGun) return;
    if (HeldId() == grenadePrefab || dying || dyingAnimating) return;
    if (reloading) stopReloading = true;
    if (const engine::Template* t = WeaponTemplate(grenadePrefab)) SetGun(*t, false);
    // Set after SetGun and kept until another weapon is taken up, which locks the other weapon
    // keys while the grenade is out.
    grenading = true;
}

// Works in frame steps on pickupGunRotation: up at 35 a second with a grenade in hand, which takes
// 0.36 seconds, and down at 90 a second once it is thrown.
void SoldierAnimator::GrenadeRaiseAndThrow() {
    const float dt = engine::Time::deltaTime();
    Gun* g = instantiatedGun.get();
    if (!g || g->thrown) {
        // At 0 nothing happens, so the empty hands of an ordinary swap don't call for the primary,
        // and after a throw it is asked for just once.
        if (pickupGunRotation > 0) {
            pickupGunRotation -= 90 * dt;
            if (pickupGunRotation < 0) {
                pickupGunRotation = 0;
                // The primary comes back once the arm is down.
                if (const engine::Template* t = WeaponTemplate(gunPrefab)) StartTask(DelayedSetGun(*t, 0.7f, false));
            }
        }
        return;
    }
    if (!g->isGrenade) return;
    constexpr float raised = 12.599999f;
    if (pickupGunRotation < raised) {
        pickupGunRotation = std::fmin(pickupGunRotation + 35 * dt, raised);
        return;
    }
    MatchContext* m = masterController.get();
    const bool held = engine::Input::GetKey(engine::KeyCode::G) || engine::Input::GetKey(engine::KeyCode::Alpha4);
    // On mobile the grenade leaves as soon as the arm is up. Elsewhere it is held while G or 4 is
    // down, until chat, a pause or a cookingTimer under 0.2 forces the throw.
    if ((m && m->isMobile) || !held || ChatActive() || Paused() || g->cookingTimer < 0.2f) {
        g->thrown = true;
        g->ShootAmmo(isPlayer);
    }
}

// Places the magazine from reloadRotation alone, without needing a Reload task: above 0.1 it sits
// in the left hand at the place SetGun recorded. Otherwise it goes back to the gun, and the parent
// test makes that happen only when it is still in the hand.
void SoldierAnimator::PlaceRemoteMagazine() {
    Gun* g = instantiatedGun.get();
    if (!g || g->isMelee || g->isGrenade || !g->magazine || !leftArm) return;
    engine::Transform& mag = g->magazine->transform();
    if (reloadRotation > 0.1f && !dying) {
        mag.SetParent(&leftArm->transform(), true);
        mag.SetLocalPosition(magLocalPosition);
        mag.SetLocalEulerAngles(magLocalRotation);
    } else if (g->magAnchor && mag.parent() == &leftArm->transform()) {
        mag.SetParent(&g->transform(), true);
        mag.SetLocalPosition(g->magAnchor->transform().localPosition());
        mag.SetLocalRotation(g->magAnchor->transform().localRotation());
    }
}

}  // namespace kestrune
