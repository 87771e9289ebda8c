#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "src/models/VehicleModels.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/BotTank.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "tests/game/vehicles/VehicleTestWorld.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

// The vehicle world with one tank, parked at `at` facing +Z.
class TankWorld : public VehicleTestWorld {
public:
    TankController* tank = nullptr;

    explicit TankWorld(Vector3 at = {0, 0.05f, 8}) : tank(AddTank(at)) {}

    SoldierAnimator* PlayerBesideTank() { return PlayerAt(tank->tankSetUp.getOutPoint); }
    int Shells() const { return Shots(); }
};

TEST(TankBoarding, FBoardsAndFAgainPutsTheRiderUprightAtTheGetOutPointWithCameraAndEngineOff) {
    TankWorld w;
    SoldierAnimator* s = w.PlayerBesideTank();
    ASSERT_EQ(s->nearbyTank.get(), w.tank) << "the detection volume offers the tank";
    EXPECT_TRUE(w.master->Hud().vehicleRidingButton == nullptr ||
                w.master->Hud().vehicleRidingButton->gameObject().activeSelf());

    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    EXPECT_FALSE(s->isPlane);
    EXPECT_TRUE(w.tank->interactingWith);
    EXPECT_EQ(w.tank->tankSetUp.player.get(), &s->gameObject());
    EXPECT_TRUE(s->transform().IsChildOf(w.tank->tankSetUp.playerSlot->transform()));
    EXPECT_TRUE(w.tank->tankSetUp.Cam->enabled());
    EXPECT_FALSE(s->animator->gameObject().activeSelf()) << "the skin is hidden while riding";
    EXPECT_TRUE(s->rb->isKinematic) << "a body parented under the tank must not fight it";
    EXPECT_EQ(s->counters.vehiclesBoarded, 1);

    // Drive a little so the engine runs, then get out.
    w.input.Press(KeyCode::W);
    w.Step(30);
    w.input.Release(KeyCode::W);
    ASSERT_TRUE(w.tank->startedEngine);
    w.Tap(KeyCode::F);
    EXPECT_FALSE(s->isVehicle);
    EXPECT_FALSE(w.tank->interactingWith);
    EXPECT_EQ(s->transform().parent(), nullptr);
    const Vector3 out = w.tank->tankSetUp.getOutPoint->transform().position();
    EXPECT_LT(Vector3::Distance({s->transform().position().x, 0, s->transform().position().z}, {out.x, 0, out.z}),
              0.3f);
    EXPECT_LT(Vector3::Angle(s->transform().up(), Vector3::up()), 1.0f) << "upright";
    EXPECT_TRUE(s->animator->gameObject().activeSelf());
    EXPECT_FALSE(w.tank->tankSetUp.Cam->enabled());
    EXPECT_FALSE(w.tank->startedEngine);
    EXPECT_FALSE(w.tank->tankMovingSource->isPlaying());
    EXPECT_FALSE(s->rb->isKinematic);
    EXPECT_EQ(w.tank->anim->GetFloat("Speed"), 0);
}

TEST(TankBoarding, ADyingSoldierNeitherBoardsNorLeaves) {
    TankWorld w;
    SoldierAnimator* s = w.PlayerBesideTank();
    s->dying = true;
    s->RideVehicle();
    EXPECT_FALSE(s->isVehicle);
    EXPECT_FALSE(w.tank->interactingWith);

    s->dying = false;
    s->RideVehicle();
    ASSERT_TRUE(s->isVehicle);
    s->dying = true;
    s->RideVehicle();
    EXPECT_TRUE(s->isVehicle);
    EXPECT_TRUE(w.tank->interactingWith);
}

TEST(TankBoarding, AnObjectWithoutASoldierIsTurnedAwayAndTheTankStaysAsItWas) {
    TankWorld w;
    engine::GameObject* stranger = w.world.CreateObject("ClassicSoldier");
    w.Step();
    w.tank->SortPlayer(*stranger);
    EXPECT_FALSE(w.tank->interactingWith);
    EXPECT_EQ(w.tank->tankSetUp.player.get(), nullptr);
    EXPECT_EQ(stranger->transform().parent(), nullptr);
    EXPECT_FALSE(w.tank->tankSetUp.Cam->enabled());
}

