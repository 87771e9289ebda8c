/*
 * Carries a weapon from being drawn to the effect of its shots. Settings and attachment are
 * applied first; ShootAmmo then charges the cooldown and either throws a grenade or plays the
 * shot's effects and sends its rays through FirePellet, which passes a valid hit to Strike.
 * Offline, damage comes straight off the target's health; otherwise it gathers in the shooter's
 * damagedTargets. LateUpdate runs down the cooldown, the muzzle flash and the grenade's fuse. The
 * owner and the match may both be null, so each use tests them.
 */
#include "src/weapons/Gun.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "src/arena/MatchContext.h"
#include "src/models/Layers.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Hitbox.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {

using engine::Quaternion;
using engine::Vector3;

namespace {

// The most lateness, in seconds, that ShootAmmo still credits to the next shot.
constexpr float kLatenessKept = 0.07f;
// A factor on the cooldown, so smaller is faster: 0.1 s becomes 0.0879 s, about 14% more shots in
// the same time.
constexpr float kFasterShooting = 0.879f;
constexpr float kMapIconHeight = 52;
constexpr float kGrenadeIconHeight = 52.1f;
constexpr float kMuzzleFlashTime = 0.052f;
constexpr float kFuse = 3.5f;

int Parity(int id) { return id % 2; }

// Clearing the reference matters as much as destroying the node: ShootAmmo reads silencer and
// acogAimAnchor as the sign that the part is fitted.
void RemoveNode(engine::Ref<engine::GameObject>& node) {
    if (node) engine::Destroy(node.get());
    node = nullptr;
}

float Uniform(float a, float b) { return engine::Random::Range(a, b); }

// Offline the local player learns who shot it: the match knows the shooter and its weapon.
void NoteShotOn(SoldierAnimator& victim, const SoldierAnimator& shooter, const MatchContext* m,
                const std::string& weapon) {
    if (!victim.isPlayer) return;
    DamageSource source;
    source.kind = DamageSource::Kind::Shot;
    source.attackerId = shooter.playerId;
    source.attackerName = m ? m->PlayerName(shooter.playerId) : std::string();
    source.weapon = weapon;
    source.from = shooter.transform().position();
    victim.NoteDamage(std::move(source));
}

}  // namespace

// The original sizes are recorded before Start applies an attachment or a perk, so later changes
// are computed from the template's numbers.
void Gun::Awake() {
    originalMagSize = magSize;
    magBullets = magSize;
    originalTotalBullets = totalBullets;
    // A freshly drawn weapon waits one cooldown before its first shot.
    shootDelay = shootCooldown;
    // A child of the gun marks where the magazine sits, so this pose moves with the gun and stays
    // known if the magazine node itself is moved.
    if (!isMelee && !isGrenade && magazine) {
        engine::GameObject* anchor = gameObject().world().CreateObject("magAnchor", &transform());
        anchor->tag = "Gun";
        anchor->transform().SetPosition(magazine->transform().position());
        anchor->transform().SetRotation(magazine->transform().rotation());
        magAnchor = anchor;
    }
}

void Gun::ReadSettings() {
    // Both Start and ShootAmmo call this, so a shot fired before Start still has its perk and
    // difficulty. The values are read once; a later change of the settings does not reach this
    // weapon.
    if (settingsRead) return;
    settingsRead = true;
    perk = static_cast<Perks>(MyPlayerPrefs::GetInt("chosenPerk"));
    difficulty = MyPlayerPrefs::GetInt("difficulty");
}

