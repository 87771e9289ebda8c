#include <exception>

#include "engine/animation/Animator.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

// Getting into and out of vehicles, for every soldier.
namespace kestrune {

namespace {

// A rider moves with its vehicle's slot: its own body must not fight the vehicle's, so it rides
// kinematic, its body collider a trigger (a disabled one would take the body out of the world).
void SetRiding(SoldierAnimator& s, bool riding) {
    if (engine::Rigidbody* body = s.rb.get()) {
        body->isKinematic = riding;
        if (!riding) body->SetVelocity({});
    }
    if (engine::Collider* c = s.ownCollider.get()) c->SetIsTrigger(riding);
}

}  // namespace

void SoldierAnimator::RideVehicle() {
    if (dying) return;
    if (isVehicle) {
        ExitVehicle(false);
        return;
    }
    if (TankController* tank = nearbyTank.get()) {
        if (!tank->interactingWith) {
            tank->SortPlayer(gameObject());
            // SortPlayer turns away what it cannot seat; only a seated soldier rides.
            if (tank->interactingWith && tank->tankSetUp.player.get() == &gameObject()) {
                isVehicle = true;
                SetRiding(*this, true);
                // The rider looks through the vehicle's camera and no aim input reaches him there:
                // a scope's overlay left on would black out the vehicle's view for the whole ride.
                LeaveAimAtOnce();
            }
        }
        nearbyPlane = nullptr;
        return;
    }
    if (PlaneController* plane = nearbyPlane.get(); plane && !plane->interactingWith) {
        plane->SortPlayer(gameObject());
        if (plane->interactingWith && plane->planeSetUp.player.get() == &gameObject()) {
            isVehicle = isPlane = true;
            SetRiding(*this, true);
            LeaveAimAtOnce();
        }
    }
    nearbyTank = nullptr;
}

void SoldierAnimator::ExitVehicle(bool canExit) {
    PlaneController* plane = nearbyPlane.get();
    // A plane has no landing: asking to get out blows it up, and the blow-up takes the rider out.
    if (plane && isVehicle && isPlane && !canExit) {
        plane->BlowUp();
        return;
    }
    if (animator) {
        animator->transform().SetLocalPosition({});
        animator->transform().SetLocalRotation(engine::Quaternion::identity());
    }
    // Only the vehicle this soldier sits in: a stale offer must not throw another rider out.
    TankController* tank = nearbyTank.get();
    if (tank && tank->interactingWith && tank->tankSetUp.player.get() == &gameObject()) {
        if (tank->tankSetUp.Cam) tank->tankSetUp.Cam->SetEnabled(false);
        tank->GetOutOfTank(false);
    } else if (plane && plane->interactingWith && plane->planeSetUp.player.get() == &gameObject()) {
        try {
            plane->GetOutOfPlane();
        } catch (const std::exception& e) {
            engine::Log::Write(e.what());
        }
    }
    if (isVehicle) SetRiding(*this, false);
    isVehicle = isPlane = false;
}

}  // namespace kestrune