TEST(TankBoarding, ASoldierWaitingInTheVolumeIsOfferedTheTankTheFrameAfterTheRiderLeaves) {
    TankWorld w;
    SoldierAnimator* rider = w.PlayerBesideTank();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(rider->isVehicle);
    SoldierAnimator* waiting = w.Bot(1, w.tank->transform().position() + Vector3{-2.9f, 0, 0});
    waiting->stopMovements = true;
    waiting->vehicleCheckDelay = 1e9f;
    w.Step(3);
    waiting->nearbyTank = nullptr;
    w.Step(3);
    EXPECT_EQ(waiting->nearbyTank.get(), nullptr) << "an occupied tank is not offered";

    rider->RideVehicle();  // out
    ASSERT_FALSE(w.tank->interactingWith);
    w.Step();
    EXPECT_EQ(waiting->nearbyTank.get(), w.tank);
}

TEST(TankBoarding, AStaleOfferDoesNotThrowAnotherRiderOut) {
    TankWorld w;
    SoldierAnimator* rider = w.PlayerBesideTank();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(rider->isVehicle);
    SoldierAnimator* other = w.Bot(1, {20, 0, 0});
    other->nearbyTank = w.tank;  // offered before the rider got in
    other->ExitVehicle(true);
    EXPECT_TRUE(w.tank->interactingWith);
    EXPECT_TRUE(rider->transform().IsChildOf(w.tank->transform()));
}

TEST(Tank, ExactlyZeroHealthKeepsTheTankAndBelowZeroBlowsItUpNextFrame) {
    struct Case {
        float health;
        bool blows;
    };
    for (Case c : {Case{0.0f, false}, Case{-0.01f, true}}) {
        SCOPED_TRACE(c.health);
        TankWorld w;
        SoldierAnimator* s = w.PlayerBesideTank();
        w.Tap(KeyCode::F);
        ASSERT_TRUE(s->isVehicle);
        const Vector3 start = w.tank->originalPosition;
        w.input.Press(KeyCode::W);
        w.Step(40);
        w.input.Release(KeyCode::W);
        ASSERT_GT(Vector3::Distance(w.tank->transform().position(), start), 0.5f);
        w.tank->health = c.health;
        w.Step();
        EXPECT_EQ(s->isVehicle, !c.blows);
        EXPECT_EQ(w.AnyExplosion() != nullptr, c.blows);
        if (!c.blows) {
            EXPECT_EQ(w.tank->health, 0);
            continue;
        }
        EXPECT_EQ(w.AnyExplosion()->damage, 350);
        EXPECT_EQ(w.AnyExplosion()->owner.get(), s);
        EXPECT_TRUE(s->diedFromVehicle);
        EXPECT_EQ(s->counters.vehiclesDestroyed, 1);
        EXPECT_FALSE(w.tank->interactingWith);
        EXPECT_EQ(w.tank->health, w.tank->maxHealth);
        EXPECT_LT(Vector3::Distance(w.tank->transform().position(), start), 0.05f);
        w.Step();  // the blast starts
        EXPECT_TRUE(s->dying || s->health < s->maxHealth) << "the rider was next to the blast";
    }
}

