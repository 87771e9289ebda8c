#include <algorithm>
#include <cmath>
#include <limits>

#include "src/arena/MatchContext.h"
#include "src/models/Layers.h"
#include "src/soldier/BotTank.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"

namespace kestrune {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// A soldier this close is never chosen: at that range the aim ray starts inside it.
constexpr float kIgnoreTargetWithin = 1.5f;
constexpr float kTankSearchReach = 25;
constexpr float kAimReach = 100;
// Beyond this the sights go up before a shot, within it they come down.
constexpr float kAimInRange = 15;

int TeamParity(int id) { return id % 2; }

Quaternion YawOnly(const Quaternion& q) { return Quaternion::Euler(0, q.eulerAngles().y, 0); }

// The box of a box object: centred on its world position, half its local scale each way, turned
// with it. It is blocked by a solid collider that is no part of a soldier, so bots never stop for
// one another, for their own weapon or for a trigger volume.
bool BoxBlocked(const engine::GameObject* box) {
    if (!box) return false;
    const Transform& t = box->transform();
    // Soldiers never block: they are left out before the exact shape test.
    static const engine::ColliderFilter notASoldier = [](const engine::Collider& c) {
        return !c.isTrigger() && !c.GetComponentInParent<SoldierAnimator>();
    };
    thread_local std::vector<engine::Collider*> found;
    engine::Physics::OverlapBox(t.position(), t.localScale() * 0.5f, t.rotation(),
                                engine::Physics::AllLayers & ~(1 << kHitboxLayer),
                                engine::QueryTriggerInteraction::Ignore, notASoldier, found);
    return !found.empty();
}

// The first collider along a ray that is not part of `self`.
engine::Collider* FirstHit(Vector3 from, Vector3 dir, float reach, int layers, const Transform& self) {
    const engine::ColliderFilter notSelf = [&self](const engine::Collider& c) {
        return !c.transform().IsChildOf(self);
    };
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from, dir, hit, reach, layers, engine::QueryTriggerInteraction::UseGlobal, notSelf))
        return nullptr;
    return hit.collider;
}

}  // namespace

void SoldierAnimator::BotMovingDetect() {
    botMoving = true;
    if (isVehicle) return;
    if (BoxBlocked(botCol.get())) botMoving = false;
}

