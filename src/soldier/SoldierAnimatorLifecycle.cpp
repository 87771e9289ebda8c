#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/render/TextMesh.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchContext.h"
#include "src/profile/Perks.h"
#include "src/soldier/BotWeapons.h"
#include "src/soldier/MeshOrganizer.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/soldier/SoldierSettings.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Gun.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

MatchContext* MatchOf(const SoldierAnimator* soldier) {
    if (soldier && soldier->masterController) return soldier->masterController.get();
    engine::World* w = engine::World::current();
    return w ? FindMatchContext(*w) : nullptr;
}

using engine::Vector3;

namespace {

// An id read from the settings file is only trusted when the weapon list has a template there.
bool ValidWeapon(const std::vector<engine::Template>& weapons, int id) {
    return id >= 0 && id < static_cast<int>(weapons.size()) && weapons[static_cast<std::size_t>(id)];
}

int TeamParity(int id) { return id % 2; }

// On-screen height of one em of a name tag, in pixels: a tag never grows past the top size up
// close, and far off it shrinks no further than what can still be read.
constexpr float kNameTagMinEm = 14;
constexpr float kNameTagMaxEm = 26;

// A living soldier nearer than this to a spawn point stands on it: spawning there would put one
// soldier inside another.
constexpr float kSpawnClearance = 1.5f;

// A soldier dying longer than this is respawned by the frame update, whatever the drawn delay.
constexpr float kLongestDying = 3.5f;

}  // namespace

void SoldierAnimator::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    ownCollider = GetComponent<engine::Collider>();
    audioSource = GetComponent<engine::AudioSource>();
    // A bot is respawned by the match manager before its own creation has run.
    if (weaponsManager) weapons = weaponsManager->weapons;
}

void SoldierAnimator::Start() {
    attachmentPrefabId = -1;
    damagedTargets.clear();

    turnRight = engine::Random::Range(0, 2) == 0;
    botRandomMultiplier = engine::Random::Range(0.9f, 1.2f);

    if (weaponsManager) weapons = weaponsManager->weapons;
    if (isPlayer) {
        leanWhileHeld = MyPlayerPrefs::GetInt(soldier_keys::leaning) == 1;
        thirdPersonCamera = MyPlayerPrefs::GetInt(soldier_keys::thirdPerson) == 1;
        aimWhileHeld = MyPlayerPrefs::GetInt(soldier_keys::aiming) == 1;
        TakeLoadoutWeapons();
        const auto perk = static_cast<Perks>(MyPlayerPrefs::GetInt(soldier_keys::chosenPerk));
        if (perk == Perks::MoreHealthLessSpeed)
            maxHealth *= 1.15f;
        else if (perk == Perks::MoreDamageLessHealth)
            maxHealth *= 0.95f;
    }

    if (isPlayer || isLocalBot) {
        if (rb) rb->useGravity = true;
        if (ownCollider) ownCollider->SetIsTrigger(false);
        if ((isLocalBot || useBotControls) && rb) rb->drag = 3.5f;
    } else if (rb) {
        rb->useGravity = false;
    }

    touchesStartInShoot.clear();
    touchesStartOutShoot.clear();

    if (isPlayer) {
        if (avatar) engine::Destroy(avatar.get());
        avatar = nullptr;
        return;
    }
    const int localId = masterController ? masterController->playerId : -1;
    if (avatar && TeamParity(playerId) != TeamParity(localId)) {
        engine::Destroy(avatar.get());
        avatar = nullptr;
    }
    AssignSkin();
}

void SoldierAnimator::TakeLoadoutWeapons() {
    const int main = MyPlayerPrefs::GetInt(soldier_keys::mainGun);
    const int second = MyPlayerPrefs::GetInt(soldier_keys::pistol);
    if (ValidWeapon(weapons, main)) gunPrefab = main;
    if (ValidWeapon(weapons, second)) gun2Prefab = second;
}