void Gun::Start() {
    ReadSettings();
    SoldierAnimator* o = owner.get();
    if (o && o->isLocalBot && o->useBotControls) totalBullets = originalTotalBullets = 100000;

    // A weapon without an owner is treated like the local player's and takes its attachment from
    // the saved settings.
    if (!o || o->isPlayer) {
        UpdateAttachments(MyPlayerPrefs::GetInt("gun" + std::to_string(gunId) + "Attachment"));
    } else {
        MatchContext* m = MatchOf(o);
        const bool offline = m && m->isSinglePlayer;
        // Online a remote soldier's attachment may arrive later; the late frame update retries.
        if (offline || o->attachmentPrefabId != -1) UpdateAttachments(o->attachmentPrefabId);
    }

    if (o && o->isPlayer) {
        for (engine::MeshRenderer* r : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
            r->gameObject().SetLayer(kOwnWeaponLayer);
        for (engine::SpriteRenderer* r : gameObject().GetComponentsInChildren<engine::SpriteRenderer>(true))
            r->gameObject().SetLayer(kOwnWeaponLayer);
        // The cut applies to a weapon drawn with its template's full reserve only, so a reserve
        // already cut (carried over a swap) is not cut again.
        const WeaponSpec* spec = o->weaponsManager ? o->weaponsManager->Spec(gunId) : nullptr;
        // A full reserve of 90 becomes 72. originalTotalBullets is lowered with it, so
        // ResetMagazines refills to 72 and not to 90.
        if (perk == Perks::MoreGrenadesLessAmmo && spec && totalBullets == spec->totalBullets)
            originalTotalBullets = totalBullets = static_cast<int>(static_cast<float>(originalTotalBullets) * 0.8f);
    }

    // The fuse burns from here, not from the throw: a grenade held for 2 s has 1.5 s left when it
    // leaves the hand, and one held for the full 3.5 s goes off at the gun anchor.
    if (isGrenade) {
        cookingTimer = kFuse;
        sender = o ? o->playerId : 0;
    }
}

// The gun holds the nodes of several attachments at once; the chosen one stays and the others are
// removed. The flag set first keeps LateUpdate from applying an attachment again.
void Gun::UpdateAttachments(int attachmentId) {
    updatedAttachment = true;
    switch (attachmentId) {
        case 1:
            if (redDotAimAnchor) {
                // The second test protects the sight when the same attachment is applied twice:
                // aimAnchor is then already the red dot's node, and destroying it would leave the
                // gun without an aim point.
                if (aimAnchor && aimAnchor != redDotAimAnchor) engine::Destroy(aimAnchor.get());
                aimAnchor = redDotAimAnchor;
                zoomingTimes = 1.35f;
                aimTime = 0.25f;
                scoped = false;
            }
            RemoveNode(silencer);
            RemoveNode(acogAimAnchor);
            break;
        case 2:
            if (acogAimAnchor) {
                if (aimAnchor && aimAnchor != acogAimAnchor) engine::Destroy(aimAnchor.get());
                aimAnchor = acogAimAnchor;
                zoomingTimes = 3.8f;
                aimTime = 0.25f;
                scoped = false;
            }
            RemoveNode(redDotAimAnchor);
            RemoveNode(silencer);
            break;
        case 4:
            RemoveNode(redDotAimAnchor);
            RemoveNode(acogAimAnchor);
            // The silencer node is left in place, and its presence is what later suppresses the
            // map icon and doubles the pitch of the shot's sound.
            if (silencer) {
                if (muzzleAnchor) muzzleAnchor->transform().Translate({0, 0, 0.3f});
                aimTime = 0.25f;
            }
            break;
        case 5:
            RemoveNode(silencer);
            RemoveNode(acogAimAnchor);
            RemoveNode(redDotAimAnchor);
            // Computed from the original size, so repeated calls do not compound; the 0.5 rounds
            // to the nearest whole bullet. A magazine of 30 gives 39.9 + 0.5, cut to 40. The
            // bullets already loaded are not changed here.
            magSize = static_cast<int>(static_cast<float>(originalMagSize) * 1.33f + 0.5f);
            break;
        default:
            RemoveNode(silencer);
            RemoveNode(acogAimAnchor);
            RemoveNode(redDotAimAnchor);
            break;
    }
}

void Gun::ResetMagazines() {
    magBullets = magSize;
    totalBullets = originalTotalBullets;
}

// Tests neither the cooldown nor the magazine, so the caller must decide whether a shot is due.
// Going by its use in FirePellet, isPlayer marks a shot fired locally, a bot's included, as
// opposed to a replayed one.
void Gun::ShootAmmo(bool isPlayer) {
    ReadSettings();
    SoldierAnimator* o = owner.get();
    MatchContext* m = MatchOf(o);

    const float c = shootCooldown * (perk == Perks::FasterShooting ? kFasterShooting : 1.0f);
    // LateUpdate stops counting once the delay is no longer positive, so what is left below zero
    // is how late this shot came. Adding the cooldown to it keeps the average rate independent of
    // the frame rate: with a cooldown of 0.1, a delay of -0.02 becomes 0.08. Beyond 0.07 late, the
    // credit is dropped and the full cooldown applies.
    if (shootDelay < -kLatenessKept)
        shootDelay = c;
    else
        shootDelay += c;

    if (o) {
        if (isPlayer)
            o->shootingCumulationDelta += 1;
        else
            o->shootingCumulatedStorage -= 1;
    }

    // A throw leaves before CountShot and the ray loop; EjectProjectile counts it among the
    // grenades thrown instead.
    if (isGrenade) {
        if (!isPlayer) engine::Log::Write("cooking incoming grenade");
        EjectProjectile();
        return;
    }
    if (o) o->CountShot();

    const int localId = m ? m->playerId : -1;
    // Only a shooter of the other parity than the local player is given away on the map, and a
    // silencer prevents it. Each weapon keeps one such icon, so the previous one goes first.
    if (!isMelee && o && Parity(o->playerId) != Parity(localId) && !silencer && firingMapIconPrefab && m) {
        if (instantiatedMapIcon) engine::Destroy(instantiatedMapIcon.get());
        const Vector3 p = transform().position();
        engine::GameObject* icon = engine::Instantiate(firingMapIconPrefab, &m->transform());
        if (icon) {
            icon->transform().SetPosition({p.x, kMapIconHeight, p.z});
            instantiatedMapIcon = icon;
        }
    }

    if (o && (o->gunRotation > o->minGunRotation - 7 || (m && m->isMobile))) {
        o->recoil += recoil;
        // Below one shot's recoil the kick is added, otherwise the value restarts at one kick.
        // With recoil 2, a delta of 1.5 becomes 3.5, and the next shot sets it back to 2, so rapid
        // fire cannot pile it up without limit.
        o->recoilDelta = o->recoilDelta < recoil ? o->recoilDelta + recoil : recoil;
    }

    if (auto* own = GetComponent<engine::AudioSource>()) {
        engine::AudioSource* shared = m ? m->GetComponent<engine::AudioSource>() : nullptr;
        SoldierAnimator* local = m ? m->player.get() : nullptr;
        if (shared) {
            const float d = local ? Vector3::Distance(transform().position(), local->transform().position()) : 0;
            // Loudness falls by 4.8% per unit of distance, but the factor 3 with its cap keeps it
            // full out to about 22 units; at 50 units about a quarter is left. Without a local
            // soldier the distance counts as 0, which gives full volume.
            const float t = std::pow(0.952f, d);
            shared->pitch = own->pitch * (silencer ? 2.0f : 1.0f);
            shared->PlayOneShot(own->clip, std::fmin(3 * t, 1.0f) * own->volume);
        }
        const float a = o && o->aiming && (scoped || acogAimAnchor) ? 0.25f : 1.0f;
        if (!isMelee && o && o->isPlayer && !(scoped && o->aiming)) {
            // The delta is the step from the present kick to the new one, so it must be computed
            // before lengthRecoil is overwritten. A recoil of 3 gives a kick of 0.1, or 0.025 when
            // aiming with acogAimAnchor fitted.
            o->lengthRecoilDelta = a * recoil / 30 - o->lengthRecoil;
            o->lengthRecoil = a * recoil / 30;
        }
    }

    if (!isMelee) {
        if (muzzleAnchor && !muzzles.empty())
            muzzleAnchor->sprite =
                muzzles[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(muzzles.size())))];
        muzzleTimer = kMuzzleFlashTime;
        if (o) o->sideRecoilDir = engine::Random::Range(0, 2) == 1;
        // A replayed shot shows its flash but leaves the bullet count alone.
        if (isPlayer) magBullets -= 1;
    }

    const int n = extraBurstBullets + 1;
    // An extraBurstBullets of -1 gives a weapon that casts no ray, though its sound, flash and
    // bullet count have been handled by now.
    if (n < 1) return;
    // Queries see the world as of the last physics step; the pose of this frame is what is aimed.
    engine::Physics::SyncTransforms();
    for (int i = 0; i < n; ++i) {
        // A hit during the pre-match countdown voids the whole shot.
        const int before = raysCast;
        FirePellet(i, isPlayer);
        if (raysCast == before) break;
    }
}