// Offline, what a rider's shell or his tank's blow-up kills is his: score, the summary's kill and,
// for the local player, the experience a kill gives; the blow-up names him in kill notices. A
// blast that destroys a ridden tank gives its owner 2 and one kill.
TEST(Tank, TheRiderIsCreditedWithWhatHisShellAndHisBlowUpKill) {
    struct Case {
        const char* name;
        bool blowUp;
    };
    for (Case c : {Case{"shell", false}, Case{"blow-up", true}}) {
        SCOPED_TRACE(c.name);
        TankWorld w;
        MyPlayerPrefs::SetInt("difficulty", 2);
        auto* datas = w.master->gameObject().AddComponent<PlayerDatas>();
        w.master->localData = datas;
        SoldierAnimator* rider = w.PlayerBesideTank();
        w.Tap(KeyCode::F);
        ASSERT_TRUE(rider->isVehicle);
        SoldierAnimator* enemy = w.Bot(1);
        w.master->playerInformation[1].player = enemy;
        w.Step(70);  // the bot's own spawn, then past its protection
        enemy->stopMovements = true;
        const int xp = datas->myData.xp;
        engine::Transform* gun = &w.tank->tankSetUp.tankTurret->transform();
        engine::Transform* muzzle = gun->childCount() > 0 ? gun->GetChild(0) : gun;
        const Vector3 at = c.blowUp ? w.tank->transform().position() + Vector3{3, 0, 0}
                                    : muzzle->position() + muzzle->forward() * 7.0f - Vector3{0, 0.9f, 0};
        enemy->transform().SetPosition(at);
        enemy->rb->SetPosition(at);
        enemy->rb->SetVelocity({});
        enemy->health = 1;
        if (c.blowUp)
            w.tank->health = -1;
        else
            w.Click();
        for (int i = 0; i < 120 && !enemy->dying; ++i) w.Step();
        ASSERT_TRUE(enemy->dying) << "the blast missed the enemy";
        EXPECT_EQ(w.master->playerInformation[0].score, 1);
        EXPECT_EQ(rider->counters.kills, 1);
        EXPECT_EQ(datas->myData.xp, xp + 3);  // difficulty 2 + 1
        if (c.blowUp) {
            ASSERT_NE(w.AnyExplosion(), nullptr);
            EXPECT_EQ(w.AnyExplosion()->sender, rider->playerId);
        }
    }
    {
        SCOPED_TRACE("a blast destroys the ridden tank");
        TankWorld w;
        SoldierAnimator* rider = w.PlayerBesideTank();
        w.Tap(KeyCode::F);
        SoldierAnimator* enemy = w.Bot(1);
        w.master->playerInformation[1].player = enemy;
        w.Step(3);
        w.tank->health = 1;
        engine::GameObject* o =
            w.world.Instantiate(MakeExplosionTemplate(100), rider->transform().position(), Quaternion::identity());
        o->GetComponent<Explosion>()->owner = enemy;
        o->GetComponent<Explosion>()->sender = enemy->playerId;
        w.Step();
        EXPECT_EQ(w.master->playerInformation[1].score, 2);
        EXPECT_EQ(enemy->counters.kills, 1);
    }
}

TEST(Tank, TwoClicksWithinTheReloadTimeFireOneShellAndTheNextComesAfterIt) {
    TankWorld w;
    SoldierAnimator* s = w.PlayerBesideTank();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    w.Click();
    w.Step(50);  // one second
    w.Click();
    EXPECT_EQ(w.Shells(), 1);
    // It leaves out of the barrel, ahead of the tank's front.
    const Vector3 shell = w.world.FindObjectsOfType<Bullets>().front()->transform().position();
    EXPECT_GT(Vector3::Distance(shell, w.tank->transform().position()), 20.0f);
    EXPECT_EQ(s->shootingCumulationDelta, 1);
    w.Step(80);  // past 2.5 s since the shot
    w.Click();
    EXPECT_EQ(s->shootingCumulationDelta, 2);
}