void SoldierAnimator::AssignSkin() {
    if (playerTeam != 0 && playerTeam != 1) return;
    soldierCountry = static_cast<SoldierCountry>(playerTeam);
    MeshOrganizer* kept = playerTeam == 0 ? russianRootbone.get() : americanRootbone.get();
    MeshOrganizer* dropped = playerTeam == 0 ? americanRootbone.get() : russianRootbone.get();
    if (dropped) engine::Destroy(&dropped->gameObject());
    if (!kept) return;

    rightArm = kept->rightArm;
    leftArm = kept->leftArm;
    rightLeg = kept->rightLeg;
    rightFoot = kept->rightFoot;
    leftLeg = kept->leftLeg;
    leftFoot = kept->leftFoot;
    gunAnchor = kept->gunAnchor;
    head = kept->head;
    if (!isLocalBot) mainCam = kept->mainCam;
    mainCamAnchor = kept->mainCamAnchor;
    bodyPartsParent = kept->rootSpine;
    animator = kept->animator;

    if (ValidWeapon(weapons, gunPrefab)) SetGun(weapons[static_cast<std::size_t>(gunPrefab)], false);
}

void SoldierAnimator::EnableMainCamera() {
    if (!mainCam) return;
    if (auto* cam = mainCam->GetComponent<engine::Camera>()) cam->SetEnabled(true);
}

void SoldierAnimator::StartGame() {
    ResetAllBullets();
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);

    if (MatchContext* m = masterController.get(); m && m->gameMode == 1) {
        if (m->Hud().crossHair) engine::Destroy(m->Hud().crossHair.get());
        if (m->Hud().bigMap) m->Hud().bigMap->SetEnabled(false);
        if (m->Hud().smallMap) m->Hud().smallMap->SetEnabled(false);
        if (m->Hud().ammoTex) m->Hud().ammoTex->SetEnabled(false);
        if (m->isMobile && m->Hud().mapicon) engine::Destroy(m->Hud().mapicon.get());
    }

    if (rb) rb->useGravity = true;
    TakeLoadoutWeapons();

    playerTeam = playerId % 2;
    health = maxHealth;
    AssignSkin();
    // After the skin is bound: before it, mainCam may still be the camera of the skin just dropped.
    EnableMainCamera();
    ShowOwnBody(thirdPersonCamera);
    RespawnPlayer();
}

void SoldierAnimator::RespawnPlayer() {
    if (dying) ++counters.respawns;
    diedFromVehicle = false;
    transform().Rotate(Vector3::up(), engine::Random::Range(-30.0f, 30.0f), true);
    if (rb) rb->SetVelocity(Vector3::zero());

    StartTask(RespawnTimer());

    if (aiming && !isLocalBot) {
        // Ends the aim at once: a respawned player looks out of the head again.
        StartTask(ToggleAim(0));
        if (mainCam) mainCam->transform().SetLocalRotation(engine::Quaternion::identity());
    }

    if (ValidWeapon(weapons, gunPrefab))
        StartTask(DelayedSetGun(weapons[static_cast<std::size_t>(gunPrefab)], -1, true));
    if (leftLeg) PickRandomWeapon();

    spineRotation = crouchRotation = 0;
    crouching = leaningRight = leaningLeft = false;

    const auto perk = static_cast<Perks>(MyPlayerPrefs::GetInt(soldier_keys::chosenPerk));
    grenades = perk == Perks::MoreGrenadesLessAmmo ? 2 : 1;

    health = maxHealth;
    if (animator) {
        animator->SetTrigger("Respawn");
        // A death trigger left over from the dying frames would play the death again once the
        // respawn clip ends.
        animator->ResetTrigger("SoldierDie");
    }
    if (instantiatedGun) instantiatedGun->ResetMagazines();

    transform().SetPosition(ChooseSpawnPosition());
    const float dx = engine::Random::Range(-0.35f, 0.25f);
    const float dz = engine::Random::Range(-0.25f, 0.331f);
    transform().Translate({dx, 0, dz});

    dying = dyingAnimating = false;
}