// One ray. Counts itself in raysCast unless the pre-match countdown voids the rest of the shot.
void Gun::FirePellet(int index, bool localShot) {
    SoldierAnimator* o = owner.get();
    MatchContext* m = MatchOf(o);
    engine::Transform* anchor = aimAnchor ? &aimAnchor->transform() : &transform();
    // A local shot starts at the sight, a replayed one at the shooter's head if there is one.
    engine::Transform* source = localShot ? anchor : (o && o->head ? &o->head->transform() : anchor);
    const Quaternion remembered = anchor->rotation();
    const bool aimedOnly = o && o->aiming && extraBurstBullets < 1;

    float s = spread;
    // Bots spread wider, but less so with a stronger sight: a zoom of 1.35 multiplies the spread
    // by about 2.15, one of 3.8 by about 1.28. The floor avoids a division by zero.
    if (localShot && o && o->useBotControls) s = s * 2.5f / std::sqrt(std::fmax(zoomingTimes, 0.0001f));

    if (!localShot && extraBurstBullets < 1) {
        // a replayed single bullet flies straight from the head
    } else if (aimedOnly && o->useBotControls) {
        anchor->Rotate(Uniform(s / -3.7f, s / 3.7f), Uniform(s / -3.81f, s / 3.31f), Uniform(s / -3.8f, s / 3.6f));
    } else if (aimedOnly) {
        // Aimed down the sights the shot goes exactly through the centre of the screen.
        if (o->mainCam && localShot) source = &o->mainCam->transform();
    } else if ((o && o->aiming) || extraBurstBullets < 1) {
        anchor->Rotate(Uniform(-s, s), Uniform(-s, s), Uniform(-s, s));
    } else {
        // Pellets of a burst fired from the hip scatter more than a single bullet: a spread of 2
        // allows up to 2.4 about x and y and 4 about z.
        anchor->Rotate(Uniform(-1.2f * s, 1.2f * s), Uniform(-1.2f * s, 1.2f * s), Uniform(-2 * s, 2 * s));
    }

    // The spread turns the real sight node, so a shot from the hip or with several pellets must
    // undo it on every way out. A new early return without this call would carry one pellet's turn
    // into the next.
    auto restore = [&] {
        if (!aimedOnly) anchor->SetRotation(remembered);
    };

    const Vector3 from = source->position();
    const Vector3 dir = source->forward();
    // The shooter's own body and hit zones are not in the way of its own shots: the ray may start
    // inside an arm.
    engine::RaycastHit hit;
    bool found = false;
    // The first hit that belongs neither to the shooter nor to this weapon is taken as the one
    // struck, which relies on the hits being listed from near to far.
    for (const engine::RaycastHit& h : engine::Physics::RaycastAll(from, dir, effectiveDistance, kShotLayers)) {
        if (o && h.collider && h.collider->transform().IsChildOf(o->transform())) continue;
        if (h.collider && h.collider->transform().IsChildOf(transform())) continue;
        hit = h;
        found = true;
        break;
    }
    if (!found) {
        // A ray that meets nothing still counts as cast, so ShootAmmo goes on with the remaining
        // pellets.
        ++raysCast;
        restore();
        return;
    }
    if (m && m->gameTimer < 0) {
        // The countdown voids the shot. The sight is put back all the same: a turn left on it would
        // bend every later shot.
        restore();
        return;
    }
    ++raysCast;

    engine::GameObject& target = hit.collider->gameObject();
    // A vehicle takes shots for its rider, local and replayed alike; an empty one shrugs them off.
    PlaneController* plane = target.GetComponentInParent<PlaneController>();
    TankController* tank = plane ? nullptr : target.GetComponentInParent<TankController>();
    if (plane || tank) {
        SoldierAnimator* rider = nullptr;
        float* vehicleHealth = nullptr;
        if (plane) {
            rider = plane->interactingWith ? plane->Rider() : nullptr;
            vehicleHealth = &plane->health;
        } else {
            rider = tank->interactingWith ? tank->Rider() : nullptr;
            vehicleHealth = &tank->health;
        }
        // Strike receives a reference to the vehicle's health but the rider as target, so the
        // offline loss lands on the vehicle while the score, the notes and the online report
        // concern the rider.
        if (rider && o && !rider->dying && rider->playerTeam != o->playerTeam)
            Strike(*o, m, {.target = *rider, .health = *vehicleHealth});
        restore();
        return;
    }
    Hitbox* box = target.GetComponent<Hitbox>();
    if (!box) {
        if (!target.CompareTag("Gun")) LeaveBulletHole(hit.point, hit.normal);
        restore();
        return;
    }
    SoldierAnimator* victim = box->parent.get();
    // Against a soldier on foot only a locally fired shot does harm; a replayed one ends here. A
    // rider's own hit zones are passed over because his vehicle takes the damage.
    if (!localShot || !victim || !o || victim->dying || victim->isVehicle || victim->playerTeam == o->playerTeam) {
        restore();
        return;
    }
    Strike(*o, m,
           {.target = *victim,
            .health = victim->health,
            .zone = box->isHead   ? kHeadFactor
                    : box->isBody ? kBodyFactor
                                  : kLimbFactor,
            .head = box->isHead,
            .pellet = index,
            .listedFirst = true});
    restore();
}