TEST(Tank, TheGunTiltStaysWithinItsLimitsWhateverTheMouseDoes) {
    for (float factor : {0.5f, 2.0f, 40.0f}) {
        for (float y : {-300.0f, -7.0f, -0.3f, 0.3f, 7.0f, 300.0f}) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << " y " << y);
            TankWorld w;
            w.tank->tankSetUp.turretRot = factor;
            w.Step();
            engine::Transform& gun = w.tank->tankSetUp.tankTurret->transform();
            for (int i = 0; i < 200; ++i) {
                w.tank->RotateYTankTurret(i % 37 == 0 ? -y : y);
                // The tilt measured from the rotation itself, not from its Euler reading.
                const Vector3 f = gun.localRotation() * Vector3::forward();
                const float tilt = -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 180 / 3.14159265f;
                ASSERT_GE(tilt, -17.01f) << "step " << i;
                ASSERT_LE(tilt, 15.01f) << "step " << i;
                ASSERT_GT(f.z, 0) << "the gun never turns over";
            }
        }
    }
}

TEST(Tank, HoldingForwardDrivesAheadWithPositiveTrackSpeedAndTheEngineAtFullPitch) {
    TankWorld w;
    SoldierAnimator* s = w.PlayerBesideTank();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    const Vector3 start = w.tank->transform().position();
    const Vector3 ahead = -w.tank->transform().forward();  // the tank's forward axis is its rear
    w.input.Press(KeyCode::W);
    w.Step(60);
    const Vector3 moved = w.tank->transform().position() - start;
    EXPECT_GT(Vector3::Dot(moved, ahead), 2.0f);
    EXPECT_NEAR(w.tank->myVertical, -1, 1e-3f);
    EXPECT_NEAR(w.tank->anim->GetFloat("Speed"), w.tank->tankSetUp.speed, 0.3f);
    EXPECT_NEAR(w.tank->tankMovingSource->pitch, 1.3f, 1e-3f);
    EXPECT_LT(Vector3::Distance(s->transform().position(), w.tank->tankSetUp.playerSlot->transform().position()),
              0.05f);
    w.input.Release(KeyCode::W);
}

TEST(Tank, TheRoadWheelsRollWithTheTrackSpeedAndStandStillWhenParked) {
    TankWorld w;
    engine::Transform* wheel = w.tank->transform().FindDeep(TankWheelName(-1, 2));
    ASSERT_NE(wheel, nullptr);
    w.Step(10);
    const Quaternion parked = wheel->localRotation();
    w.Step(10);
    EXPECT_LT(Quaternion::Angle(parked, wheel->localRotation()), 0.01f) << "no speed, no roll";

    SoldierAnimator* s = w.PlayerBesideTank();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    w.input.Press(KeyCode::W);
    w.Step(40);
    const Quaternion a = wheel->localRotation();
    w.Step(3);
    EXPECT_GT(Quaternion::Angle(a, wheel->localRotation()), 1.0f) << "driving rolls the wheels";
    w.input.Release(KeyCode::W);
}

TEST(Tank, ARemoteRiderMakesTheTankTenTimesHeavier) {
    TankWorld w;
    SoldierAnimator* remote = w.Bot(3, w.tank->tankSetUp.getOutPoint->transform().position());
    remote->isLocalBot = false;
    w.master->isSinglePlayer = false;
    remote->stopMovements = true;
    w.Step(2);
    remote->nearbyTank = w.tank;
    remote->RideVehicle();
    w.Step();
    EXPECT_FLOAT_EQ(w.tank->rb->mass, w.tank->originalMass * 10);
    remote->RideVehicle();
    w.master->isSinglePlayer = true;
}

