/*
 * Forwards the bot step's questions and orders to TankController and SoldierAnimator through free
 * functions, and keeps no state of its own.
 */
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "src/soldier/BotTank.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/TankController.h"

// The bot step's questions, answered by the tank itself.
namespace kestrune::bot_tank {

engine::GameObject* Object(TankController& tank) { return &tank.gameObject(); }
// The search goes up through the parents, so a part of the tank leads to its controller; an object
// outside a tank gives null.
TankController* TankOf(const engine::GameObject& part) { return part.GetComponentInParent<TankController>(); }
bool Occupied(const TankController& tank) { return tank.interactingWith; }
SoldierAnimator* RequestedBot(const TankController& tank) { return tank.requestedBot.get(); }
void SetRequestedBot(TankController& tank, SoldierAnimator* bot) { tank.requestedBot = bot; }
engine::GameObject* TankBoxTracer(const TankController& tank) { return tank.tankBoxTracer.get(); }
// The rider is asked for only while the tank is occupied; otherwise the answer is null.
SoldierAnimator* Rider(const TankController& tank) { return tank.interactingWith ? tank.Rider() : nullptr; }
bool HasRotateTarget(const TankController& tank) { return static_cast<bool>(tank.rotateTarget); }
void SetRotateTarget(TankController& tank, SoldierAnimator* victim, float delay) {
    // A null victim clears the target, after which HasRotateTarget is false; the delay is stored
    // either way.
    tank.rotateTarget = victim ? &victim->gameObject() : nullptr;
    tank.rotateTargetDelay = delay;
}
// Turning always uses the fixed physics step, while Move below takes its time span from the
// caller's frame time.
void Turn(TankController& tank, float amount) { tank.Turn(amount, engine::Time::fixedDeltaTime()); }
void Move(TankController& tank, float amount, float frameTime) {
    tank.Move(amount, TankController::FrameSpan(frameTime));
}
void RideVehicle(SoldierAnimator& soldier) { soldier.RideVehicle(); }

}  // namespace kestrune::bot_tank