// The damage for the perk, a bot's aim and the zone; offline the kill with its score and experience,
// online the damage report the next state line carries; the hit marker for the local player.
void Gun::Strike(SoldierAnimator& o, MatchContext* m, const Hit& hit) {
    SoldierAnimator& target = hit.target;
    ++raysHit;
    ++o.counters.hits;
    // Having no match counts as online: no health is touched then, and the damage is only added to
    // the report.
    const bool online = !(m && m->isSinglePlayer);
    if (hit.listedFirst && online && !o.damagedTargets.contains(target.playerId)) o.damagedTargets[target.playerId] = 0;
    float dmg = damage;
    if (perk == Perks::MoreDamageLessHealth) dmg *= 1.12f;
    // Offline, a bot's damage to the local player grows with the difficulty: factor 0.25 at 0,
    // 0.45 at 1, 0.65 at 2. Against other targets it is a flat 0.62.
    if (o.useBotControls) dmg *= (!online && target.isPlayer) ? 0.2f * static_cast<float>(difficulty) + 0.25f : 0.62f;
    dmg *= hit.zone;
    // Only the local player's own head hits earn experience; a bot's would fill the profile unplayed.
    if (hit.head && hit.pellet == 0 && o.isPlayer && m && m->localData) m->localData->AddMatchExperience(1);
    bool kill = false;
    if (!online) {
        // A target already at zero loses nothing more, so one burst cannot score the same kill
        // twice. With 10 health and two pellets of 15, the first leaves -5 and takes the kill; the
        // second only counts as a hit.
        if (hit.health > 0) {
            NoteShotOn(target, o, m, gunName);
            hit.health -= dmg;
            if (hit.health <= 0) {
                kill = true;
                if (SoldierData* record = m ? m->FindRecord(o.playerId) : nullptr) record->score += 1;
                ++o.counters.kills;
                if (o.isPlayer && m && m->localData) m->localData->AddMatchExperience(difficulty + 1);
            }
        }
    } else {
        // Several pellets on one target add up under its id: three of 10 report 30.
        o.damagedTargets[target.playerId] += dmg;
    }
    if (o.isPlayer && m) m->TurnOnMarker();
    o.NoteHit(hit.head, kill);
}

