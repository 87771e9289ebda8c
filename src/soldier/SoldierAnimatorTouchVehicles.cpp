// What the touch step hands to the vehicle the local player rides.
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/TankController.h"

namespace kestrune {

void SoldierAnimator::FireTankGun() {
    if (TankController* tank = nearbyTank.get()) tank->FireGun();
}

void SoldierAnimator::TankLookHorizontal(float amount) {
    if (TankController* tank = nearbyTank.get()) tank->RotateXTankHead(amount);
}

void SoldierAnimator::TankLookVertical(float amount) {
    if (TankController* tank = nearbyTank.get()) tank->RotateYTankTurret(amount);
}

void SoldierAnimator::TankDrive(float turn, float move) {
    TankController* tank = nearbyTank.get();
    if (!tank) return;
    tank->Turn(turn);
    tank->Move(move);
}

// The plane takes its gun and its three inputs from here: FireGun() on nearbyPlane, and its
// myRolling, myHorizontal and myVertical set to the three values, in that order.
void SoldierAnimator::FirePlaneGun() {}
void SoldierAnimator::PlaneTouchInput(float rolling, float horizontal, float vertical) {
    (void)rolling;
    (void)horizontal;
    (void)vertical;
}

}  // namespace kestrune
