/*
 * Hands a mounted gun to one soldier at a time and takes it back when he walks off. Update looks
 * for soldiers in reach while the place is free, then checks whether the current user has gone too
 * far, then matches the model to the outcome. toolsUser carries that state from frame to frame,
 * and the builder places the model, its collider and the component.
 */
#include "src/vehicles/StationaryGun.h"

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/arena/MatchContext.h"
#include "src/models/MountModels.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Gun.h"

namespace kestrune {

namespace {

bool OnlineMatch(const SoldierAnimator& s) { return s.masterController && !s.masterController->isSinglePlayer; }

int HeldWeaponId(const SoldierAnimator& s) { return s.instantiatedGun ? s.instantiatedGun->gunId : -1; }

// Gives null for an id outside the list, such as -1, and for an empty entry, so callers simply
// keep the weapon in hand.
const engine::Template* TemplateAt(const SoldierAnimator& s, int id) {
    if (id < 0 || id >= static_cast<int>(s.weapons.size())) return nullptr;
    const engine::Template& t = s.weapons[static_cast<std::size_t>(id)];
    return t ? &t : nullptr;
}

}  // namespace

void StationaryGun::Update() {
    const engine::Vector3 at = transform().position();
    // Only soldiers can take it: the others are left out before the exact shape test.
    static const engine::ColliderFilter soldiers = [](const engine::Collider& c) {
        return c.gameObject().GetComponent<SoldierAnimator>() != nullptr;
    };
    engine::Physics::OverlapSphere(at, kStationaryGunTakeReach, engine::Physics::AllLayers,
                                   engine::QueryTriggerInteraction::UseGlobal, soldiers, nearby);
    for (engine::Collider* c : nearby) {
        // The first soldier accepted keeps the gun, and later ones in the list wait until it is
        // released.
        if (toolsUser) break;
        SoldierAnimator* s = c->gameObject().GetComponent<SoldierAnimator>();
        // Offline the bots leave it alone; online a remote soldier may stand at it too.
        if (!s || !(s->isPlayer || OnlineMatch(*s))) continue;
        toolsUser = s;
        if (s->isPlayer && s->instantiatedGun && HeldWeaponId(*s) != kStationaryGunWeaponId) {
            engine::Log::Write("set gun");
            if (const engine::Template* mounted = TemplateAt(*s, kStationaryGunWeaponId)) s->SetGun(*mounted, false);
        }
    }
    if (SoldierAnimator* user = toolsUser.get();
        user && engine::Vector3::Distance(user->transform().position(), at) > kStationaryGunReleaseReach) {
        // A user who has changed weapons meanwhile keeps his choice; the primary replaces weapon
        // 16 only.
        if (user->isPlayer && HeldWeaponId(*user) == kStationaryGunWeaponId)
            if (const engine::Template* primary = TemplateAt(*user, user->gunPrefab)) user->SetGun(*primary, false);
        toolsUser = nullptr;
    }
    if (transform().childCount() > 0) {
        engine::GameObject& model = transform().GetChild(0)->gameObject();
        // Equal values mean the model is in the wrong state, for instance shown while somebody
        // uses the gun, so SetActive runs on a change only.
        if (model.activeSelf() == static_cast<bool>(toolsUser)) model.SetActive(!toolsUser);
    }
}

StationaryGun* BuildStationaryGun(engine::World& world, engine::Transform* parent, engine::Vector3 position,
                                  float yaw) {
    engine::World::BuildScope scope(world);
    engine::GameObject* root = BuildStationaryGunModel(world, parent);
    root->transform().SetPosition(position);
    root->transform().SetEulerAngles({0, yaw, 0});
    // Sandbags and tripod stop soldiers and shots; the gun itself is too thin to matter.
    auto* bags = root->AddComponent<engine::BoxCollider>();
    // With the centre below, the box spans y 0 to 0.8 and z 0.6 to 1.1, resting on the root's
    // origin.
    bags->SetSize({1.7f, 0.8f, 0.5f});
    bags->SetCenter({0, 0.4f, 0.85f});
    return root->AddComponent<StationaryGun>();
}

}  // namespace kestrune
