#pragma once

#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/task/Task.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace kestrune {

// What the vehicles, the mounts and the classic soldier share.

// What a vehicle's detection volume shares, whatever the vehicle: each frame it sweeps its own box
// and gives OnTriggerEnter for every collider inside and OnTriggerExit for each one inside last
// frame and not now, so a soldier standing still keeps his offer.
class DetectionVolume : public engine::Component {
public:
    engine::Vector3 colSize;  // half the box
    std::vector<engine::Ref<engine::Collider>> colls;

    void Start() override;
    void Update() override;

protected:
    // The colliders the volume reacts to; the others are left out of its query before the exact test.
    virtual bool Wants(const engine::Collider&) const { return true; }

private:
    std::vector<engine::Collider*> found;  // this frame's, kept to reuse its storage
};

// Sets `flag` once `seconds` of game time have passed: the get-out key's wait after boarding, which
// every vehicle and mount keeps. The task belongs to the component that owns `flag`.
engine::Task SetAfterGameSeconds(float seconds, bool& flag);

// While `hideCursor`, the cursor stays locked and hidden until Escape is released; after that it is
// free and shown until the left mouse button is released over the window.
void HideCursorUntilEscape(bool& hideCursor);

// A camera rig: the camera and the node that pitches it (the classic soldier's, the parachute's).
struct CameraSetUp {
    engine::Ref<engine::GameObject> camera;
    engine::Ref<engine::GameObject> cameraSpinnerX;  // pitches the view
    // Aiming lerps the camera from oldPosition toward newPosition by a tiny step, so it stays next
    // to oldPosition; releasing puts it next to newPosition. oldPosition is the aimed view.
    engine::Vector3 oldPosition;
    engine::Vector3 newPosition;
};

}  // namespace kestrune
