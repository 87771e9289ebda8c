#pragma once

#include <memory>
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

struct TankSetUp {
    float reloadTime = 2.5f;
    float speed = 3.5f;
    float turnSpeed = 75;
    float headRot = 2;
    float turretRot = 2;
    engine::Ref<engine::GameObject> tankHead;
    engine::Ref<engine::GameObject> tankTurret;  // child 0 is the muzzle
    engine::Template bullet;
    engine::Ref<engine::GameObject> player;  // the last rider stays recorded after he leaves
    engine::Ref<engine::GameObject> playerSlot;
    engine::Ref<engine::GameObject> getOutPoint;
    engine::Ref<engine::Camera> Cam;
    bool particleBullets = true;
};

struct AudioParams {
    float min = 1, max = -1, newMin = 0.8f, newMax = 1.3f;
};

// A drivable tank. Its forward axis points to its rear: driving ahead is a negative drive value.
class TankController final : public engine::Component {
public:
    TankSetUp tankSetUp;
    engine::Ref<engine::GameObject> tankBoxTracer;
    engine::Ref<engine::Rigidbody> rb;
    AudioParams audioParams;
    engine::Vector3 originalPosition;
    engine::Quaternion originalRotation = engine::Quaternion::identity();
    float vertical = 0, horizontal = 0;
    float health = 1000, maxHealth = 1000;
    engine::Ref<SoldierAnimator> requestedBot;
    engine::Quaternion HeadRot = engine::Quaternion::identity();
    engine::Ref<engine::Animator> anim;
    engine::Vector3 lastPosition;
    bool interactingWith = false;
    bool startedEngine = false;
    engine::Ref<engine::AudioSource> tankMovingSource;
    std::shared_ptr<const engine::AudioClip> fireSound;
    int tankId = 0;
    float shootDelay = 0;
    engine::Ref<engine::GameObject> rotateTarget;
    float rotateTargetDelay = 0;
    bool canGetOut = false;
    float myHorizontal = 0, myVertical = 0;
    float originalMass = 100;
    engine::Template blowUpEffect;  // the particles of bullet's Bullets
    int timesDestroyed = 0;         // blow-ups, for the run's summary

    void Start() override;
    void Assignments();
    void Update() override;
    void FixedUpdate() override;
    // Both move by the time the call stands for: one physics step from the keyboard, the frame's
    // FrameSpan from the frame-update callers (touch, bots).
    void Move(float myVertical, float seconds);
    void Turn(float myHorizontal, float seconds);
    // The span a once-a-frame call stands for. Those callers' inputs were tuned at 60 frames a second
    // with one physics step's move a frame; this keeps that speed at every frame rate.
    static float FrameSpan(float frameTime);
    void RotateXTankHead(float xValue);
    void RotateYTankTurret(float yValue);
    void FireGun();
    void Sound();
    void BlowUp();
    void TakeDamage(float ammount);
    void SortPlayer(engine::GameObject& player);
    void GetOutOfTank(bool playerDisconnect);
    engine::Task CoolDownGetInButton();

    SoldierAnimator* Rider() const;
    // The gun's local tilt about x, in −170 … 190.
    float GunTilt() const;
};

// The detection volume of a tank: re-offers the tank every frame to every free soldier inside.
class TankDetection final : public DetectionVolume {
public:
    engine::Ref<TankController> target;

    void OnTriggerEnter(engine::Collider& c) override;
    void OnTriggerExit(engine::Collider& c) override;

protected:
    bool Wants(const engine::Collider& c) const override;  // soldiers only
};

// The tank's shell: a straight-flying Bullets whose impact effect is an Explosion of kShellDamage.
inline constexpr float kShellDamage = 150;
engine::Template MakeTankShellTemplate();
// A complete tank from the model kit, with body, colliders, detection volume, obstacle box,
// sounds and shell, placed at `position` turned by `yaw`.
TankController* BuildTank(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                          int tankId);

}  // namespace kestrune