TEST(Tank, ABotTargetSwingsTheHeadAtMost75DegreesASecondAndFiresWithin7point5) {
    TankWorld w;
    SoldierAnimator* rider = w.Bot(1, w.tank->tankSetUp.getOutPoint->transform().position());
    rider->stopMovements = true;
    w.Step(2);
    rider->nearbyTank = w.tank;
    rider->RideVehicle();
    ASSERT_TRUE(rider->isVehicle);
    SoldierAnimator* victim = w.Bot(2, w.tank->transform().position() + Vector3{25, 0, 0});
    victim->stopMovements = true;
    w.Step();
    rider->useBotControls = false;  // the aim alone, without the bot's driving
    w.tank->rotateTarget = &victim->gameObject();
    w.tank->rotateTargetDelay = 5;
    engine::Transform& head = w.tank->tankSetUp.tankHead->transform();
    bool fired = false;
    for (int i = 0; i < 200 && !fired; ++i) {
        const Quaternion before = head.rotation();
        w.Step();
        EXPECT_LE(Quaternion::Angle(before, head.rotation()), 75 * SoldierTestWorld::dt + 0.1f) << "step " << i;
        fired = w.Shells() > 0;
    }
    ASSERT_TRUE(fired);
    // The gun points at the target (it looks along −Z of the head) within the firing cone.
    const Vector3 gunDir = -w.tank->tankSetUp.tankTurret->transform().forward();
    Vector3 toTarget = victim->transform().position() - head.position();
    toTarget.y = 0;
    Vector3 flat = gunDir;
    flat.y = 0;
    EXPECT_LT(Vector3::Angle(flat, toTarget), 7.5f);
}

// A team-mate's name tag faces the camera the player looks through: its own on foot, the tank's
// while it rides, turned with the tank's head.
TEST(TankBoarding, NameTagsFaceTheTanksCameraWhileThePlayerRides) {
    TankWorld w;
    SoldierAnimator* s = w.PlayerBesideTank();
    SoldierAnimator* mate = w.Bot(2, {6, 0, 20});
    mate->stopMovements = true;
    mate->useBotControls = false;
    w.Step(2);
    ASSERT_TRUE(mate->avatar);
    auto faces = [&](const engine::Transform& view) {
        return Quaternion::Angle(mate->avatar->transform().rotation(), view.rotation()) < 0.5f;
    };
    EXPECT_TRUE(faces(s->mainCam->transform())) << "on foot, the tag faces the soldier's own camera";

    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    for (int i = 0; i < 10; ++i) {  // swings the head, and the camera with it
        w.input.MoveMouse({40, 0});
        w.Step();
    }
    w.Step();
    const engine::Transform& tankView = w.tank->tankSetUp.Cam->transform();
    ASSERT_GT(Quaternion::Angle(tankView.rotation(), s->mainCam->transform().rotation()), 5.0f)
        << "the two cameras look the same way: the test shows nothing";
    EXPECT_TRUE(faces(tankView)) << "riding, the tag faces the tank's camera";
}

