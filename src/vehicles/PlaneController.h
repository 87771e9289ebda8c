#pragma once

#include <memory>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/vehicles/VehicleCommon.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Camera;
class Collider;
class GameObject;
class Rigidbody;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

class SoldierAnimator;

struct PlaneSetUp {
    float currentSpeed = 20;
    float maxSpeed = 90;
    float minSpeed = 20;
    float turnSpeed = 180;
    float lookSpeed = 2;
    float breakSpeed = 0;
    float accelerationSpeed = 6;
    float bulletDamage = 0;
    engine::Ref<engine::GameObject> cam;  // child 0 carries the plane's camera
    engine::Template bullet;
    engine::Ref<engine::GameObject> player;  // the last rider stays recorded after he leaves
    engine::Ref<engine::GameObject> playerSlot;
    std::vector<engine::Ref<engine::GameObject>> firePoints;
    engine::Ref<engine::GameObject> planeNose;
    engine::Ref<engine::GameObject> getOutPoint;
    engine::Template particleSystem;
    engine::Template parachute;
};

// An arcade fighter: it always flies ahead at its current speed, which only grows in flight. Only
// the local rider's device flies it; a remote rider's plane is placed by replication.
class PlaneController final : public engine::Component {
public:
    PlaneSetUp planeSetUp;
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::AudioSource> planeFlying;
    engine::Ref<engine::AudioSource> fireSource;
    std::shared_ptr<const engine::AudioClip> fireSound;
    float min = 5, max = -5, newMin = 0.8f, newMax = 1.3f;
    float vertical = 0, horizontal = 0;
    float groundCheckHeight = 3;
    float preGroundCheckHeight = 0;
    float audioPitch = 0;
    bool accelerating = false;
    bool startedEngine = false;
    bool canLand = false;
    bool bulletExplosion = true;
    engine::KeyCode GetOutKey = engine::KeyCode::F;
    bool hideCursor = true;
    bool interactingWith = false;
    bool hasFlown = false;
    bool canGetOut = false;
    float shootDelay = 0.1f;
    float health = 400, maxHealth = 400;
    bool startTimer = false;
    engine::TaskHandle blowUpCoroutine;
    int planeId = 0;
    float myHorizontal = 0, myVertical = 0, myRolling = 0;
    engine::Vector3 originalPosition;
    engine::Quaternion originalRotation = engine::Quaternion::identity();
    // The blow-up effect. The guns' own impact is a small puff: a blast of the wreck's size for every
    // round would level the map, so the wreck has an effect of its own.
    engine::Template blowUpEffect;
    int timesDestroyed = 0;  // blow-ups with a rider, for the run's summary

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void Move();
    void Move(float myHorizontal, float myVertical, float myRolling);
    void FireGun();
    void Sound();
    bool GroundCheck(float height);
    engine::Task DelayedBlowUp(float seconds);
    void BlowUp();
    void SortPlayer(engine::GameObject& player);
    void GetOutOfPlane();
    engine::Task CoolDownGetInButton();
    void Tricks();
    void Crash();
    engine::Task CrashTime();
    engine::Task DestroyPlane();
    void HideCursor();
    void TakeDamage(float ammount);

    SoldierAnimator* Rider() const;
    engine::Camera* Camera() const;
};

// The detection volume of a plane: re-offers the plane every frame to every free soldier inside.
class PlaneDetectio final : public DetectionVolume {
public:
    engine::Ref<PlaneController> target;

    void OnTriggerEnter(engine::Collider& c) override;
    void OnTriggerExit(engine::Collider& c) override;

protected:
    bool Wants(const engine::Collider& c) const override;  // soldiers only
};

// The guns' round: a fast Bullets whose impact is a small Explosion of kPlaneBulletDamage.
inline constexpr float kPlaneBulletDamage = 15;
engine::Template MakePlaneBulletTemplate();
// A complete plane from the model kit, with body, colliders, detection volume, animation, sounds
// and guns, parked at `position` turned by `yaw`.
PlaneController* BuildPlane(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                            int planeId);

}  // namespace kestrune