Vector3 SoldierAnimator::ChooseSpawnPosition() {
    const bool byId = std::exchange(spawnDrawById, false) && playerId >= 0;
    if (!masterController || masterController->SpawnPoints().empty()) {
        // Without spawn points the soldier stays where it is rather than reading past the list.
        engine::Log::Write("no spawn points on the map");
        return transform().position();
    }
    const auto& points = masterController->SpawnPoints();
    const int n = static_cast<int>(points.size());
    auto positionOf = [&](int i) {
        const auto& p = points[static_cast<std::size_t>(i)];
        return p ? p->transform().position() : transform().position();
    };
    const int first = engine::Random::Range(0, n);

    bool anyAlive = false;
    for (const auto& [id, record] : masterController->playerInformation) anyAlive = anyAlive || !record.dying;
    // Nobody living can stand on it either.
    if (!anyAlive) return positionOf(first);

    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> m(static_cast<std::size_t>(n), inf);
    for (int i = 0; i < n; ++i)
        for (const auto& [id, record] : masterController->playerInformation) {
            const SoldierAnimator* other = record.player.get();
            if (!other || other->playerTeam == playerTeam) continue;
            m[static_cast<std::size_t>(i)] = std::min(m[static_cast<std::size_t>(i)],
                                                      Vector3::Distance(positionOf(i), other->transform().position()));
        }
    float d = 0;
    for (float v : m) d = std::max(d, v);
    std::vector<int> candidates;
    for (int i = 0; i < n; ++i)
        if (m[static_cast<std::size_t>(i)] > d / 1.7f) candidates.push_back(i);
    // When a new game starts every client respawns at once, each seeing its team-mates at their old
    // places: the draw then goes by the player's id (team-mates' ids differ by 2), so team-mates take
    // different points where there are enough.
    if (byId && candidates.empty())
        for (int i = 0; i < n; ++i) candidates.push_back(i);
    auto pick = [&](const std::vector<int>& from) {
        const int count = static_cast<int>(from.size());
        return from[static_cast<std::size_t>(byId ? (playerId / 2) % count : engine::Random::Range(0, count))];
    };
    const int chosen = candidates.empty() ? first : pick(candidates);
    if (!Occupied(positionOf(chosen))) return positionOf(chosen);

    // The point is taken, by a team-mate most often (the choice looks at enemies only). Another free
    // candidate is next best, then the free point farthest from the enemy.
    std::vector<int> free;
    for (int i : candidates)
        if (!Occupied(positionOf(i))) free.push_back(i);
    if (free.empty()) {
        float best = -1;
        for (int i = 0; i < n; ++i) {
            if (Occupied(positionOf(i))) continue;
            const float mi = m[static_cast<std::size_t>(i)];
            if (mi > best) free.clear();
            if (mi >= best) {
                free.push_back(i);
                best = mi;
            }
        }
    }
    return free.empty() ? positionOf(chosen) : positionOf(pick(free));
}

bool SoldierAnimator::Occupied(const Vector3& point) const {
    for (const auto& [id, record] : masterController->playerInformation) {
        const SoldierAnimator* other = record.player.get();
        // A dying body is gone before long; only the living would be spawned into.
        if (other && other != this && !record.dying &&
            Vector3::Distance(other->transform().position(), point) < kSpawnClearance)
            return true;
    }
    return false;
}

void SoldierAnimator::NoteDamage(DamageSource source) {
    const double now = engine::Time::timeAsDouble();
    const bool recentOther = lastDamage.kind != DamageSource::Kind::None && !lastDamage.self &&
                             now - lastDamage.at < 3 && lastDamage.attackerId != playerId;
    source.serial = lastDamage.serial + 1;
    source.at = now;
    // The rider's own vehicle going up: whoever just destroyed it is the one who killed him.
    if (source.self && diedFromVehicle && recentOther) {
        lastDamage.serial = source.serial;
        return;
    }
    lastDamage = std::move(source);
}

