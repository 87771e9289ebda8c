#pragma once

#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "engine/task/Task.h"
#include "src/profile/Perks.h"

namespace engine {
class GameObject;
class SpriteRenderer;
class AudioSource;
class Rigidbody;
class BoxCollider;
}  // namespace engine

namespace kestrune {

class MatchContext;
class SoldierAnimator;

class SoldierAnimator;

// Zone factors of a hit on a soldier.
inline constexpr float kHeadFactor = 1.97f;
inline constexpr float kBodyFactor = 1.25f;
inline constexpr float kLimbFactor = 0.85f;

// A hand-held weapon: rifles, pistols, the shotgun, the knife, the grenade and the mounted gun. It
// fires instant rays (pellets), deals or reports the damage, keeps its magazine counts, applies its
// attachment and, as a grenade, burns its fuse, flies and goes off.
class Gun final : public engine::Component {
public:
    std::string gunName;
    engine::Ref<SoldierAnimator> owner;
    float damage = 0;
    float spread = 0;
    float recoil = 0;
    float caliber = 1;
    float aimTime = 0.3f;
    engine::Ref<engine::GameObject> poseWielderBodyPartsParent;
    engine::Ref<engine::GameObject> wielderBodyPartsParent;
    engine::Ref<engine::GameObject> aimAnchor;
    engine::Ref<engine::GameObject> magazine;
    engine::Ref<engine::GameObject> silencer;
    engine::Ref<engine::GameObject> acogAimAnchor;
    engine::Ref<engine::GameObject> redDotAimAnchor;
    engine::Ref<engine::GameObject> magAnchor;
    float shootCooldown = 0.1f;
    float reloadTime = 2;
    float effectiveDistance = 100;
    int originalMagSize = 0;
    float zoomingTimes = 1;
    bool isAuto = false;
    bool isMelee = false;
    bool isGrenade = false;
    bool scoped = false;
    std::vector<engine::Sprite> muzzles;
    engine::Ref<engine::SpriteRenderer> muzzleAnchor;
    int magSize = 0;
    int totalBullets = 0;
    engine::Template bulletHolePrefab;
    engine::Template firingMapIconPrefab;
    engine::Template explosionPrefab;
    float cookingTimer = 0;
    bool thrown = false;
    int extraBurstBullets = 0;
    int magBullets = 0;
    float shootDelay = 0;
    int originalTotalBullets = 0;
    int sender = 0;
    bool updatedAttachment = false;
    int gunId = 0;
    float muzzleTimer = 0;
    engine::Ref<engine::GameObject> instantiatedMapIcon;

    // How many rays this weapon has cast and how many met a soldier or a ridden vehicle; read by
    // the match summary.
    int raysCast = 0;
    int raysHit = 0;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void ShootAmmo(bool isPlayer);
    void UpdateAttachments(int attachmentId);
    void ResetMagazines();
    void EjectProjectile();
    engine::Task SyncPos();

private:
    // The perk and the bot difficulty: stored by screens that never run during a match, so they are
    // read once when the weapon is drawn rather than from the settings file on every shot.
    Perks perk = Perks::None;
    int difficulty = 0;
    bool settingsRead = false;

    void ReadSettings();
    void FirePellet(int index, bool localShot);
    // One of this weapon's shots lands on `target`, whose `health` is his own or his vehicle's.
    struct Hit {
        SoldierAnimator& target;
        float& health;
        float zone = 1;            // the hit zone's factor; a vehicle's hull has none
        bool head = false;         // a head: the first pellet earns experience, the hit mark differs
        int pellet = 0;            // which pellet of the shot
        bool listedFirst = false;  // online, the target is in the damage report before its damage
    };
    void Strike(SoldierAnimator& shooter, MatchContext* m, const Hit& hit);
    void LeaveBulletHole(engine::Vector3 point, engine::Vector3 normal);
};

}  // namespace kestrune