void Gun::LeaveBulletHole(Vector3 point, Vector3 normal) {
    if (!bulletHolePrefab) return;
    // The mark's forward axis follows the surface normal. The small shift along z below keeps it
    // out of the surface's own plane, and the random roll makes repeated marks look different.
    engine::GameObject* hole = engine::Instantiate(bulletHolePrefab, point, Quaternion::LookRotation(normal));
    if (!hole) return;
    engine::Transform& t = hole->transform();
    const Vector3 scale = t.localScale();
    t.SetLocalScale({scale.x * caliber, scale.y * caliber, 1});
    t.Translate({0, 0, 0.01f});
    t.Rotate(Vector3::forward(), Uniform(-30, 30), false);
}

void Gun::EjectProjectile() {
    // Set first, because LateUpdate pins a grenade to the gun anchor for as long as this is false.
    thrown = true;
    engine::Log::Write("thrown");
    SoldierAnimator* o = owner.get();
    if (o) {
        o->grenades -= 1;
        ++o->counters.grenadesThrown;
    }
    MatchContext* m = MatchOf(o);
    transform().SetParent(m ? &m->transform() : nullptr, true);
    if (o && o->gunAnchor) transform().SetPosition(o->gunAnchor->transform().position());
    StartTask(SyncPos());
    if (auto* body = GetComponent<engine::Rigidbody>()) {
        // A kinematic body would ignore the impulse, and a trigger collider would fall through the
        // ground, so both are switched before the grenade can fly. The push is (0, 4.96, 5.6) in
        // the grenade's own axes, about 41 degrees above its forward direction.
        body->isKinematic = false;
        body->useGravity = true;
        if (auto* box = GetComponent<engine::BoxCollider>()) box->SetIsTrigger(false);
        body->AddForce(transform().TransformDirection(Vector3{0, 0.62f, 0.7f} * 8.0f), engine::ForceMode::Impulse);
    }
}

