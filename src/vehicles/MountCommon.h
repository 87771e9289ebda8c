#pragma once

namespace engine {
class GameObject;
class Collider;
}  // namespace engine

namespace kestrune {

// What the jeep and the turret share while someone rides them.

// While `hideCursor`, the cursor stays locked and hidden until Escape is released; after that it is
// free and shown until the left mouse button is released over the window.
void MountHideCursor(bool& hideCursor);

// Makes `rider` a child of `slot` at the slot's position and switches it off.
void SeatRider(engine::GameObject& rider, engine::GameObject* slot);

}  // namespace kestrune
