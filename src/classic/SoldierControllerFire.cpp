// The classic soldier's shot: ray, area damage, projectile and the magazine count.

#include <algorithm>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/classic/SoldierController.h"
#include "src/classic/SoldierEnemy.h"
#include "src/classic/TurretController.h"
#include "src/classic/WeaponController.h"

namespace kestrune {

bool TurretTakesHit(engine::GameObject& hitObject, float weaponDamage) {
    TurretController* turret = hitObject.GetComponentInParent<TurretController>();
    if (!turret) return false;
    // A turret already at 0 or below blows up first, then takes the hit in any case.
    turret->TakeDamage(weaponDamage);
    return true;
}

void SoldierController::Fire() {
    WeaponController* w = heldWeapon();
    if (!w) return;
    const Weapon data = w->weapon ? *w->weapon : Weapon{};
    engine::World& world = gameObject().world();

    engine::GameObject* end = w->weaponEnd.get();
    if (engine::GameObject* flash = w->weaponFlash.get(); flash && end) {
        flash->transform().SetParent(&end->transform(), false);
        flash->transform().SetPosition(end->transform().position());
        flash->transform().SetRotation(end->transform().rotation());
        if (auto* flashAnim = flash->GetComponentInChildren<engine::Animator>()) flashAnim->SetTrigger("Fire");
    }
    if (anim) anim->SetTrigger("Fire");
    if (audioSource && w->weaponSound) audioSource->PlayOneShot(w->weaponSound);
    shotCount += 1;

    engine::RaycastHit hit;
    bool hitSomething = false;
    if (engine::GameObject* camera = cameraSetUp.camera.get()) {
        engine::Physics::SyncTransforms();
        const engine::Transform& eye = camera->transform();
        hitSomething = engine::Physics::Raycast(eye.position(), eye.forward(), hit);
    }
    if (hitSomething && hit.collider) {
        engine::GameObject& struck = hit.collider->gameObject();
        if (auto* enemy = struck.GetComponentInParent<SoldierEnemy>()) enemy->DamageHealth(data.weaponDamage);
        TurretTakesHit(struck, data.weaponDamage);
        if (w->areaDamage) DamageArea(hit.point, w->areaRadius);
        if (w->hitEffect) world.Instantiate(w->hitEffect, hit.point, engine::Quaternion::identity());
    }

    if (w->Projecticle && end) {
        const engine::Vector3 from = end->transform().position();
        // Without a hit there is no point to aim at: the projectile leaves along the muzzle.
        engine::Vector3 direction = hitSomething ? (hit.point - from).normalized() : end->transform().forward();
        if (direction.sqrMagnitude() < 1e-8f) direction = end->transform().forward();
        engine::GameObject* shot = world.Instantiate(w->Projecticle, from, end->transform().rotation());
        auto* body = shot->GetComponent<engine::Rigidbody>();
        if (!body) body = shot->AddComponent<engine::Rigidbody>();
        body->AddForce(direction * w->projectileSpeed);
    }

    if (shotCount >= data.magazine) {
        if (anim) anim->SetTrigger("Reload");
        canShoot = false;
        shotCount = 0;
        StartTask(WaitForReload());
    }
}

void SoldierController::DamageArea(engine::Vector3 originPoint, float radius) {
    const WeaponController* w = heldWeapon();
    const float damage = w && w->weapon ? w->weapon->weaponDamage : Weapon{}.weaponDamage;
    // Each enemy is hurt once, by its nearest part; trigger volumes (an enemy's watch zone) are
    // not the enemy, so they neither reach nor count.
    struct Victim {
        SoldierEnemy* enemy;
        float distance;
    };
    std::vector<Victim> victims;
    for (engine::Collider* c : engine::Physics::OverlapSphere(originPoint, radius, engine::Physics::AllLayers,
                                                              engine::QueryTriggerInteraction::Ignore)) {
        auto* enemy = c->gameObject().GetComponentInParent<SoldierEnemy>();
        if (!enemy) continue;
        const float d = engine::Vector3::Distance(originPoint, c->transform().position());
        auto it = std::find_if(victims.begin(), victims.end(), [enemy](const Victim& v) { return v.enemy == enemy; });
        if (it == victims.end())
            victims.push_back({enemy, d});
        else
            it->distance = std::min(it->distance, d);
    }
    for (const Victim& v : victims) {
        // A part right at the point takes the full damage, as one at distance 1 does: never a
        // division by zero.
        const float distance = v.distance > 0 ? v.distance : 1.0f;
        v.enemy->DamageHealth(damage / distance);
    }
}

}  // namespace kestrune