// Bots on foot look for a free tank: the first to see one claims it and walks to it, the others
// leave a claimed tank alone, and the claimant goes back to it whenever its rider leaves.
TEST(TankBots, ABotClaimsAFreeTankWalksToItWaitsWhileItIsTakenAndBoardsOnceItIsFree) {
    TankWorld w;
    // One side only, so that nobody stops to fight: the player is a team-mate of both bots.
    SoldierAnimator* player = w.LocalPlayer(5);
    player->transform().SetPosition({30, 0, -30});
    SoldierAnimator* claimant = w.Bot(1, {0, 0, -6});
    SoldierAnimator* other = w.Bot(3, {5, 0, -6});
    w.Step();
    // The other bot is set to search first next frame, the claimant a little later: only one can win.
    other->vehicleCheckDelay = 1.0f;
    claimant->vehicleCheckDelay = 0;
    w.Step(2);
    ASSERT_NE(claimant->closestVehicle.get(), nullptr) << "the tank in sight is found";
    EXPECT_EQ(bot_tank::TankOf(*claimant->closestVehicle), w.tank);
    EXPECT_EQ(w.tank->requestedBot.get(), claimant);
    // A second on, the other bot has searched and left the claimed tank alone; the claimant walks.
    const float startGap = Vector3::Distance(claimant->transform().position(), w.tank->transform().position());
    w.Step(50);
    EXPECT_EQ(other->closestVehicle.get(), nullptr) << "a claimed tank is not searched again";
    ASSERT_FALSE(claimant->isVehicle);
    const float gap = Vector3::Distance(claimant->transform().position(), w.tank->transform().position());
    EXPECT_LT(gap, startGap - 1) << "the claimant walks to its tank";

    // Before the claimant arrives the player takes the tank: the bot stops walking to it.
    player->transform().SetPosition(w.tank->tankSetUp.getOutPoint->transform().position());
    w.Step(2);
    ASSERT_EQ(player->nearbyTank.get(), w.tank) << "the player beside the free tank is offered it";
    w.Tap(KeyCode::F);
    ASSERT_TRUE(player->isVehicle);
    w.Step(150);  // three seconds: the other bot searches twice or more
    EXPECT_LT(Vector3::Distance(claimant->transform().position(), w.tank->transform().position()), gap + 0.5f)
        << "the claimant does not walk on to a taken tank";
    EXPECT_EQ(other->closestVehicle.get(), nullptr) << "a ridden tank is not searched";
    EXPECT_FALSE(claimant->isVehicle);
    EXPECT_EQ(bot_tank::TankOf(*claimant->closestVehicle), w.tank) << "the claim is kept while the tank is taken";

    // The player gets out and walks off; the claimant walks back and boards. (The other bot is sent
    // out of sight first: a free tank nobody has reached may be claimed anew.)
    other->transform().SetPosition({-60, 0, -60});
    w.Tap(KeyCode::F);
    ASSERT_FALSE(player->isVehicle);
    player->transform().SetPosition({30, 0, -30});
    bool boarded = false;
    for (int i = 0; i < 600 && !boarded; ++i) {
        w.Step();
        boarded = claimant->isVehicle;
    }
    ASSERT_TRUE(boarded) << "the claimant never got in";
    EXPECT_EQ(w.tank->tankSetUp.player.get(), &claimant->gameObject());
    EXPECT_EQ(claimant->counters.vehiclesBoarded, 1);

    // Riding, the bot drives the tank.
    const Vector3 start = w.tank->transform().position();
    w.Step(150);
    EXPECT_TRUE(claimant->isVehicle);
    EXPECT_GT(Vector3::Distance(start, w.tank->transform().position()), 1.0f) << "the bot drives";
    // On the overhead map the team-mate's icon rides along, over the tank.
    ASSERT_TRUE(claimant->mapIcon);
    EXPECT_TRUE(claimant->mapIcon->enabled());
    Vector3 off = claimant->mapIcon->transform().position() - w.tank->transform().position();
    off.y = 0;
    EXPECT_LT(off.magnitude(), 3.0f) << "the map icon stayed behind";
}

// A bot riding a tank hands an enemy in its sight to the turret, which swings round and fires.
TEST(TankBots, ARidingBotTurnsTheTurretOnAnEnemyInSightAndFires) {
    TankWorld w;
    SoldierAnimator* rider = w.Bot(1, w.tank->tankSetUp.getOutPoint->transform().position());
    rider->stopMovements = true;
    w.Step(2);
    rider->nearbyTank = w.tank;
    rider->RideVehicle();
    ASSERT_TRUE(rider->isVehicle);
    rider->stopMovements = false;
    SoldierAnimator* enemy = w.Bot(2, w.tank->transform().position() + Vector3{18, 0, 4});
    enemy->stopMovements = true;
    enemy->useBotControls = false;
    w.Step(70);  // past the enemy's respawn protection
    bool handed = false;
    int shells = 0;
    for (int i = 0; i < 300 && shells == 0; ++i) {
        w.Step();
        handed = handed || w.tank->rotateTarget.get() == &enemy->gameObject();
        shells = w.Shells();
    }
    EXPECT_TRUE(handed) << "the enemy was never handed to the turret";
    EXPECT_GT(shells, 0) << "the turret never fired";
    EXPECT_GE(rider->counters.shotsFired, 1);
    auto* cannon = w.tank->GetComponent<engine::AudioSource>();  // the tank's first source
    ASSERT_NE(cannon, nullptr);
    EXPECT_TRUE(cannon->isPlaying()) << "the cannon fired without a sound";
}

}  // namespace
}  // namespace kestrune::test
