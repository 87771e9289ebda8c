#pragma once

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/task/Task.h"
#include "src/vehicles/ParachuteController.h"
#include "src/vehicles/VehicleCommon.h"

namespace engine {
class Animator;
class AudioSource;
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace kestrune {

class WeaponController;

// A mount the classic soldier boards with its interaction key (the jeep, a turret): its
// trigger volume names it in interactingObject, and the key hands it the soldier's object.
class ClassicMount {
public:
    virtual void SortPlayer(engine::GameObject& player) = 0;

protected:
    ~ClassicMount() = default;
};

// A HUD weapon icon of the classic soldier: lit while its weapon is held.
class SoldierUI_ID final : public engine::Component {
public:
    std::string ID;  // the weaponId it stands for
    engine::Ref<engine::Image> image;
    engine::Sprite ActiveSprite;
    engine::Sprite NonActiveSprite;

    void Active(bool value);
};

struct SoliderSetUp {
    float speed = 1;      // multiplies the movement axes handed to the animations
    float turnSpeed = 2;  // degrees per unit of mouse movement
    float health = 100;
    engine::KeyCode interactionKeyCode = engine::KeyCode::E;
    std::vector<engine::Ref<SoldierUI_ID>> uiGuns;
    engine::Ref<engine::Text> healthText;
};

struct IkSetUp {
    bool ik = false;
    engine::Ref<engine::GameObject> ikAimPos;  // what the soldier looks at
};

// The self-contained first-person soldier of the classic scene: own health, ammunition and HUD,
// no network and no bots. The mounts (jeep, turret, parachute) write canInteract,
// interactingObject and canMove; the soldier's collider carries the tag "Player".
class SoldierController final : public engine::Component, public HeldRider {
public:
    SoliderSetUp soldierSetUp;
    std::vector<engine::Ref<WeaponController>> weapons;  // index = weapon slot
    int currentWeapon = 0;
    CameraSetUp cameraSetUp;
    IkSetUp ikSetUp;
    float vertical = 0, horizontal = 0;
    engine::Quaternion rotationX = engine::Quaternion::identity();
    engine::Quaternion rotationZ = engine::Quaternion::identity();
    engine::Ref<engine::GameObject> interactingObject;  // the mount in range
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Animator> anim;
    bool canShoot = true;
    bool canMove = true;
    bool canInteract = true;
    bool isRunning = false;
    bool hideCursor = true;
    bool interacting = false;
    engine::Ref<engine::GameObject> leftHandTarget;
    engine::Ref<engine::Text> maxAmmo;
    engine::Ref<engine::Text> currentAmmo;
    float lastfired = 0;
    int shotCount = 0;

    void Start() override;
    void Update() override;      // movement, look, weapon keys, boarding; nothing while canMove is clear
    void LateUpdate() override;  // aiming and firing, after the frame's animation
    void OnAnimatorIK(int layerIndex) override;

    void Move(float vertical, float horizontal);
    void LookAround();
    void HideCursor();
    // The parachute holds him still while he hangs.
    void SetHeld(bool held) override { canMove = !held; }
    void WeaponSwitch();
    void SortAnimator();
    void SortUI();
    void LeftHandIk();
    engine::Task WaitForChangeWeapon(float time, int oldValue);
    void Aim(bool value);
    void LerpCamera(bool value);
    void Fire();
    void DamageArea(engine::Vector3 originPoint, float radius);
    engine::Task WaitForReload();
    void DamageHealth(float ammount);
    void Death();

    // The weapon in hand, or null when the slot is empty or out of range.
    WeaponController* heldWeapon() const;
};

// Where a shot of the classic soldier that hit a turret lowers its health (blowing it up first
// when it was already at 0 or below). Returns whether the hit object was a turret.
bool TurretTakesHit(engine::GameObject& hitObject, float weaponDamage);

}  // namespace kestrune
