#pragma once

#include <map>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/soldier/DamageSource.h"
#include "src/soldier/SoldierCounters.h"

namespace engine {
class GameObject;
class Animator;
class Rigidbody;
class Collider;
class SpriteRenderer;
class Camera;
class AudioSource;
}  // namespace engine

namespace kestrune {

class MatchContext;
class MeshOrganizer;
class SoldierWeaponsManager;
class Gun;
class TankController;
class PlaneController;

// Only Russian and American have skins.
enum class SoldierCountry { Russian = 0, American = 1, Chinese = 2, British = 3, French = 4 };

// The one component of every soldier of a match: the local player, offline bots and remote players.
// Its late frame update is the soldier's whole per-frame order; movement, pose and camera live in
// their own source files.
class SoldierAnimator final : public engine::Component {
public:
    // Role and identity
    bool isPlayer = false;
    bool isLocalBot = false;
    bool useBotControls = false;
    int playerId = -1;
    int playerTeam = 0;
    SoldierCountry soldierCountry = SoldierCountry::Russian;
    // The match this soldier plays in, as soldiers see it (the player table, the HUD, the profile).
    engine::Ref<MatchContext> masterController;

    // Rig and scene references
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> rightArm, leftArm, rightLeg, leftLeg, rightFoot, leftFoot, head;
    engine::Ref<engine::GameObject> gunAnchor;
    engine::Ref<engine::GameObject> mainCam;
    engine::Ref<engine::GameObject> mainCamAnchor;
    engine::Ref<engine::GameObject> bodyPartsParent;
    engine::Ref<engine::GameObject> avatar;
    engine::Ref<MeshOrganizer> russianRootbone, americanRootbone;
    engine::Ref<engine::SpriteRenderer> mapIcon;
    engine::Ref<engine::GameObject> botCol, farBotCols;

    // Pose angles
    float maxGunRotation = 0;
    float minGunRotation = 0;
    float gunRotation = 0;
    float spineRotation = 0;
    float crouchRotation = 0;
    float armRotation = 0;
    float pickupGunRotation = 0;
    float reloadRotation = 0;
    float recoilDelta = 0, recoil = 0;
    float lengthRecoil = 0, lengthRecoilDelta = 0;
    bool sideRecoilDir = false;
    engine::Vector3 originalRightArmRotation, originalLeftArmRotation;
    engine::Vector3 originalRightLowerArmRotation, originalLeftLowerArmRotation;
    engine::Vector3 originalRightHandRotation, originalLeftHandRotation;
    engine::Vector3 magLocalPosition, magLocalRotation;

    // Weapons
    engine::Ref<SoldierWeaponsManager> weaponsManager;
    std::vector<engine::Template> weapons;
    int gunPrefab = 0, gun2Prefab = 0;
    int meleePrefab = 0, grenadePrefab = 0;
    int attachmentPrefabId = 0;
    engine::Ref<Gun> instantiatedGun;
    int gun1Mag = 0, gun1Total = 0, gun2Mag = 0, gun2Total = 0;
    int grenades = 1;

    // Movement state
    float speed = 0, runSpeed = 0, runningSpeedMult = 1.8f;
    bool movingForward = false, movingBackward = false, moving = false, running = false;
    engine::Vector3 moveDir;
    bool crouching = false, leaningLeft = false, leaningRight = false, isGrounded = false;
    float sensitivity = 0.7f;
    bool stopMovements = false;

    // Weapon handling state
    bool aiming = false, aimingAnimating = false;
    float aimingClamped = 1;
    engine::TaskHandle lastAimCoroutine;
    bool changingWeapon = false, reloading = false, stopReloading = false, grenading = false;
    int shootingCumulatedStorage = 0;
    int shootingCumulationDelta = 0;
    bool localShooting = false;

    // Life
    float maxHealth = 0, health = 0;
    bool dying = false, dyingAnimating = false, deltaDying = false;
    float dyingTime = 0;
    float immuneTimer = 0;
    bool respawningInProgress = false;
    engine::TaskHandle respawnCoroutine;
    std::map<int, float> damagedTargets;
    bool diedFromVehicle = false;
    SoldierCounters counters;
    // Who hurt this soldier last, and what its own last hit on an enemy was: the HUD explains both.
    DamageSource lastDamage;
    HitConfirm lastHit;
    // The respawn's delay drawn at the death; the dying time counts toward it.
    float respawnDelay = 0;
    // A remote soldier: interpolation tasks started so far; only the latest one moves it.
    unsigned interpolations = 0;

    // Vehicles
    engine::Ref<TankController> nearbyTank;
    engine::Ref<PlaneController> nearbyPlane;
    bool isVehicle = false, isPlane = false;

    // Bot state
    bool turnRight = false, botMoving = false, deltabm = false, hasEnemy = false;
    float moveDistanceNoRotate = 0, totalMoveDistance = 0, vehicleCheckDelay = 0;
    float botRandomMultiplier = 1, randomBotRotation = 0;
    engine::Ref<engine::GameObject> closestVehicle;

    // Touch state
    bool isSliding = false, isRolling = false, deltaSliding = false;
    int sliderIndex = 0, rollerIndex = 0;
    engine::Vector2 startMovingPosition, deltaSlidingPosition, slidingAxis;
    std::vector<int> touchesStartInShoot, touchesStartOutShoot;
    // Fingers that came down on an on-screen button: the button's, never the joystick's.
    std::vector<int> touchesStartOnButton;
    float fireLeftDetectDistance = 0, fireRightDetectDistance = 0, rollSpeed = 0;

