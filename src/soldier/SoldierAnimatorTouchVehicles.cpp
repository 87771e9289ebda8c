// What the touch step hands to the vehicle the local player rides. Standing beside one (its offer
// set) is not riding it: a parked vehicle takes no input.
#include "engine/scene/Time.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

namespace {
TankController* RiddenTank(const SoldierAnimator& s) {
    return s.isVehicle && !s.isPlane ? s.nearbyTank.get() : nullptr;
}
PlaneController* RiddenPlane(const SoldierAnimator& s) {
    return s.isVehicle && s.isPlane ? s.nearbyPlane.get() : nullptr;
}
}  // namespace

void SoldierAnimator::FireTankGun() {
    if (TankController* tank = RiddenTank(*this)) tank->FireGun();
}

void SoldierAnimator::TankLookHorizontal(float amount) {
    if (TankController* tank = RiddenTank(*this)) tank->RotateXTankHead(amount);
}

void SoldierAnimator::TankLookVertical(float amount) {
    if (TankController* tank = RiddenTank(*this)) tank->RotateYTankTurret(amount);
}

void SoldierAnimator::TankDrive(float turn, float move) {
    TankController* tank = RiddenTank(*this);
    if (!tank) return;
    const float span = TankController::FrameSpan(engine::Time::deltaTime());
    tank->Turn(turn, span);
    tank->Move(move, span);
}

void SoldierAnimator::FirePlaneGun() {
    if (PlaneController* plane = RiddenPlane(*this)) plane->FireGun();
}

void SoldierAnimator::PlaneTouchInput(float rolling, float horizontal, float vertical) {
    if (PlaneController* plane = RiddenPlane(*this)) plane->Move(horizontal, vertical, rolling);
}

}  // namespace kestrune