void SoldierAnimator::NoteHit(bool head, bool kill) {
    lastHit.head = head;
    lastHit.kill = kill;
    ++lastHit.serial;
}

float SoldierAnimator::SecondsToRespawn() const {
    if (!dying) return 0;
    const float due = dyingAnimating ? std::min(respawnDelay, kLongestDying) : kLongestDying;
    return std::max(0.0f, due - dyingTime);
}

void SoldierAnimator::PickRandomWeapon() {
    if (!isLocalBot) return;
    gunPrefab = botWeaponDraws[engine::Random::Range(0, botWeaponDrawCount)];
}

engine::Task SoldierAnimator::RespawnTimer() {
    respawningInProgress = true;
    float elapsed = 0;
    while (elapsed < 1.2f) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    respawningInProgress = false;
    if (animator) animator->ResetTrigger("Respawn");
}

engine::Task SoldierAnimator::RespawnPlayerTimer(float delay) {
    co_await engine::NextFrame();
    respawnCoroutine = {};
    float elapsed = 0;
    while (elapsed < delay) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    if (isPlayer || isLocalBot) RespawnPlayer();
}

bool SoldierAnimator::ChatActive() const { return masterController && masterController->Hud().ChatFocused(); }

bool SoldierAnimator::Paused() const { return masterController && masterController->paused; }

bool SoldierAnimator::InMotionState() const {
    return animator && animator->GetCurrentAnimatorStateInfo(0).IsTag("motion");
}

bool SoldierAnimator::InRespawnState() const {
    return animator && animator->GetCurrentAnimatorStateInfo(0).IsTag("respawn");
}

void SoldierAnimator::UpdateHealthDisplay() {
    MatchContext* m = masterController.get();
    if (m) m->Hud().ShowHealth(maxHealth > 0 ? health / maxHealth : 1);
}

void SoldierAnimator::UpdateNameTag() {
    if (!avatar) return;
    MatchContext* m = masterController.get();
    // The HUD stays on top: a name tag is world text, and under a see-through panel (the
    // scoreboard, the big map, a popup) it would read as part of the panel, name over name.
    auto shown = [](const auto& c) { return c && c->isActiveAndEnabled(); };
    const bool covered = m && (m->paused || m->gameStopped || shown(m->Hud().scoreBackground) ||
                               shown(m->Hud().score1) || shown(m->Hud().bigMap));
    avatar->SetActive(!covered);
    if (covered) return;
    SoldierAnimator* local = m ? m->player.get() : nullptr;
    // The camera the local player looks through: its own, or while it rides, the vehicle's.
    const engine::Transform* view = local && local->mainCam ? &local->mainCam->transform() : nullptr;
    if (local && local->isVehicle) {
        if (PlaneController* plane = local->isPlane ? local->nearbyPlane.get() : nullptr) {
            if (plane->planeSetUp.cam) view = &plane->planeSetUp.cam->transform();
        } else if (TankController* tank = local->isPlane ? nullptr : local->nearbyTank.get()) {
            if (tank->tankSetUp.Cam) view = &tank->tankSetUp.Cam->transform();
        }
    }
    if (view) avatar->transform().SetRotation(view->rotation());
    if (avatar->transform().childCount() < 2) return;
    auto* text = avatar->transform().GetChild(1)->gameObject().GetComponent<engine::TextMesh>();
    if (!text) return;
    if (m)
        if (const SoldierData* record = m->FindRecord(playerId)) text->text = record->playerName;
    if (const engine::Camera* camera = engine::Camera::main()) ScaleNameTag(*camera, text->characterSize);
}

// A tag of fixed world size would cover the view up close and shrink to dots far off; its scale
// keeps the text's on-screen size within a readable range instead.
void SoldierAnimator::ScaleNameTag(const engine::Camera& camera, float characterSize) {
    if (camera.orthographic || characterSize <= 0) return;
    const float depth = camera.WorldToScreenPoint(avatar->transform().position()).z;
    if (depth <= camera.nearClipPlane) return;
    const float pixelsPerUnit =
        camera.pixelSize().y / (2 * depth * std::tan(camera.fieldOfView * 0.5f * engine::Mathf::Deg2Rad));
    const float em = characterSize * pixelsPerUnit;
    const float shown = std::clamp(em, kNameTagMinEm, kNameTagMaxEm);
    avatar->transform().SetLocalScale(Vector3::one() * (shown / em));
}

