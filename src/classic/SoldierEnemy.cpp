/*
 * Runs a stationary enemy that turns to the soldier, shoots him on a timer and reacts to damage.
 * Start picks the weapon and finds the player; the trigger callbacks then raise or lower the
 * weapon and drive ShootPlayer, which deals the damage and leaves flash, sound and animation to
 * Fire. Health at or below 0 ends the shooting.
 */
#include "src/classic/SoldierEnemy.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Image.h"
#include "src/classic/SoldierController.h"
#include "src/classic/WeaponController.h"

namespace kestrune {

float EnemyShotDamage(float weaponDamage, float difficultyMultiplier) {
    const float exact = weaponDamage * difficultyMultiplier;
    // Halves to the even neighbour, whatever rounding mode the process is in.
    const float down = std::floor(exact);
    // The fraction decides: 2.5 gives down 2 and rest 0.5, and since 2 is even it stays 2; 3.5 has
    // the odd 3 below it and becomes 4.
    const float rest = exact - down;
    if (rest > 0.5f) return down + 1;
    if (rest < 0.5f) return down;
    return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

void SoldierEnemy::Start() {
    for (const auto& w : weapons) {
        if (!w) continue;
        const bool mine = w->weaponId == weaponId;
        w->gameObject().SetActive(mine);
        if (mine) currentWeapon = w;
    }
    // Taken once, before any hit, as the full length of the health bar.
    maxHealth = health;
    if (engine::GameObject* player = engine::GameObject::FindWithTag("Player"))
        playerScript = player->GetComponent<SoldierController>();
    rigidbodys.clear();
    for (engine::Rigidbody* body : GetComponentsInChildren<engine::Rigidbody>(true)) {
        body->mass = 0;
        rigidbodys.emplace_back(body);
    }
    anim = GetComponent<engine::Animator>();
}

void SoldierEnemy::FixedUpdate() { leftThisStep = false; }

void SoldierEnemy::OnTriggerStay(engine::Collider& other) {
    SoldierController* player = playerScript.get();
    if (!other.gameObject().CompareTag("Player") || health <= 0 || !player || player->soldierSetUp.health <= 0) return;
    if (anim && !leftThisStep) anim->SetBool(weaponId, true);
    transform().LookAt(player->transform().position());
    time += engine::Time::deltaTime();
    WeaponController* w = currentWeapon.get();
    // With a fireRate of 0.1 and steps of 0.03, the fourth step reaches 0.12 and shoots. The extra
    // 0.02 is dropped, and the time gathered is kept when the soldier leaves.
    if (w && w->weapon && time > w->weapon->fireRate) {
        ShootPlayer();
        time = 0;
    }
}

// Reacts to any collider that leaves, not just the soldier's; if he is still inside, a stay in a
// later step raises the weapon again.
void SoldierEnemy::OnTriggerExit(engine::Collider&) {
    leftThisStep = true;
    if (anim) anim->SetBool(weaponId, false);
}

void SoldierEnemy::ShootPlayer() {
    WeaponController* w = currentWeapon.get();
    if (anim) anim->SetTrigger("Fire");
    // The damage is applied directly, without a ray, so objects in between don't stop it.
    if (SoldierController* player = playerScript.get(); player && w && w->weapon)
        player->DamageHealth(EnemyShotDamage(w->weapon->weaponDamage, difficultyMultiplier));
    Fire();
}

void SoldierEnemy::Fire() {
    WeaponController* w = currentWeapon.get();
    if (!w) return;
    engine::GameObject* flash = w->weaponFlash.get();
    if (engine::GameObject* end = w->weaponEnd.get(); flash && end) {
        flash->transform().SetParent(&end->transform(), false);
        flash->transform().SetPosition(end->transform().position());
        flash->transform().SetRotation(end->transform().rotation());
        if (auto* flashAnim = flash->GetComponentInChildren<engine::Animator>()) flashAnim->SetTrigger("Fire");
    }
    if (anim) anim->SetTrigger("Fire");
    if (audioSource && w->weaponSound) audioSource->PlayOneShot(w->weaponSound);
}

void SoldierEnemy::DamageHealth(float ammount) {
    health -= ammount;
    if (anim) anim->SetTrigger("TakeHit");
    // The bar shows a fraction: 75 left of 100 gives 0.75. The check avoids dividing by zero when
    // the starting health was 0.
    if (healthBar && maxHealth != 0) healthBar->fillAmount = health / maxHealth;
    if (health > 0) return;
    if (anim) anim->SetTrigger("Death");
    if (ragdollDeath) {
        for (const auto& body : rigidbodys)
            if (body) {
                body->mass = 10;
                // Held by the animation while alive; now it falls.
                body->isKinematic = false;
            }
        // The animator is switched off so that it no longer drives the pose the bodies now fall
        // from.
        if (anim) anim->SetEnabled(false);
        SetEnabled(false);
    }
}

}  // namespace kestrune
