#pragma once

namespace engine {
class GameObject;
class Collider;
}  // namespace engine

namespace kestrune {

// What the jeep and the turret share while someone rides them.

// Makes `rider` a child of `slot` at the slot's position and switches it off.
void SeatRider(engine::GameObject& rider, engine::GameObject* slot);

}  // namespace kestrune
