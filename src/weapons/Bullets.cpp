/*
 * Ends a projectile's flight by impact or by a six-second timer that Start begins. An impact can
 * spawn an effect, which is handed the shooter's owner and sender so that its Explosion can credit
 * the damage. A failure there is logged and leaves the projectile to the timer.
 */
#include "src/weapons/Bullets.h"

#include <exception>
#include <stdexcept>

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Explosion.h"

namespace kestrune {

void Bullets::Start() {
    StartTask(AutoDestroy(6));
    toIgnore.clear();
    for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>(true)) toIgnore.emplace_back(c);
}

engine::Task Bullets::AutoDestroy(float time) {
    co_await engine::Seconds(time);
    engine::Destroy(&gameObject());
}

void Bullets::OnCollisionEnter(const engine::Collision& collision) {
    try {
        for (const auto& own : toIgnore) {
            if (own.get() == collision.collider) continue;
            if (instantiateParticles && particles) {
                const engine::Template& effect = useExplosion ? particles : particles2;
                // A collision reported without contact points falls back on the projectile's own
                // position.
                const engine::Vector3 at =
                    collision.contactCount() > 0 ? collision.GetContact(0).point : transform().position();
                // Spawned unturned: the stored rotation of the effect is no valid rotation.
                engine::GameObject* spawned = engine::Instantiate(effect, at, engine::Quaternion::identity());
                Explosion* e = spawned ? spawned->GetComponent<Explosion>() : nullptr;
                if (!e) throw std::runtime_error("the impact effect carries no Explosion");
                // Both must be set before the Explosion's Start runs, because that is where it
                // deals its damage and reads them.
                e->owner = owner;
                e->sender = sender;
            }
            engine::Destroy(&gameObject());
            return;
        }
    } catch (const std::exception& e) {
        // The projectile is left to its timer; the effect may already be out.
        engine::Log::Write(e.what());
    }
}

}  // namespace kestrune
