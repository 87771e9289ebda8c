#pragma once

namespace engine {
class GameObject;
}  // namespace engine

namespace kestrune {

class SoldierAnimator;
class TankController;

// What the bot step asks of a tank, named after the tank's own fields and operations. The bot logic
// is written against these calls only; the tank answers them in the vehicles code. Until tanks
// exist no map lists one and no soldier is ever beside one, so none of these is reached.
namespace bot_tank {

engine::GameObject* Object(TankController& tank);
// The tank a collider's object belongs to, or none.
TankController* TankOf(const engine::GameObject& part);
// interactingWith: someone rides it.
bool Occupied(const TankController& tank);
SoldierAnimator* RequestedBot(const TankController& tank);
void SetRequestedBot(TankController& tank, SoldierAnimator* bot);
// The box in front of the tank that stands in for the bot's own far box while it drives.
engine::GameObject* TankBoxTracer(const TankController& tank);
// The rider of tankSetUp.
SoldierAnimator* Rider(const TankController& tank);
bool HasRotateTarget(const TankController& tank);
// Hands the turret a victim: rotateTarget and rotateTargetDelay.
void SetRotateTarget(TankController& tank, SoldierAnimator* victim, float delay);
// The bot's turn amounts are already scaled by its frame time.
void Turn(TankController& tank, float amount);
// A drive input held for one frame of frameTime seconds.
void Move(TankController& tank, float amount, float frameTime);
// The soldier beside a free tank climbs in (RideVehicle).
void RideVehicle(SoldierAnimator& soldier);

}  // namespace bot_tank
}  // namespace kestrune