// High over the soldier and facing down, where the overhead map camera sees it.
void SoldierAnimator::PlaceMapIconAbove() {
    mapIcon->transform().SetPosition(transform().position() + Vector3{0, 53.1f, 0});
    mapIcon->transform().SetRotation(engine::Quaternion::Euler(90, 0, 0));
}

void SoldierAnimator::UpdateMapIcon() {
    if (!mapIcon) return;
    const int localId = masterController ? masterController->playerId : -1;
    if (isPlayer || TeamParity(playerId) == TeamParity(localId)) {
        PlaceMapIconAbove();
    } else {
        mapIcon->SetEnabled(false);
    }
}

// The soldier's whole frame, in this order; weapon handling, recoil, touch, bots and vehicles add
// their steps here as they arrive.
void SoldierAnimator::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    MatchContext* m = masterController.get();
    const bool remote = !isPlayer && !isLocalBot;

    // A remote rider's reported shots are fired from its vehicle, one try a frame at its cadence.
    if (remote && isVehicle && shootingCumulatedStorage > 0) {
        if (PlaneController* plane = isPlane ? nearbyPlane.get() : nullptr)
            plane->FireGun();
        else if (TankController* tank = isPlane ? nullptr : nearbyTank.get())
            tank->FireGun();
    }

    if (isPlayer) {
        CheckThirdPerson();
        if (playerId != -1 && engine::Input::GetKeyDown(engine::KeyCode::M) && !ChatActive() && !Paused())
            ToggleBigMap();
        if (nearbyTank || nearbyPlane) {
            if (m && m->Hud().vehicleRidingButton) m->Hud().vehicleRidingButton->gameObject().SetActive(true);
            if (engine::Input::GetKeyDown(engine::KeyCode::F)) RideVehicle();
        } else if (m && m->Hud().vehicleRidingButton) {
            m->Hud().vehicleRidingButton->gameObject().SetActive(false);
        }
        if (!isVehicle) {
            UpdateHealthDisplay();
            if (m && m->Hud().crossHair) m->Hud().ShowAim(true);
        } else if (m) {
            // Riding a vehicle on a phone: the touches drive it.
            if (m->isMobile) MobileControls();
            // Riding: the vehicle's health shows, the soldier's sight and ammunition do not.
            float shown = 0, most = 0;
            if (TankController* tank = nearbyTank.get()) {
                shown = tank->health;
                most = tank->maxHealth;
            } else if (PlaneController* plane = nearbyPlane.get()) {
                shown = plane->health;
                most = plane->maxHealth;
            }
            if (most > 0) m->Hud().ShowHealth(shown / most);
            m->Hud().ShowAim(false);
        }
    } else if (isVehicle && !isPlane) {
        if (avatar) avatar->SetActive(false);
        if (mapIcon) PlaceMapIconAbove();
    }

    // A plane has no bot control: only a tank gives the bot its far box and driving calls.
    if (isVehicle && !isPlane && useBotControls && !dying) BotMovements();
    if (playerId == -1 || isVehicle) return;

    if (isPlayer || isLocalBot) {
        if (dying) {
            dyingTime += dt;
            if (dyingTime > kLongestDying) {
                RespawnPlayer();
                dyingTime = 0;
            }
        } else {
            dyingTime = 0;
        }
    }

    if (immuneTimer > 0)
        immuneTimer -= dt;
    else if (immuneTimer < 0 && !dyingAnimating)
        immuneTimer = 0;

    UpdateNameTag();
    UpdateMapIcon();
    RecoilRecovery();

    if (remote) {
        if (animator) {
            if (deltaDying && !dying) animator->SetTrigger("Respawn");
            animator->SetBool("MovingForward", movingForward);
            animator->SetFloat("ForwardSpeed", running ? 2.0f : 1.33f);
        }
        PlaceRemoteMagazine();
    }
    if (isPlayer) CameraFeedback();

    if (!InRespawnState()) UpdateRotations();

    if (remote) {
        // A shot the server reported is played back here, one per frame at the weapon's cadence.
        if (instantiatedGun && shootingCumulatedStorage > 0 && instantiatedGun->shootDelay < 0.0001f)
            instantiatedGun->ShootAmmo(false);
    } else if (!(m && m->gameStopped)) {
        if (!dying && !Paused()) {
            if (isPlayer) GroundAndLadderTest();
            LeanAndCrouchEasing();
        }
        if (isLocalBot && dying) {
            if (animator) animator->SetBool("MovingForward", false);
            moving = false;
            // A soldier held still by the scene keeps whatever velocity it has.
            if (rb && !stopMovements) {
                const Vector3 v = rb->velocity();
                rb->SetVelocity({0, v.y, 0});
            }
        }
        if (isPlayer && grenading && !dying) GrenadeRaiseAndThrow();
        if (reloading && aiming && !aimingAnimating) StartTask(ToggleAim(0.2f));
        AutomaticReload();
        if (health <= 0 && !dyingAnimating && !respawningInProgress && immuneTimer <= 0) BeginDeath();
        if (isPlayer) {
            if (m && !(instantiatedGun && (instantiatedGun->isMelee || instantiatedGun->isGrenade)))
                m->Hud().ShowAmmo(true);
            if (m && m->isMobile)
                MobileControls();
            else
                PlayerMovements();
            if (instantiatedGun && m && m->Hud().ammoTex)
                m->Hud().ammoTex->text =
                    std::to_string(instantiatedGun->magBullets) + "/ " + std::to_string(instantiatedGun->totalBullets);
        }
        if (useBotControls && !dying) BotMovements();
        if (health < maxHealth && !dying) health += dt * (m && m->gameMode == 1 ? 1.92f : 5.02f);
    }

    DyingStep();
}

