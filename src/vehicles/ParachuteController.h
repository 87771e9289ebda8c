#pragma once

#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/vehicles/VehicleCommon.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// A rider the parachute holds still while he hangs under the canopy (the classic soldier).
class HeldRider {
public:
    virtual void SetHeld(bool held) = 0;

protected:
    ~HeldRider() = default;
};

struct ParachuteSetUp {
    float windResistance = 5;  // the body's drag while it comes down
    float speed = 0;           // forward speed of ControlParachute
    float turnSpeed = 20;      // degrees per unit of mouse movement
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> playerSlot;
    engine::Ref<engine::GameObject> ParachutePlayerModel;  // the soldier shown hanging under the canopy
};

// A parachute that carries a classic soldier down: he is switched off and a hanging model shown
// while it sinks under a high drag and turns with the mouse; touching "Ground" with its trigger
// volume sets him down upright, and the parachute goes 0.2 s later. Its camera rig is the same
// record as the soldier's (only camera and cameraSpinnerX are used).
class ParachuteController final : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rBody;
    engine::Ref<engine::Animator> anim;
    CameraSetUp cameraSetUp;
    ParachuteSetUp parachuteSetUp;
    engine::Quaternion rotationX = engine::Quaternion::identity();
    engine::Quaternion rotationZ = engine::Quaternion::identity();
    float vertical = 0;
    float horizontal = 0;
    bool grounded = false;
    bool landed = false;  // the first touch of "Ground" lands it; later ones find nobody to set down
    // The soldier's colliders this parachute switched off, to be switched on again at the landing.
    std::vector<engine::Ref<engine::Collider>> disabledColliders;

    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void OpenParachute();
    void LookAround();
    void SortPlayer(engine::GameObject& player);
    void CollidersEnabled(bool value);
    void ControlParachute();
    engine::Task DestroyParachute();
};

// The name the plane's rider and the scenes spawn a parachute by.
inline constexpr const char* kParachuteTemplate = "parachute";
// A parachute from the model kit: body, canopy collider, landing volume under the feet, camera
// rig, hanging soldier and its steering animation. Spawned empty; SortPlayer hangs a soldier in it.
engine::Template MakeParachuteTemplate();
// Registers the template under kParachuteTemplate unless the world has one already.
void RegisterParachuteTemplate(engine::World& world);
// A parachute spawned at `position` facing `yaw`, carrying `player` when one is given.
ParachuteController* DropParachute(engine::World& world, engine::Vector3 position, float yaw,
                                   engine::GameObject* player);

}  // namespace kestrune
