#include "src/classic/MountCommon.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "src/classic/CarController.h"
#include "src/classic/SoldierController.h"

namespace kestrune {

SoldierController* ClassicSoldierOf(engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return nullptr;
    // A collider tagged "Player" that belongs to no classic soldier (a match soldier, a prop) is
    // none of the mounts' business.
    return other.gameObject().GetComponentInParent<SoldierController>();
}

void OfferMount(engine::Collider& other, engine::GameObject& mount) {
    if (SoldierController* s = ClassicSoldierOf(other)) {
        s->canInteract = true;
        s->interactingObject = &mount;
    }
}

void KeepOffering(engine::Collider& other, engine::GameObject& mount) {
    SoldierController* s = ClassicSoldierOf(other);
    if (s && !s->interactingObject) OfferMount(other, mount);
}

void WithdrawMount(engine::Collider& other, engine::GameObject& mount) {
    SoldierController* s = ClassicSoldierOf(other);
    // Leaving one volume while standing in another one's (a jeep parked by a turret) keeps the
    // other's offer: only the mount that made the offer takes it back.
    if (s && (!s->interactingObject || s->interactingObject.get() == &mount)) {
        s->canInteract = false;
        s->interactingObject = nullptr;
    }
}

void SeatRider(engine::GameObject& rider, engine::GameObject* slot) {
    if (slot) {
        rider.transform().SetParent(&slot->transform());
        rider.transform().SetPosition(slot->transform().position());
    }
    rider.SetActive(false);
}

}  // namespace kestrune