void SoldierAnimator::CountShot() {
    if (counters.shotsFired++ > 0) return;
    if (isPlayer)
        engine::Log::Write("local player fires");
    else if (!isLocalBot)
        engine::Log::Write("remote soldier " + std::to_string(playerId) + " fires");
}

void SoldierAnimator::BeginDeath() {
    dying = true;
    ++counters.deaths;
    if (isPlayer) {
        const bool known =
            lastDamage.kind != DamageSource::Kind::None && engine::Time::timeAsDouble() - lastDamage.at < kKillerMemory;
        if (known && lastDamage.self)
            counters.killers.push_back(MyPlayerPrefs::GetString("playerName"));
        else
            counters.killers.push_back(known ? lastDamage.attackerName : std::string());
        engine::Log::Write("local player died, killer: " + counters.killers.back());
    }
    stopReloading = true;
    immuneTimer = 3.5f;
}

void SoldierAnimator::DyingStep() {
    if (!dyingAnimating) {
        if (!dying) {
            deltaDying = false;
            return;
        }
        if (!respawnCoroutine && (!changingWeapon || isLocalBot)) {
            if (bodyPartsParent && bodyPartsParent->transform().parent())
                bodyPartsParent->transform().parent()->SetLocalPosition(Vector3::zero());
            const float delay = engine::Random::Range(2.9f, 3.7f);
            respawnDelay = delay;
            immuneTimer = delay + 2.5f;
            respawnCoroutine = StartTask(RespawnPlayerTimer(delay));
            dyingAnimating = true;
        }
    }
    if (dying && !InRespawnState() && !respawningInProgress && animator) {
        animator->SetTrigger("SoldierDie");
        animator->ResetTrigger("Respawn");
    }
    deltaDying = dying;
}

}  // namespace kestrune
