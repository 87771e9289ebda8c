#include "src/soldier/BotTank.h"

// Tanks are not built yet: the answers of a tank that nobody can reach. The vehicles code replaces
// this file with one that forwards to TankController.
namespace kestrune::bot_tank {

engine::GameObject* Object(TankController&) { return nullptr; }
TankController* TankOf(const engine::GameObject&) { return nullptr; }
bool Occupied(const TankController&) { return true; }
SoldierAnimator* RequestedBot(const TankController&) { return nullptr; }
void SetRequestedBot(TankController&, SoldierAnimator*) {}
engine::GameObject* TankBoxTracer(const TankController&) { return nullptr; }
SoldierAnimator* Rider(const TankController&) { return nullptr; }
bool HasRotateTarget(const TankController&) { return false; }
void SetRotateTarget(TankController&, SoldierAnimator*, float) {}
void Turn(TankController&, float) {}
void Move(TankController&, float) {}
void RideVehicle(SoldierAnimator&) {}

}  // namespace kestrune::bot_tank