engine::Task Gun::SyncPos() {
    // Two frames after the throw the grenade is set back to the gun anchor's position, so its
    // flight continues from where the anchor is by then. Its velocity is not touched here.
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    SoldierAnimator* o = owner.get();
    if (o && o->gunAnchor) transform().SetPosition(o->gunAnchor->transform().position());
}

void Gun::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    SoldierAnimator* o = owner.get();
    // An id of -1 means that a remote soldier's attachment is not known yet. Once
    // UpdateAttachments has run, its flag ends this retry.
    if (!updatedAttachment && o && !o->isPlayer) {
        MatchContext* m = MatchOf(o);
        if ((m && m->isSinglePlayer) || o->attachmentPrefabId != -1) UpdateAttachments(o->attachmentPrefabId);
    }

    if (isGrenade) {
        // A grenade whose owner is gone disappears without a blast.
        if (!o) {
            engine::Destroy(&gameObject());
            return;
        }
        if (!thrown && o->gunAnchor) {
            transform().SetPosition(o->gunAnchor->transform().position());
            transform().SetRotation(o->gunAnchor->transform().rotation());
        }
        cookingTimer -= dt;
        if (cookingTimer < 0) {
            MatchContext* m = MatchOf(o);
            const Vector3 p = transform().position();
            if (firingMapIconPrefab) {
                engine::GameObject* icon = engine::Instantiate(firingMapIconPrefab, m ? &m->transform() : nullptr);
                // Set 0.1 above the height of the firing icons, so overlapping icons do not share
                // one plane.
                if (icon) icon->transform().SetPosition({p.x, kGrenadeIconHeight, p.z});
            }
            if (explosionPrefab) {
                // The explosion deals its damage in its own start, which runs after these are set.
                engine::GameObject* blast = engine::Instantiate(explosionPrefab, p, Quaternion::identity());
                if (Explosion* e = blast ? blast->GetComponent<Explosion>() : nullptr) {
                    e->owner = o;
                    e->sender = sender;
                }
            }
            engine::Destroy(&gameObject());
            return;
        }
    }

    if (muzzleAnchor) {
        // Decided before the timer is reduced, so a flash shows for at least one frame even when
        // that frame lasts longer than 0.052 s.
        const bool show = muzzleTimer > 0;
        if (muzzleAnchor->enabled() != show) muzzleAnchor->SetEnabled(show);
        if (show) muzzleTimer -= dt;
    }
    if (shootDelay > 0) shootDelay -= dt;
}

}  // namespace kestrune
