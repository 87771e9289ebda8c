#pragma once

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/classic/SoldierController.h"

namespace engine {
class AudioSource;
class Camera;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

struct CarSetUp {
    float speed = 1;        // units per second at full input
    float turnSpeed = 180;  // degrees per second at full input
    float headRot = 2;      // look factor
    engine::Ref<engine::GameObject> camRot;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> playerSlot;
    engine::Ref<engine::GameObject> getOutPoint;
    engine::KeyCode getOutKey = engine::KeyCode::F;
};

// The jeep of the classic soldier. Its forward axis points to its rear, so driving ahead is a
// negative drive value. Its trigger volume tells a classic soldier that he can get in.
class CarController final : public engine::Component, public ClassicMount {
public:
    CarSetUp carSetUp;
    float health = 100;
    engine::Ref<engine::Rigidbody> rb;
    float vertical = 0;
    float Horizontal = 0;
    engine::Quaternion HeadRot = engine::Quaternion::identity();
    engine::Quaternion turretRot = engine::Quaternion::identity();
    bool hideCursor = true;
    bool interactingWith = false;
    bool canGetOut = false;
    // The engine's loop, playing while someone drives.
    engine::Ref<engine::AudioSource> engineSource;
    // What is left where the jeep blew up (sound and fire only, it hurts nobody).
    engine::Template blowUpEffect;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void SortPlayer(engine::GameObject& player) override;
    void Move();
    void Turn();
    void LookAround();
    void GetOutOfJeep();
    void HideCursor();
    void TakeDamage(float ammount);
    void BlowUp();
    engine::Task CoolDownGetInButton();
};

// The classic soldier behind `other`, when it is tagged "Player" and carries one; else null.
SoldierController* ClassicSoldierOf(engine::Collider& other);
// The mounts' trigger volumes: a classic soldier entering may use `mount`, leaving may not.
void OfferMount(engine::Collider& other, engine::GameObject& mount);
void WithdrawMount(engine::Collider& other, engine::GameObject& mount);
// A soldier still inside whom no mount is offered (he left an overlapping volume) is offered this one.
void KeepOffering(engine::Collider& other, engine::GameObject& mount);

// A complete jeep from the model kit (body, colliders, volume, camera, engine sound) placed at
// `position` turned by `yaw`, under `parent` (or at the root).
CarController* BuildJeep(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw);

}  // namespace kestrune