void SoldierAnimator::BotMovements() {
    Gun* gun = instantiatedGun.get();
    if (!gun || dying || stopMovements) return;
    // Nothing defines bot control in a plane: a bot-controlled player who flew off with its own input
    // flies by its own input.
    if (isPlane) return;
    TankController* tank = isVehicle ? nearbyTank.get() : nullptr;
    if (isVehicle && !tank) return;

    const float dt = engine::Time::deltaTime();
    const float m = botRandomMultiplier;
    MatchContext* manager = masterController.get();
    Transform& self = transform();

    // 1. The far box: the tank's own while driving.
    const bool farBlocked = BoxBlocked(tank ? bot_tank::TankBoxTracer(*tank) : farBotCols.get());

    // 2-3. Tanks, on foot only.
    vehicleCheckDelay -= dt;
    if (!isVehicle) {
        const auto* tanks = manager ? manager->Tanks() : nullptr;
        if (!closestVehicle && vehicleCheckDelay <= 0 && tanks) {
            const Quaternion rotation = self.rotation();
            const Vector3 position = self.position();
            vehicleCheckDelay = engine::Random::Range(0.9f, 1.2f);
            self.SetPosition(position + Vector3::up());
            bool found = false;
            for (const auto& ref : *tanks) {
                TankController* t = ref.get();
                if (!t || bot_tank::Occupied(*t) || bot_tank::RequestedBot(*t)) continue;
                engine::GameObject* tankObject = bot_tank::Object(*t);
                if (!tankObject) continue;
                self.LookAt(tankObject->transform().position());
                engine::Collider* hit = FirstHit(self.position(), self.forward(), kTankSearchReach,
                                                 engine::Physics::DefaultRaycastLayers, self);
                if (hit && hit->transform().IsChildOf(tankObject->transform())) {
                    bot_tank::SetRequestedBot(*t, this);
                    closestVehicle = &hit->gameObject();
                    found = true;
                    break;
                }
            }
            self.SetRotation(found ? YawOnly(self.rotation()) : rotation);
            self.SetPosition(position);
        }
        TankController* claimed = closestVehicle ? bot_tank::TankOf(*closestVehicle) : nullptr;
        if (closestVehicle && !isPlayer && !(claimed && bot_tank::Occupied(*claimed))) {
            self.LookAt(closestVehicle->transform().position());
            self.SetRotation(YawOnly(self.rotation()));
            movingForward = moving = true;
            self.Translate({0, 0, 2.5f * m * dt});
            if (animator) {
                animator->SetFloat("ForwardSpeed", 2);
                animator->SetBool("MovingForward", true);
            }
            if (nearbyTank && !bot_tank::Occupied(*nearbyTank)) bot_tank::RideVehicle(*this);
            return;
        }
    }

    // 4. The nearest enemy beyond arm's length; riders of planes are out of reach.
    SoldierAnimator* target = nullptr;
    float h = std::numeric_limits<float>::infinity();
    if (manager)
        for (const auto& [id, record] : manager->playerInformation) {
            SoldierAnimator* other = record.player.get();
            if (!other || other->isPlane || TeamParity(other->playerId) == TeamParity(playerId)) continue;
            const float distance = Vector3::Distance(other->transform().position(), self.position());
            if (distance > kIgnoreTargetWithin && distance < h) {
                h = distance;
                target = other;
            }
        }

    // 5-6.
    hasEnemy = false;
    BotMovingDetect();
    Transform* anchor = gun->aimAnchor ? &gun->aimAnchor->transform() : nullptr;
    const Vector3 anchorPosition = anchor ? anchor->localPosition() : Vector3::zero();
    const Quaternion anchorRotation = anchor ? anchor->localRotation() : Quaternion::identity();

    // 7. Aim and fire.
    if (target && anchor) {
        const Quaternion rotation = self.rotation();
        self.LookAt(target->transform().position());
        self.SetRotation(YawOnly(self.rotation()));
        const Vector3 targetPosition = target->transform().position();
        const float aimHeight =
            target->isVehicle || !target->head ? targetPosition.y : target->head->transform().position().y;
        anchor->LookAt({targetPosition.x, aimHeight, targetPosition.z});
        if (isVehicle || h < 30 * std::sqrt(gun->zoomingTimes)) {
            // The look is taken at the hit zones as of the last physics step: a sync of every
            // collider per bot would cost more than the rest of the bot's frame, and the shot
            // itself syncs before it flies.
            SoldierAnimator* victim = nullptr;
            if (engine::Collider* hit = FirstHit(anchor->position(), anchor->forward(), kAimReach, kShotLayers, self)) {
                if (Hitbox* zone = hit->GetComponent<Hitbox>())
                    victim = zone->parent.get();
                else if (TankController* hitTank = bot_tank::TankOf(hit->gameObject());
                         hitTank && bot_tank::Occupied(*hitTank))
                    victim = bot_tank::Rider(*hitTank);
            }
            if (victim && TeamParity(victim->playerId) != TeamParity(playerId) && !victim->dying &&
                !victim->dyingAnimating && !victim->respawningInProgress && victim->immuneTimer <= 0) {
                if (tank) {
                    bot_tank::SetRotateTarget(*tank, victim, 0.52f);
                } else {
                    if (h < kAimInRange && aiming && !aimingAnimating) StartTask(ToggleAim(0.25f));
                    float x = anchor->eulerAngles().x;
                    if (x > 180 && x > 2 * maxGunRotation)
                        x -= 360;
                    else if (x < -180 && x < 2 * minGunRotation)
                        x += 360;
                    gunRotation = std::clamp(x, 2 * minGunRotation, 2 * maxGunRotation);
                    self.SetRotation(YawOnly(anchor->rotation()));
                    hasEnemy = true;
                    if (!gun->isGrenade && (gun->magBullets > 0 || gun->isMelee) && gun->shootDelay < 0.001f) {
                        if (h > kAimInRange && !aiming && !aimingAnimating) StartTask(ToggleAim(0.27f));
                        gun->ShootAmmo(true);
                    }
                }
            }
        }
        self.SetRotation(rotation);
    }
    if (anchor) {
        anchor->SetLocalPosition(anchorPosition);
        anchor->SetLocalRotation(anchorRotation);
    }

    // 8. A new wander leg, most often turning the other way.
    if (moveDistanceNoRotate > 12.5f || totalMoveDistance > 75) {
        moveDistanceNoRotate = engine::Random::Range(-2.0f, 7.0f);
        totalMoveDistance = engine::Random::Range(-12.0f, 0.0f);
        if (engine::Random::Range(0, 7) != 1) turnRight = !turnRight;
    }

    // 9-11. Turning: a little jitter now and then, a steady turn at obstacles.
    float d = botMoving ? 10.0f : 61.0f;
    auto turn = [&](float degrees) { self.Rotate(Vector3::up(), degrees, true); };
    if (engine::Random::Range(0.0f, 1.0f) < 0.1f) {
        if (turnRight) {
            const float r = (d / -3) * 3.31f;
            if (tank)
                bot_tank::Turn(*tank, r * dt * m);
            else
                turn(m * dt * r);
        } else if (tank) {
            bot_tank::Turn(*tank, (d / 3.92f) * 3.51f * dt * m);
        } else {
            d -= 1;
            turn(m * dt * (d / 3.92f) * 3.51f);
        }
    }
    if ((!hasEnemy || isVehicle) && (!botMoving || farBlocked)) {
        if (turnRight) {
            if (tank) {
                if (!bot_tank::HasRotateTarget(*tank)) bot_tank::Turn(*tank, d * 5.2f * dt);
            } else {
                turn(d * 3.31f * dt);
            }
        } else if (tank) {
            if (!bot_tank::HasRotateTarget(*tank)) bot_tank::Turn(*tank, d * -5.1f * dt);
        } else {
            turn(d * -3.51f * dt);
        }
    }

    // 12. Walking.
    if (botMoving) {
        if (isGrounded || isLocalBot || isVehicle) {
            if (hasEnemy && target) {
                self.LookAt(target->transform().position());
                self.SetRotation(Quaternion::Euler(0, self.eulerAngles().y, 0.02f));
            }
            if (!stopMovements) {
                if (!tank)
                    self.Translate({0, 0, dt * m * (hasEnemy ? 1.75f : 2.5f)});
                else if (!bot_tank::HasRotateTarget(*tank))
                    bot_tank::Move(*tank, -0.35f, dt);  // the tank's forward is its rear
            }
        }
        totalMoveDistance += 7 * dt;
        moveDistanceNoRotate += 2.5f * dt;
        movingForward = moving = true;
    } else {
        movingForward = moving = false;
        if (rb) rb->SetVelocity(Vector3::zero());
    }

    // 13-15.
    deltabm = botMoving;
    if (randomBotRotation > 0) {
        randomBotRotation = 0;
        StartTask(DelayedSetRandom());
    }
    if (animator) {
        animator->SetBool("MovingForward", movingForward);
        if (movingForward) animator->SetFloat("ForwardSpeed", 2);
    }
}

engine::Task SoldierAnimator::DelayedSetRandom() {
    for (int i = 0; i < 20; ++i) co_await engine::NextFrame();
    engine::Random::InitState(static_cast<std::uint32_t>(playerId + static_cast<int>(engine::Time::time() * 10)));
    const Vector3 e = transform().eulerAngles();
    transform().SetRotation(Quaternion::Euler(e.x, engine::Random::Range(-90.0f, 90.0f), e.z));
}

}  // namespace kestrune
