#pragma once

#include <memory>

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/classic/SoldierController.h"

namespace engine {
class Animator;
class AudioClip;
class Camera;
class Collider;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

struct WeaponSetUp {
    float speed = 1;                            // kept with the scene; nothing reads it
    float turnSpeed = 180;                      // degrees per second at full input
    float headRot = 2;                          // kept with the scene; nothing reads it
    float turretRot = 2;                        // tilt factor
    engine::Ref<engine::GameObject> GunHead;    // turns about the vertical axis
    engine::Ref<engine::GameObject> GunTurret;  // tilts; its child 0's child 0 is the muzzle
    engine::Template bullet;
    engine::Ref<engine::GameObject> player;
    engine::Ref<engine::GameObject> playerSlot;
    float bulletDamage = 0;  // kept with the scene; the bullet's impact carries its own damage
    engine::KeyCode stopInteractingKey = engine::KeyCode::F;
};

// A gun on a pedestal that the classic soldier mans, or that fires by itself while empty when
// `autoFire` is set. Its trigger volume tells a classic soldier that he can man it.
class TurretController final : public engine::Component, public ClassicMount {
public:
    WeaponSetUp weaponSetUp;
    float health = 100;
    engine::Ref<engine::Camera> cam;
    engine::Ref<engine::Animator> anim;
    float Horizontal = 0;
    engine::Quaternion HeadRot = engine::Quaternion::identity();
    bool hideCursor = true;
    bool interactingWith = false;
    bool autoFire = false;
    float time = 0;
    float shotTime = 2;
    bool canGetOut = false;
    std::shared_ptr<const engine::AudioClip> fireSound;  // played on the turret's audio source
    engine::Template blowUpEffect;                       // sound and fire only, it hurts nobody
    int shotsFired = 0;                                  // for tests and the run's summary

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void SortPlayer(engine::GameObject& player) override;
    void Turn();
    void RotateTurret();
    void FireGun();
    void StopInteracting();
    void HideCursor();
    void TakeDamage(float ammount);
    void BlowUp();
    engine::Task CoolDownGetInButton();

    // The muzzle: child 0 of child 0 of GunTurret, or null when the gun has none.
    engine::Transform* Muzzle() const;
};

// The turret's shell: a straight-flying Bullets whose impact is an Explosion of kTurretShellDamage.
inline constexpr float kTurretShellDamage = 60;
engine::Template MakeTurretShellTemplate();
// A complete turret from the model kit (collider, volume, camera, fire sound, shell) placed at
// `position` turned by `yaw`, under `parent` (or at the root).
TurretController* BuildTurret(engine::World& world, engine::Transform* parent, engine::Vector3 position, float yaw,
                              bool autoFire);

}  // namespace kestrune
