#include "src/weapons/Explosion.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "src/arena/MatchContext.h"
#include "src/models/Layers.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

// An offline kill by this blast: the score in the player table (2 for a ridden vehicle), the kill in
// the match summary, and for the local player the experience a shot's kill gives.
void Explosion::CreditKill(MatchContext& m, SoldierAnimator& credited, int score) {
    if (SoldierData* record = m.FindRecord(credited.playerId)) record->score += score;
    ++credited.counters.kills;
    if (credited.isPlayer && m.localData) m.localData->AddMatchExperience(MyPlayerPrefs::GetInt("difficulty") + 1);
}

// The local player learns whose blast it was; other soldiers need no explanation.
void Explosion::NoteBlastOn(SoldierAnimator& victim, const SoldierAnimator* credited, MatchContext* m) const {
    if (!victim.isPlayer) return;
    DamageSource source;
    source.kind = DamageSource::Kind::Blast;
    source.self = credited == &victim || (!credited && sender == victim.playerId);
    source.attackerId = credited ? credited->playerId : sender;
    source.attackerName = m ? m->PlayerName(source.attackerId) : std::string();
    source.from = transform().position();
    victim.NoteDamage(std::move(source));
}

void Explosion::Start() {
    if (auto* sound = GetComponent<engine::AudioSource>()) sound->Play();
    SoldierAnimator* credited = owner.get();
    MatchContext* m = credited && credited->masterController ? credited->masterController.get()
                                                             : FindMatchContext(gameObject().world());
    if (m && m->gameTimer < 0) return;  // the pre-match countdown harms nobody
    const bool offline = m && m->isSinglePlayer;
    const engine::Vector3 centre = transform().position();
    // A soldier has several hit zones and a body collider in reach: it is hurt once.
    std::vector<SoldierAnimator*> done;
    std::vector<engine::Component*> vehiclesDone;
    // Hit zones and trigger boxes never carry a soldier or a vehicle: leaving them out of the query
    // spares a dozen colliders per soldier.
    const int reach = ~((1 << kHitboxLayer) | engine::Physics::IgnoreRaycastLayer);
    for (engine::Collider* c : engine::Physics::OverlapSphere(centre, radius, reach)) {
        // A soldier is found by its body collider, the one that carries the soldier component.
        // A ridden vehicle takes the blast in its rider's stead, once for all its colliders.
        PlaneController* plane = c->gameObject().GetComponentInParent<PlaneController>();
        TankController* tank = plane ? nullptr : c->gameObject().GetComponentInParent<TankController>();
        if (plane || tank) {
            engine::Component* vehicle = plane ? static_cast<engine::Component*>(plane) : tank;
            SoldierAnimator* rider = plane ? (plane->interactingWith ? plane->Rider() : nullptr)
                                           : (tank->interactingWith ? tank->Rider() : nullptr);
            float& health = plane ? plane->health : tank->health;
            if (rider && std::find(vehiclesDone.begin(), vehiclesDone.end(), vehicle) == vehiclesDone.end()) {
                vehiclesDone.push_back(vehicle);
                NoteBlastOn(*rider, credited, m);
                const float before = health;
                health -= LossAt(damage, engine::Vector3::Distance(rider->transform().position(), centre));
                if (offline && before > 0 && health <= 0 && credited && rider->playerId % 2 != credited->playerId % 2)
                    CreditKill(*m, *credited, 2);
            }
            continue;
        }
        SoldierAnimator* victim = c->gameObject().GetComponent<SoldierAnimator>();
        if (!victim || victim->isVehicle || victim->dying || !(victim->isPlayer || offline)) continue;
        if (std::find(done.begin(), done.end(), victim) != done.end()) continue;
        done.push_back(victim);
        const float d = engine::Vector3::Distance(victim->transform().position(), centre);
        const float before = victim->health;
        NoteBlastOn(*victim, credited, m);
        victim->health -= LossAt(damage, d);
        // No team check on the damage itself: the thrower and team-mates are hurt too.
        if (offline && before > 0 && victim->health <= 0 && credited && victim->playerId % 2 != credited->playerId % 2)
            CreditKill(*m, *credited, 1);
        if (!offline && m && victim->health <= 0) {
            const std::string name = MyPlayerPrefs::GetString("playerName");
            if (credited && credited->isPlayer) {
                m->AnnounceKill(sender, name + " blew up self");
            } else {
                const SoldierData* record = m->FindRecord(sender);
                m->AnnounceKill(sender, (record ? record->playerName : std::string()) + " blew up " + name);
            }
        }
    }
}

void BlastGrowth::Update() {
    age += engine::Time::deltaTime();
    // Swells fast for a quarter of a second, then keeps its size while the fire cools.
    const float grow = 0.35f + 0.65f * std::min(1.0f, age / 0.25f);
    const float cool = std::min(1.0f, age / 0.8f);
    transform().SetLocalScale(engine::Vector3::one() * grow);
    for (engine::MeshRenderer* r : gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
        if (r->gameObject().name == "smoke") continue;
        engine::Color& c = r->material.color;
        c.g = std::max(0.2f, c.g - cool * 0.02f);
        c.b = std::max(0.1f, c.b - cool * 0.02f);
    }
}

void DestroyTime::Start() { StartTask(DestroyTimer(timer)); }

engine::Task DestroyTime::DestroyTimer(float time) {
    float elapsed = 0;
    while (elapsed < time) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    engine::Destroy(&gameObject());
}

void TimedDestruction::Start() { engine::Destroy(&gameObject(), delay); }

}  // namespace kestrune
