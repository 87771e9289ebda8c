/*
 * Plays the classic scene without a window: the fixture loads it from the assets, feeds scripted
 * keys and mouse buttons and steps the world at 60 frames a second. The tests then read the state
 * of soldier, enemies, mounts, labels and pause directly from the components. Many of them place
 * the soldier with StandAt and run frames until physics, animation and scripts have reacted, so
 * the number of frames stepped is part of what is tested. Some set health or timers by hand to
 * reach a rare state quickly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/classic/CarController.h"
#include "src/classic/ClassicGame.h"
#include "src/classic/ParachuteDropZone.h"
#include "src/classic/SoldierController.h"
#include "src/classic/SoldierEnemy.h"
#include "src/classic/TurretController.h"
#include "src/classic/WeaponController.h"
#include "src/frontend/SceneIndexes.h"
#include "src/vehicles/ParachuteController.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Vector3;

// A mount that only records who boarded it.
class RecordingMount final : public engine::Component, public ClassicMount {
public:
    std::vector<engine::GameObject*> boarded;
    void SortPlayer(engine::GameObject& player) override { boarded.push_back(&player); }
};

// The classic scene as `kestrune --classic` builds it from the assets, stepped frame by frame
// with scripted input.
class ClassicScene : public ::testing::Test {
protected:
    static constexpr float dt = 1.0f / 60;

    engine::World world;
    engine::ScriptedInput input;
    SoldierController* soldier = nullptr;

    // The order matters: the game's types and scenes are registered before the launch is prepared,
    // and the scene is loaded before the player is looked up. One frame runs at the end, so the
    // tests meet a scene that is already going.
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        testing::ResetTestSettings();
        RegisterGame(world);
        LaunchOptions o;
        o.headless = true;
        o.classic = true;
        ASSERT_EQ(PrepareLaunch(world, o), classicSceneIndex);
        ASSERT_TRUE(world.LoadSceneNow(classicSceneIndex));
        engine::GameObject* player = world.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        soldier = player->GetComponent<SoldierController>();
        ASSERT_NE(soldier, nullptr);
        Step();
    }
    // Time scale and cursor lock belong to the process and not to the world. The pause test sets
    // the scale to 0, and a test that stops early at a failed assertion would otherwise leave the
    // next one with frozen time.
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        testing::ResetTestSettings();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The input goes in before the step, so that scripts see a key in the same frame in
            // which it was pressed.
            world.input().BeginFrame(input.NextFrame(), dt);
            world.Step(dt);
        }
    }
    // Adding a half rounds to the nearest whole frame. Without it 0.85 s, or 51 frames, could be
    // cut to 50 by a rounding error in the division.
    void Seconds(float s) { Step(static_cast<int>(s / dt + 0.5f)); }
    // Takes two frames, one with the key down and one with it up. Whatever the press starts has
    // therefore run one frame further when this returns.
    void Tap(KeyCode key) {
        input.Press(key);
        Step();
        input.Release(key);
        Step();
    }
    SoldierEnemy* Enemy(const char* name) {
        engine::GameObject* o = world.Find(name);
        return o ? o->GetComponent<SoldierEnemy>() : nullptr;
    }
    std::string Label(const char* name) {
        engine::GameObject* o = world.Find(name);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Stands the soldier at `feet` looking level at `target` (the camera's height kept).
    void StandAt(Vector3 feet, Vector3 target) {
        engine::Transform& t = soldier->transform();
        t.SetPosition(feet);
        Vector3 to = target - feet;
        // The body turns about the vertical axis alone, so the height is left out of the
        // direction. The target must not be straight above or below the feet, or no direction
        // remains.
        t.SetRotation(engine::Quaternion::LookRotation({to.x, 0, to.z}));
        engine::Transform& spinner = soldier->cameraSetUp.cameraSpinnerX->transform();
        // The tilt is cleared before the camera's position is read, as a tilt left from an earlier
        // call could shift the eye and spoil the new angle.
        spinner.SetLocalRotation(engine::Quaternion::identity());
        Vector3 eye = soldier->cameraSetUp.camera->transform().position();
        Vector3 look = target - eye;
        float flat = std::sqrt(look.x * look.x + look.z * look.z);
        // A positive pitch looks down, hence the minus: a target 3 up and 4 away gives about -36.9
        // degrees.
        spinner.SetLocalRotation(engine::Quaternion::Euler(-std::atan2(look.y, flat) * engine::Mathf::Rad2Deg, 0, 0));
        // Tells physics of the new place at once, so that queries before the next physics step do
        // not find the soldier where he stood.
        engine::Physics::SyncTransforms();
    }
    // Aims and holds the trigger for `frames` frames, then lets go of both buttons.
    void AimAndFire(int frames) {
        // Button 1 aims and button 0 fires; a shot needs both.
        input.SetMouseButton(1, true);
        input.SetMouseButton(0, true);
        Step(frames);
        input.SetMouseButton(0, false);
        input.SetMouseButton(1, false);
        Step();
    }
    static Vector3 Chest(SoldierEnemy* e) { return e->transform().position() + Vector3(0, 1.1f, 0); }
};

TEST_F(ClassicScene, BuildsFromItsAssetsWithSoldierEnemiesHudAndMountPlaces) {
    EXPECT_EQ(world.activeSceneIndex(), classicSceneIndex);
    ASSERT_NE(world.Find("Ground"), nullptr);
    EXPECT_TRUE(world.Find("Ground")->CompareTag("Ground"));
    EXPECT_NE(soldier->GetComponent<engine::CharacterController>(), nullptr);
    EXPECT_EQ(soldier->weapons.size(), 3u);
    const std::vector<SoldierEnemy*> enemies = world.FindObjectsOfType<SoldierEnemy>();
    EXPECT_EQ(enemies.size(), 4u);
    for (SoldierEnemy* e : enemies) {
        SCOPED_TRACE(e->gameObject().name);
        auto* volume = e->GetComponent<engine::SphereCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger());
        ASSERT_TRUE(e->currentWeapon);
        EXPECT_EQ(e->currentWeapon->weaponId, e->weaponId);
        EXPECT_EQ(e->playerScript.get(), soldier);
    }
    EXPECT_EQ(Label("HealthText"), "100");
    EXPECT_EQ(Label("CurrentAmmo"), "30");
    EXPECT_EQ(Label("MaxAmmo"), "30");
    // Icon 1 lit for the rifle in hand.
    ASSERT_EQ(soldier->soldierSetUp.uiGuns.size(), 3u);
    EXPECT_EQ(soldier->soldierSetUp.uiGuns[0]->image->sprite.texture,
              soldier->soldierSetUp.uiGuns[0]->ActiveSprite.texture);
    EXPECT_EQ(soldier->soldierSetUp.uiGuns[1]->image->sprite.texture,
              soldier->soldierSetUp.uiGuns[1]->NonActiveSprite.texture);
    for (const char* place : {"JeepPlace 0", "TurretPlace 0", "TurretPlace 1", "ParachuteDrop 0"})
        EXPECT_NE(world.Find(place), nullptr) << place;
    EXPECT_TRUE(world.Find("TurretPlace 1")->CompareTag("AutoFire"));
    // On the places: one jeep, two turrets of which the marked one fires by itself, one drop pad.
    EXPECT_EQ(world.FindObjectsOfType<CarController>().size(), 1u);
    const std::vector<TurretController*> turrets = world.FindObjectsOfType<TurretController>();
    ASSERT_EQ(turrets.size(), 2u);
    // Compares the two with each other because the order in which turrets are found is not part of
    // the test.
    EXPECT_NE(turrets[0]->autoFire, turrets[1]->autoFire);
    EXPECT_EQ(world.FindObjectsOfType<ParachuteDropZone>().size(), 1u);
}

// The mounts of the scene take the classic soldier the way a player meets them: the key boards
// the jeep he walks up to, and his shots wear down a turret until it blows up.
TEST_F(ClassicScene, TheSoldierBoardsTheScenesJeepAndHisShotsBlowUpATurret) {
    CarController* jeep = world.FindObjectsOfType<CarController>().front();
    const Vector3 j = jeep->transform().position();
    StandAt({j.x, 0.05f, j.z + 2.0f}, j);
    Step(3);
    // Boarding depends on this reference, which the jeep's volume sets when the soldier enters it;
    // hence the few frames after placing him.
    ASSERT_EQ(soldier->interactingObject.get(), &jeep->gameObject()) << "the jeep's volume offers it";
    Tap(KeyCode::E);
    EXPECT_TRUE(jeep->interactingWith);
    // While he rides, his whole object is switched off, and getting out must switch it on again.
    EXPECT_FALSE(soldier->gameObject().activeSelf());
    Seconds(0.5f);
    Tap(jeep->carSetUp.getOutKey);
    EXPECT_FALSE(jeep->interactingWith);
    EXPECT_TRUE(soldier->gameObject().activeSelf());

    TurretController* turret = nullptr;
    for (TurretController* t : world.FindObjectsOfType<TurretController>())
        if (!t->autoFire) turret = t;
    ASSERT_NE(turret, nullptr);
    // The reference turns false when the object is destroyed. The plain turret pointer must not be
    // used after that, so the last loop asks the reference.
    engine::Ref<engine::GameObject> turretObject = &turret->gameObject();
    const Vector3 at = turret->transform().position();
    StandAt({at.x + 7, 0.05f, at.z + 7}, at + Vector3{0, 0.8f, 0});
    turret->health = 5;
    soldier->lastfired = -1;
    input.SetMouseButton(1, true);
    input.SetMouseButton(0, true);
    // Stops at the first shot and lets go of the trigger, with 30 frames as the limit, so that
    // exactly one hit is measured.
    for (int i = 0; i < 30 && soldier->shotCount == 0; ++i) Step();
    input.SetMouseButton(0, false);
    Step();
    ASSERT_EQ(soldier->shotCount, 1);
    // The hit takes 25 from 5, which leaves -20, and the turret still stands. It takes a further
    // hit to destroy it.
    EXPECT_EQ(turret->health, 5 - 25) << "a rifle hit at 5 leaves it standing below zero";
    EXPECT_TRUE(turretObject);
    input.SetMouseButton(0, true);
    for (int i = 0; i < 30 && turretObject; ++i) Step();
    input.SetMouseButton(0, false);
    input.SetMouseButton(1, false);
    Step();
    EXPECT_FALSE(turretObject) << "the next hit blows it up";
}

// Walking onto the drop pad lifts the soldier under a parachute; he comes down on the pad, and it
// takes him again only after he has walked off it.
TEST_F(ClassicScene, TheDropPadHangsTheSoldierUnderAParachuteOncePerVisit) {
    ParachuteDropZone* pad = world.FindObjectsOfType<ParachuteDropZone>().front();
    const Vector3 p = pad->transform().position();
    // Shots pass through its volume.
    engine::RaycastHit hit;
    // The ray runs 12 units straight across the pad. It may hit something else on its way, just
    // not the pad's own volume.
    if (engine::Physics::Raycast(p + Vector3{0, 1, -6}, Vector3::forward(), hit, 12)) {
        EXPECT_NE(hit.collider->gameObject().GetComponent<ParachuteDropZone>(), pad);
    }
    // He is first put 4 units beside the pad and then onto it, so that the second placing is an
    // entry into the volume.
    StandAt({p.x + 4, 0.05f, p.z}, p);
    Step(3);
    StandAt({p.x, 0.05f, p.z}, p + Vector3{0, 0, 5});
    Step(3);
    ASSERT_EQ(pad->drops, 1);
    ASSERT_EQ(world.FindObjectsOfType<ParachuteController>().size(), 1u);
    EXPECT_FALSE(soldier->canMove);
    EXPECT_GT(soldier->transform().position().y, 30);
    // Up to 5400 frames, 90 seconds of game time, for the descent; getting canMove back is the
    // sign that he has landed.
    for (int i = 0; i < 60 * 90 && !soldier->canMove; ++i) Step();
    ASSERT_TRUE(soldier->canMove) << "he lands";
    EXPECT_LT(soldier->transform().position().y, 1);
    Seconds(1);
    EXPECT_TRUE(world.FindObjectsOfType<ParachuteController>().empty());
    EXPECT_EQ(pad->drops, 1) << "landing on the pad is no new visit";
    // Standing 5 units away for a few frames ends the visit, so the next placing counts as a new
    // one.
    StandAt({p.x + 5, 0.05f, p.z}, p);
    Step(3);
    StandAt({p.x, 0.05f, p.z}, p + Vector3{0, 0, 5});
    Step(3);
    EXPECT_EQ(pad->drops, 2);
}

TEST_F(ClassicScene, WalkingComesFromTheAnimationAndStaysOnTheGround) {
    const Vector3 start = soldier->transform().position();
    input.Press(KeyCode::W);
    // At full pace two seconds would give about 4.8 units; the bound of 2.5 below leaves room for
    // starting and stopping. The second after the release lets the walk run out before the place
    // is read.
    Seconds(2);
    input.Release(KeyCode::W);
    Seconds(1);
    const Vector3 moved = soldier->transform().position() - start;
    EXPECT_GT(moved.z, 2.5f);  // eased in and out, at 2.4 units a second
    EXPECT_LT(std::fabs(moved.x), 0.05f);
    EXPECT_NEAR(soldier->transform().position().y, 0, 0.06f);
    EXPECT_TRUE(soldier->GetComponent<engine::CharacterController>()->isGrounded());
}

TEST_F(ClassicScene, TheThirtiethShotReloadsAtOnceAndShootingResumesAfterTheReload) {
    StandAt({30, 0, -30}, {30, 1.5f, 40});  // at the wall: every shot hits stone
    input.SetMouseButton(1, true);
    input.SetMouseButton(0, true);
    // Stops one shot before the magazine of 30 is empty, so that the label can be seen at 30 - 29
    // = 1.
    for (int i = 0; i < 600 && soldier->shotCount < 29; ++i) Step();
    ASSERT_EQ(soldier->shotCount, 29);
    Step();  // the ammunition label shows the count of the frame before
    EXPECT_EQ(Label("CurrentAmmo"), "1");
    for (int i = 0; i < 60 && soldier->canShoot; ++i) Step();
    EXPECT_FALSE(soldier->canShoot);
    // The count goes back to 0 as the reload starts, not when it ends, so canShoot is what tells
    // that he is still reloading.
    EXPECT_EQ(soldier->shotCount, 0);
    Step();
    EXPECT_EQ(Label("CurrentAmmo"), "30");
    // Held down all along: nothing leaves the barrel until the reload time has passed.
    Seconds(1.9f);
    EXPECT_EQ(soldier->shotCount, 0);
    EXPECT_FALSE(soldier->canShoot);
    // The two waits close in on the reload time: about 1.92 seconds after its start he still
    // cannot shoot, and at about 2.22 seconds the trigger, held throughout, has fired again.
    Seconds(0.3f);
    EXPECT_TRUE(soldier->canShoot);
    EXPECT_GT(soldier->shotCount, 0);
}

TEST_F(ClassicScene, NoShotWithoutAimingAndTheHeldWeaponsKeyDoesNothing) {
    input.SetMouseButton(0, true);
    Seconds(1);
    input.SetMouseButton(0, false);
    Step();
    EXPECT_EQ(soldier->shotCount, 0);
    EXPECT_EQ(Label("CurrentAmmo"), "30");

    AimAndFire(20);
    const int fired = soldier->shotCount;
    ASSERT_GT(fired, 0);
    // Emptied here so that the searches below find just what the two key presses write.
    engine::Log::Clear();
    Tap(KeyCode::Alpha1);  // the rifle is in hand already
    EXPECT_EQ(soldier->currentWeapon, 0);
    EXPECT_EQ(soldier->shotCount, fired);
    EXPECT_FALSE(engine::Log::Contains("Alpha1: - If the keyPad"));

    // Another weapon's key switches: a fresh magazine count, the icons and, after the old
    // weapon's switch time, the models.
    Tap(KeyCode::Alpha2);
    EXPECT_EQ(soldier->currentWeapon, 1);
    EXPECT_EQ(soldier->shotCount, 0);
    EXPECT_TRUE(engine::Log::Contains("Alpha2: - If the keyPad buttons do not work for you"));
    EXPECT_EQ(soldier->soldierSetUp.uiGuns[1]->image->sprite.texture,
              soldier->soldierSetUp.uiGuns[1]->ActiveSprite.texture);
    // The switch has two stages: index, count and icons change at once, while the old model stays
    // visible until its switch time has passed.
    EXPECT_TRUE(soldier->weapons[0]->gameObject().activeSelf());
    Seconds(0.85f);
    EXPECT_FALSE(soldier->weapons[0]->gameObject().activeSelf());
    EXPECT_TRUE(soldier->weapons[1]->gameObject().activeSelf());
    EXPECT_EQ(Label("MaxAmmo"), "12");
    // The left hand must follow the new weapon's grip, or it would keep reaching for the hidden
    // rifle.
    EXPECT_EQ(soldier->leftHandTarget.get(), soldier->weapons[1]->leftHandPosition.get());
}

TEST_F(ClassicScene, HealthLabelShowsTheDecimalAndZeroAtDeath) {
    // The hits add up on one soldier, so the order counts: 100 - 12.5 = 87.5, then 87.25, then
    // exactly 0. These fractions are exact in binary, so the labels carry no stray digits.
    struct Case {
        float hit;
        const char* label;
        bool dead;
    } cases[] = {{12.5f, "87.5", false}, {0.25f, "87.25", false}, {87.25f, "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        soldier->DamageHealth(c.hit);
        EXPECT_EQ(Label("HealthText"), c.label);
        EXPECT_EQ(!soldier->enabled(), c.dead);
    }
    EXPECT_EQ(soldier->soldierSetUp.health, 0);
    EXPECT_FALSE(soldier->anim->enabled());
    EXPECT_FALSE(soldier->ikSetUp.ik);
    // A hit past zero still reads "0".
    soldier->DamageHealth(10);
    EXPECT_EQ(Label("HealthText"), "0");
}

TEST_F(ClassicScene, EnemyDamageIsRoundedHalfToEven) {
    struct Case {
        float damage, multiplier, dealt;
    } cases[] = {{25, 0.5f, 12}, {15, 0.5f, 8}, {5, 0.5f, 2}, {7, 0.5f, 4}, {9, 0.5f, 4}, {25, 1, 25}, {3, 0.3f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage * c.multiplier);
        EXPECT_EQ(EnemyShotDamage(c.damage, c.multiplier), c.dealt);
    }
}

TEST_F(ClassicScene, AnEnemyFacesAndShootsTheSoldierInItsVolumeAtItsRate) {
    struct Case {
        const char* enemy;
        float lost;  // per shot: the enemy weapon's damage × 0.5, rounded half to even
    } cases[] = {{"Enemy Crates", 2}, {"Enemy Wall", 8}, {"Enemy Bunker", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enemy);
        SoldierEnemy* e = Enemy(c.enemy);
        ASSERT_NE(e, nullptr);
        // The volumes overlap: only this enemy is on watch.
        for (SoldierEnemy* other : world.FindObjectsOfType<SoldierEnemy>()) other->SetEnabled(other == e);
        const float before = soldier->soldierSetUp.health;
        const Vector3 at = e->transform().position();
        StandAt({at.x + 3, 0.05f, at.z - 4}, Chest(e));
        const float rate = e->currentWeapon->weapon->fireRate;
        // Just over one firing interval: long enough for one shot and too short for a second, so
        // the loss of health is the damage of a single shot.
        Seconds(rate + 0.1f);
        EXPECT_TRUE(e->anim->GetBool(e->weaponId)) << "the weapon is raised";
        EXPECT_EQ(before - soldier->soldierSetUp.health, c.lost);
        const Vector3 facing = e->transform().forward();
        const Vector3 to = (soldier->transform().position() - at).normalized();
        // A dot product above 0.95 means that he faces the soldier to within about 18 degrees.
        EXPECT_GT(Vector3::Dot(facing, to), 0.95f);
        // Out of every volume again: no more shots.
        StandAt({40, 0.05f, -40}, {40, 1.5f, 0});
        // A short wait lets the exit from the volume take effect before the health is noted; the
        // two seconds after it must not lower it.
        Seconds(0.2f);
        const float left = soldier->soldierSetUp.health;
        Seconds(2);
        EXPECT_EQ(soldier->soldierSetUp.health, left);
        EXPECT_FALSE(e->anim->GetBool(e->weaponId));
    }
}

TEST_F(ClassicScene, ADeadSoldierIsNoLongerShotAt) {
    SoldierEnemy* e = Enemy("Enemy Crates");
    const Vector3 at = e->transform().position();
    StandAt({at.x + 2, 0.05f, at.z - 3}, Chest(e));
    soldier->DamageHealth(100);
    ASSERT_FALSE(soldier->enabled());
    e->time = 0;
    Seconds(3);
    EXPECT_EQ(soldier->soldierSetUp.health, 0);
    // The enemy's shot timer was set to 0 and must not have moved in three seconds: with the
    // soldier dead it does not even count toward the next shot.
    EXPECT_EQ(e->time, 0);
    EXPECT_FALSE(e->anim->GetBool(e->weaponId));
}

TEST_F(ClassicScene, AnyColliderLeavingTheVolumeLowersTheWeaponForOneStep) {
    SoldierEnemy* e = Enemy("Enemy Crates");
    const Vector3 at = e->transform().position();
    StandAt({at.x + 2, 0.05f, at.z - 3}, Chest(e));
    engine::GameObject* ball = world.CreateObject("Ball");
    ball->transform().SetPosition(at + Vector3(-3, 1, -3));
    ball->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
    auto* body = ball->AddComponent<engine::Rigidbody>();
    // A kinematic body stays where the test puts it; gravity would otherwise pull the ball down
    // and change when it leaves the volume.
    body->isKinematic = true;
    Step(3);
    ASSERT_TRUE(e->anim->GetBool(e->weaponId));
    // The ball leaves in the coming physics step, the soldier stays.
    ball->transform().SetPosition(at + Vector3(0, 1, 60));
    // A frame as long as the fixed step carries one physics step, so the single step with the
    // weapon lowered can be seen. With the usual shorter frames it could be missed.
    world.input().BeginFrame(input.NextFrame(), engine::Time::fixedStep);
    world.Step(engine::Time::fixedStep);
    EXPECT_FALSE(e->anim->GetBool(e->weaponId));
    world.Step(engine::Time::fixedStep);
    // The soldier is still inside, so the next physics step raises the weapon again.
    EXPECT_TRUE(e->anim->GetBool(e->weaponId));
}

TEST_F(ClassicScene, ShotsHurtEnemiesAndKillThemWithOrWithoutRagdoll) {
    SoldierEnemy* crates = Enemy("Enemy Crates");
    const Vector3 at = crates->transform().position();
    StandAt({at.x + 6, 0.05f, at.z}, Chest(crates));
    crates->health = 60;
    soldier->lastfired = -1;
    // One aimed shot of the rifle: 25.
    input.SetMouseButton(1, true);
    input.SetMouseButton(0, true);
    for (int i = 0; i < 30 && soldier->shotCount == 0; ++i) Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_EQ(soldier->shotCount, 1);
    EXPECT_EQ(crates->health, 35);
    input.SetMouseButton(0, true);
    // Two more hits follow, from 35 to 10 and from 10 to -15, and health is not held at zero.
    for (int i = 0; i < 60 && crates->health > 0; ++i) Step();
    input.SetMouseButton(0, false);
    input.SetMouseButton(1, false);
    EXPECT_EQ(crates->health, -15);
    Seconds(1);
    EXPECT_TRUE(crates->anim->GetCurrentAnimatorStateInfo(0).IsTag("dead"));
    EXPECT_TRUE(crates->enabled()) << "without a ragdoll the component stays on";

    SoldierEnemy* ruin = Enemy("Enemy Ruin");
    ASSERT_TRUE(ruin->ragdollDeath);
    ASSERT_FALSE(ruin->rigidbodys.empty());
    // More than the enemy's health in one hit. With a ragdoll, the script and the animator go off
    // at once, so that nothing but physics moves the body.
    ruin->DamageHealth(200);
    EXPECT_FALSE(ruin->enabled());
    EXPECT_FALSE(ruin->anim->enabled());
    for (const auto& b : ruin->rigidbodys) {
        EXPECT_EQ(b->mass, 10);
        EXPECT_FALSE(b->isKinematic);
    }
    // Noted before the fall, because the enemy may not stand perfectly upright to begin with; the
    // check is how much the up axis has tipped since.
    const float upright = Vector3::Dot(ruin->transform().up(), Vector3::up());
    Seconds(3);
    EXPECT_LT(Vector3::Dot(ruin->transform().up(), Vector3::up()), upright - 0.3f) << "it falls over";
}

TEST_F(ClassicScene, AreaDamageFallsOffWithDistanceAndCountsAPartAtThePointAsOne) {
    soldier->currentWeapon = 2;  // the launcher: 60 over 5 units
    SoldierEnemy* wall = Enemy("Enemy Wall");
    const Vector3 at = wall->transform().position();
    // The losses fit 60 divided by the distance: 60 / 2 = 30 and 60 / 4 = 15. A distance of 0
    // counts as 1, which gives the full 60 and avoids a division by zero.
    struct Case {
        Vector3 offset;
        float lost;
    } cases[] = {{{0, 0, 0}, 60}, {{0, 0, 4}, 15}, {{0, 0, 2}, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.z);
        // Restored for each case, so that one explosion's loss is not mixed with the one before.
        wall->health = 100;
        soldier->DamageArea(at + c.offset, 5);
        EXPECT_NEAR(100 - wall->health, c.lost, 1e-3f);
    }
    // Outside the radius of its body, the enemy's large watch zone does not count.
    wall->health = 100;
    soldier->DamageArea(at + Vector3(0, 0, 8), 5);
    EXPECT_EQ(wall->health, 100);
}

TEST_F(ClassicScene, ALauncherShellFliesAlongTheMuzzleWhenTheRayHitsNothing) {
    Tap(KeyCode::Alpha3);
    // Gives the switch to the launcher time to finish before he aims and fires.
    Seconds(1);
    ASSERT_EQ(soldier->currentWeapon, 2);
    StandAt({0, 0.05f, -20}, {0, 60, 0});  // up at the open sky
    soldier->lastfired = -10;
    AimAndFire(3);
    ASSERT_EQ(soldier->shotCount, 1);
    engine::GameObject* shell = world.Find("ClassicShell");
    ASSERT_NE(shell, nullptr);
    Step(2);
    auto* body = shell->GetComponent<engine::Rigidbody>();
    const Vector3 along = soldier->weapons[2]->weaponEnd->transform().forward();
    // With nothing hit there is no point to fly to, so the muzzle's own direction counts; 0.99
    // allows about 8 degrees.
    EXPECT_GT(Vector3::Dot(body->velocity().normalized(), along), 0.99f);
    EXPECT_GT(body->velocity().magnitude(), 10);
}

TEST_F(ClassicScene, TheInteractionKeyBoardsTheFirstEnabledMountInRange) {
    engine::GameObject* mountObject = world.CreateObject("Mount");
    // Added before the enabled mount, so a search that took the first one without asking whether
    // it is enabled would board this one.
    auto* off = mountObject->AddComponent<RecordingMount>();
    off->SetEnabled(false);
    auto* on = mountObject->AddComponent<RecordingMount>();
    Step();
    soldier->interactingObject = mountObject;
    soldier->canInteract = false;
    Tap(KeyCode::E);
    EXPECT_TRUE(on->boarded.empty());
    soldier->canInteract = true;
    // Pressed by hand because Tap would run a second frame, and interacting has already fallen
    // back to false by then.
    input.Press(KeyCode::E);
    Step();
    input.Release(KeyCode::E);
    EXPECT_TRUE(off->boarded.empty());
    ASSERT_EQ(on->boarded.size(), 1u);
    EXPECT_EQ(on->boarded[0], &soldier->gameObject());
    EXPECT_TRUE(soldier->interacting);
    // This mount never takes him aboard: without a parent he is on foot again at once.
    Step();
    EXPECT_FALSE(soldier->interacting);
}

TEST_F(ClassicScene, EscapePausesUntilResumedAndDeathOffersARestart) {
    Tap(KeyCode::Escape);
    auto* game = world.FindObjectOfType<ClassicGame>();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->paused);
    ASSERT_TRUE(game->popup);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(soldier->enabled());
    engine::Destroy(game->popup.get());  // what Resume does
    // The game resumes when it notices that the popup is gone, which needs frames even though the
    // time scale is still 0.
    Step(2);
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(soldier->enabled());

    soldier->DamageHealth(150);
    Step();
    EXPECT_TRUE(game->dead);
    ASSERT_TRUE(game->popup);
    EXPECT_EQ(game->popup->name, "ClassicDeathPopup");
    // Restart: the scene comes back with a soldier at full health.
    world.LoadScene(world.activeSceneIndex());
    Step(2);
    // The reload takes effect during the steps above and replaces the objects of the scene, so the
    // player is looked up again; the fixture's soldier pointer belongs to the old scene and must
    // not be used from here on.
    auto* fresh = world.FindWithTag("Player")->GetComponent<SoldierController>();
    EXPECT_EQ(fresh->soldierSetUp.health, 100);
    EXPECT_TRUE(fresh->enabled());
}

}  // namespace
}  // namespace kestrune::test