    // The body and its own collider, found once when the soldier is made.
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> ownCollider;
    engine::Ref<engine::AudioSource> audioSource;

    // Awake finds the body parts only; the creation steps run in Start, so that the match manager can
    // set a spawned bot's id and team first (its creation then runs before its first frame).
    void Awake() override;
    void Start() override;
    // The soldier's per-frame order: every step of its frame, from movement to weapons, is called from here.
    void LateUpdate() override;

    void StartGame();
    void AssignSkin();
    void RespawnPlayer();
    // The next spawn choice is that of a new game for everyone at once (see ChooseSpawnPosition).
    bool spawnDrawById = false;
    // Health has run out: the death begins (the dying steps play it, the respawn follows).
    void BeginDeath();
    // One shot fired, by hand, replayed from the server's report, or from a ridden vehicle. The
    // console says when the local player and each remote soldier fire for the first time.
    void CountShot();
    void PickRandomWeapon();
    engine::Task RespawnTimer();
    engine::Task RespawnPlayerTimer(float delay);
    void EnableMainCamera();

    // Movement and pose
    void PlayerMovements();
    void Jump();
    void UpdateRotations();
    void GroundAndLadderTest();
    void LeanAndCrouchEasing();

    // Camera and maps
    void CheckThirdPerson();
    bool CheckObstacle();
    void ToggleBigMap();

    // Weapon handling
    void SetGun(const engine::Template& gun, bool resetAmmo);
    engine::Task DelayedSetGun(engine::Template gun, float timer, bool resetBullets);
    engine::Task EnableCamera(engine::Ref<engine::GameObject> parent);
    void ResetBones(const engine::Template& gun);
    void ResetAllBullets();
    engine::Task Reload();
    engine::Task ToggleAim(float aimTime);
    void SetAiming();
    // Out of the sights at once, the scope's overlay off and the camera back at its anchor.
    void LeaveAimAtOnce();
    void SetWeapon1();
    void SetWeapon2();
    void SetWeaponMelee();
    void SetWeaponGrenade();
    // The reload request of the R key: starts Reload when a reload makes sense now.
    void RequestReload();
    void GrenadeRaiseAndThrow();
    void AutomaticReload();
    void PlaceRemoteMagazine();

    // Recoil, camera kick and crosshair
    void RecoilRecovery();
    void CameraFeedback();

    // Vehicles: in when beside a free one, out when riding.
    void RideVehicle();
    void ExitVehicle(bool canExit);

    // Touch controls (SoldierAnimatorTouch.cpp): the touch step and the on-screen buttons.
    void MobileControls();
    void StartRollingConditionsCheck(bool allowOutside);
    void CrouchMobile();
    void JumpUpMobile();
    void ReloadMobile();
    void LeanLeftMobile();
    void LeanRightMobile();

    // Bot behaviour
    void BotMovements();
    void BotMovingDetect();
    engine::Task DelayedSetRandom();

    // Records harm from `source` (its serial and time are set here). A blast of the soldier's own
    // vehicle does not hide the enemy who just destroyed that vehicle.
    void NoteDamage(DamageSource source);
    void NoteHit(bool head, bool kill);
    // Seconds until the dying soldier is back; 0 when it is not dying.
    float SecondsToRespawn() const;

    // The spawn position RespawnPlayer uses; exposed for the match and tests.
    engine::Vector3 ChooseSpawnPosition();

private:
    // Control settings, read once when the soldier is made: the settings screen is a scene of its own,
    // and every read of the store reads its file.
    bool leanWhileHeld = false;
    bool thirdPersonCamera = false;
    bool aimWhileHeld = false;
    // "chosenPerk" for the joystick speed, read on the first touch step (−1 until then).
    int touchPerk = -1;

    bool ChatActive() const;
    bool Paused() const;
    bool InMotionState() const;
    bool InRespawnState() const;
    void ShowOwnBody(bool show);
    void UpdateHealthDisplay();
    void UpdateNameTag();
    void ScaleNameTag(const engine::Camera& camera, float characterSize);
    // A living soldier of the player table, other than this one, stands at this point.
    bool Occupied(const engine::Vector3& point) const;
    void UpdateMapIcon();
    void PlaceMapIconAbove();
    // The primary and secondary chosen in the loadout, where the weapon list has them.
    void TakeLoadoutWeapons();
    void DyingStep();
    // The template at a weapon id, or null when the list has none there.
    const engine::Template* WeaponTemplate(int id) const;
    int HeldId() const;
    void CaptureHoldingPose();
    void UpdateCrosshair();
    void PlayWeaponSound(int which);
    // The touch step's vehicle inputs; the tank and the plane controllers supply them.
    void FireTankGun();
    void FirePlaneGun();
    void TankLookHorizontal(float amount);
    void TankLookVertical(float amount);
    void TankDrive(float turn, float move);
    void PlaneTouchInput(float rolling, float horizontal, float vertical);
};

// The match a soldier acts in: his own, or for no soldier (or one made outside a match manager) the
// running world's. Null outside a match.
MatchContext* MatchOf(const SoldierAnimator* soldier);

}  // namespace kestrune
