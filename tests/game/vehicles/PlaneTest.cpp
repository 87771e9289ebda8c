/*
 * Puts one plane through boarding, flight, gunfire, damage, tricks and crashes in a small test
 * world and checks the state each leaves behind. Most tests let PlaneWorld seat a pilot, set the
 * plane's speed or health by hand, then step the world or call the plane's methods directly. Where
 * a steady speed matters, accelerationSpeed is zeroed so that stepping does not change the value
 * under test. Two endings must be kept apart: a blow-up kills the rider and puts the plane back at
 * its original place with full health, while Crash hangs the rider under a parachute and later
 * removes the plane for good.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "src/models/VehicleModels.h"
#include "src/vehicles/ParachuteController.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "tests/game/vehicles/VehicleTestWorld.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

// The vehicle world with one plane, parked at `at` facing +Z.
class PlaneWorld : public VehicleTestWorld {
public:
    // A raw pointer, good only while the plane exists. A test that steps past the end of a crash
    // needs an engine::Ref to ask whether the object is still there.
    PlaneController* plane = nullptr;

    // The base class is constructed first, so the world is already there when AddPlane runs in the
    // initialiser.
    explicit PlaneWorld(Vector3 at = {0, 0.05f, 8}) : plane(AddPlane(at)) {}

    SoldierAnimator* PlayerBesidePlane() { return PlayerAt(plane->planeSetUp.getOutPoint); }
    // Returns the soldier whether or not the boarding worked, so callers assert isPlane before
    // relying on a pilot.
    SoldierAnimator* Pilot() {
        SoldierAnimator* s = PlayerBesidePlane();
        Tap(KeyCode::F);
        return s;
    }
    int Rounds() const { return Shots(); }
};

TEST(PlaneBoarding, FBoardsWithTheCameraOnAndFAgainBlowsThePlaneUpAndKillsTheRider) {
    PlaneWorld w;
    SoldierAnimator* s = w.PlayerBesidePlane();
    // Boarding works on the plane held in nearbyPlane, so the tap below would prove nothing if the
    // volume had not set it first.
    ASSERT_EQ(s->nearbyPlane.get(), w.plane) << "the detection volume offers the plane";
    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isVehicle);
    EXPECT_TRUE(s->isPlane);
    EXPECT_TRUE(w.plane->interactingWith);
    EXPECT_TRUE(s->transform().IsChildOf(w.plane->planeSetUp.playerSlot->transform()));
    EXPECT_TRUE(w.plane->Camera()->enabled());
    // The soldier's visible model is switched off while riding and has to be on again after
    // leaving, which is checked further down.
    EXPECT_FALSE(s->animator->gameObject().activeSelf());
    EXPECT_EQ(s->counters.vehiclesBoarded, 1);

    w.Step(60);  // a second of flight
    EXPECT_FALSE(w.plane->rb->isKinematic);
    EXPECT_TRUE(w.plane->startedEngine);
    EXPECT_TRUE(w.plane->planeFlying->isPlaying());
    EXPECT_GT(Vector3::Distance(w.plane->transform().position(), w.plane->originalPosition), 5.0f);

    // Leaving a plane is a blow-up, not a dismount: the same key press ends the ride, counts a
    // destroyed vehicle for the rider and resets the plane.
    w.Tap(KeyCode::F);
    EXPECT_FALSE(s->isVehicle);
    EXPECT_FALSE(s->isPlane);
    EXPECT_FALSE(w.plane->interactingWith);
    EXPECT_TRUE(s->diedFromVehicle);
    EXPECT_EQ(s->counters.vehiclesDestroyed, 1);
    EXPECT_TRUE(s->dying || s->health <= 0) << "the rider dies with the plane";
    EXPECT_TRUE(s->animator->gameObject().activeSelf());
    EXPECT_FALSE(w.plane->Camera()->enabled());
    EXPECT_FALSE(w.plane->planeFlying->isPlaying());
    EXPECT_TRUE(w.plane->rb->isKinematic);
    // The reset speed is 0.01, not 0, and the reset also restores health and position, so the
    // plane is ready for another rider at once.
    EXPECT_FLOAT_EQ(w.plane->planeSetUp.currentSpeed, 0.01f);
    EXPECT_EQ(w.plane->health, w.plane->maxHealth);
    EXPECT_LT(Vector3::Distance(w.plane->transform().position(), w.plane->originalPosition), 1e-3f);
    ASSERT_NE(w.Blast(999), nullptr) << "the wreck's blast";
    // The blast belongs to the rider who left, even though that rider dies with the plane.
    EXPECT_EQ(w.Blast(999)->owner.get(), s);
}

TEST(PlaneBoarding, ADyingSoldierNeitherBoardsNorLeavesAndAStrangerIsTurnedAway) {
    PlaneWorld w;
    SoldierAnimator* s = w.PlayerBesidePlane();
    s->dying = true;
    s->RideVehicle();
    EXPECT_FALSE(s->isVehicle);
    s->dying = false;
    s->RideVehicle();
    ASSERT_TRUE(s->isPlane);
    // Dying blocks RideVehicle in both directions: the soldier stays aboard and the plane stays
    // occupied, so no blow-up is started by this call.
    s->dying = true;
    s->RideVehicle();
    EXPECT_TRUE(s->isPlane);
    EXPECT_TRUE(w.plane->interactingWith);

    PlaneWorld other;
    // This object has a soldier's name but is given no soldier component here. SortPlayer must
    // leave the plane without a player and its camera off.
    engine::GameObject* stranger = other.world.CreateObject("ClassicSoldier");
    other.Step();
    other.plane->SortPlayer(*stranger);
    EXPECT_FALSE(other.plane->interactingWith);
    EXPECT_EQ(other.plane->planeSetUp.player.get(), nullptr);
    EXPECT_FALSE(other.plane->Camera()->enabled());
}

TEST(PlaneBoarding, ATankInRangeWinsOverThePlaneAndAnOccupiedOneBlocksItForThatPress) {
    for (bool occupied : {false, true}) {
        SCOPED_TRACE(occupied ? "occupied tank" : "free tank");
        PlaneWorld w({0, 0.05f, 8});
        TankController* tank = BuildTank(w.world, nullptr, {9, 0.05f, 8}, 0, 0);
        w.map->tanks.emplace_back(tank);
        SoldierAnimator* s = w.LocalPlayer();
        // Between the two: inside both detection volumes.
        s->transform().SetPosition({5.6f, 0, 8});
        w.Step(2);
        // Both vehicles have to be on offer at once, otherwise the choice between them is not
        // tested.
        ASSERT_EQ(s->nearbyTank.get(), tank);
        ASSERT_EQ(s->nearbyPlane.get(), w.plane);
        if (occupied) {
            SoldierAnimator* driver = w.Bot(1, {20, 0, 20});
            driver->stopMovements = true;
            w.Step();
            // The driver stands at (20, 0, 20), away from the tank at x = 9, so the tank is handed
            // over directly instead of through its detection volume.
            driver->nearbyTank = tank;
            driver->RideVehicle();
            ASSERT_TRUE(tank->interactingWith);
        }
        s->RideVehicle();
        // A free tank is boarded and an occupied one leaves the soldier on foot. In both cases the
        // press clears nearbyPlane, so the plane is not taken as a fallback.
        EXPECT_EQ(s->isVehicle, !occupied);
        EXPECT_FALSE(s->isPlane);
        EXPECT_EQ(s->nearbyPlane.get(), nullptr);
        EXPECT_FALSE(w.plane->interactingWith);
        if (!occupied) continue;
        // Still inside the plane's volume, the soldier is offered it again the next frame; the
        // occupied tank stays offered too and keeps blocking, until the soldier leaves its volume.
        s->transform().SetPosition({-2, 0, 8});
        w.Step(2);
        // A tank left in nearbyTank would block the plane again. It is dropped by hand, and the
        // following step shows that only the plane is offered at x = -2.
        s->nearbyTank = nullptr;
        w.Step();
        ASSERT_EQ(s->nearbyPlane.get(), w.plane);
        s->RideVehicle();
        EXPECT_TRUE(s->isPlane);
    }
}

TEST(Plane, ATouchCrashesOnlyAbove20AndNeverOnAGunAndASecondTouchStartsNothingNew) {
    struct Case {
        const char* name;
        float speed;
        const char* tag;
        bool crashes;
    };
    // The limit is strict: 20 survives and 20.1 crashes. The gun case runs at three times the
    // limit, so only its tag can be what spares the plane.
    const Case cases[] = {
        {"at 20", 20, "Ground", false},
        {"at 20.1", 20.1f, "Ground", true},
        {"a gun at 60", 60, "Gun", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaneWorld w;
        SoldierAnimator* s = w.Pilot();
        ASSERT_TRUE(s->isPlane);
        engine::GameObject* wall = w.world.CreateObject("Wall");
        wall->tag = c.tag;
        wall->AddComponent<engine::BoxCollider>();
        w.plane->planeSetUp.accelerationSpeed = 0;  // the speed stays where the case puts it
        w.plane->planeSetUp.currentSpeed = c.speed;
        w.plane->OnCollisionEnter(w.TouchOf(*wall));
        // The touch only starts the delayed blow-up. The running coroutine is the sign of it,
        // since the rider is still aboard at this point.
        EXPECT_EQ(static_cast<bool>(w.plane->blowUpCoroutine), c.crashes);
        w.Step(3);  // 0.06 s: not yet
        EXPECT_TRUE(s->isPlane);
        // This touch comes at 0.06 s. If it restarted the 0.1 s wait, the blow-up would move to
        // 0.16 s and the rider would still be aboard at the 0.12 s check below.
        w.plane->OnCollisionEnter(w.TouchOf(*wall));  // a second touch within the 0.1 s
        w.Step(3);
        EXPECT_EQ(s->isPlane, !c.crashes);
        EXPECT_EQ(s->counters.vehiclesDestroyed, c.crashes ? 1 : 0) << "one blow-up, not two";
        // Another 0.2 s gives a wrongly started second blow-up time to happen and raise the
        // counter to 2.
        w.Step(10);
        EXPECT_EQ(s->counters.vehiclesDestroyed, c.crashes ? 1 : 0);
    }
}

TEST(Plane, FlyingIntoAWallAboveCrashSpeedBlowsItUp) {
    PlaneWorld w;
    engine::GameObject* wall = w.world.CreateObject("Wall");
    wall->transform().SetPosition({0, 5, 60});
    wall->AddComponent<engine::BoxCollider>()->SetSize({40, 10, 2});
    SoldierAnimator* s = w.Pilot();
    ASSERT_TRUE(s->isPlane);
    // The plane starts at z = 8 and accelerates by itself towards the wall at z = 60. The cap of
    // 400 steps, 8 seconds, ends the loop if it never blows up.
    for (int i = 0; i < 400 && s->isPlane; ++i) w.Step();
    EXPECT_FALSE(s->isPlane);
    EXPECT_EQ(s->counters.vehiclesDestroyed, 1);
    EXPECT_NE(w.Blast(999), nullptr);
}

TEST(Plane, HoldingTheTriggerASecondFiresAbout13VolleysFromBothGuns) {
    PlaneWorld w;
    SoldierAnimator* s = w.Pilot();
    ASSERT_TRUE(s->isPlane);
    ASSERT_EQ(w.plane->planeSetUp.firePoints.size(), 2u);
    w.input.SetMouseButton(0, true);
    w.Step(50);
    EXPECT_TRUE(w.plane->fireSource->isPlaying()) << "the guns sound";
    w.input.SetMouseButton(0, false);
    const int volleys = s->shootingCumulationDelta;
    EXPECT_GE(volleys, 12);
    EXPECT_LE(volleys, 14);
    // One volley counts as one shot although both guns fire, so this equals the number of volleys,
    // not of rounds.
    EXPECT_EQ(s->counters.shotsFired, volleys);
    // With 13 volleys the guns send out 26 rounds, and at least 22 must still exist. The margin of
    // 4 allows for rounds that have already hit something.
    EXPECT_GE(w.Rounds(), 2 * volleys - 4) << "rounds that met nothing are still flying";
    for (Bullets* b : w.world.FindObjectsOfType<Bullets>()) {
        EXPECT_EQ(b->owner.get(), s);
        EXPECT_TRUE(b->instantiateParticles);
        // A round parented to the plane would be carried along by its turns, so each must be free
        // in the world.
        EXPECT_EQ(b->transform().parent(), nullptr);
    }
}

TEST(Plane, SlowNoseDownIsScaledBySpeedOver20AndNoseUpIsNot) {
    struct Case {
        float input;  // mouse Y: positive lifts the nose
        float expectedScale;
    };
    for (Case c : {Case{40, 1}, Case{-40, 10.0f / 20}}) {
        SCOPED_TRACE(c.input);
        PlaneWorld w;
        SoldierAnimator* s = w.Pilot();
        ASSERT_TRUE(s->isPlane);
        PlaneSetUp& p = w.plane->planeSetUp;
        p.accelerationSpeed = 0;
        p.currentSpeed = 10;
        // Transform and body are moved together, so neither still holds the parked position when
        // Move runs.
        w.plane->transform().SetPosition({0, 30, 0});
        w.plane->rb->SetPosition({0, 30, 0});
        const Quaternion before = w.plane->transform().rotation();
        w.plane->myVertical = c.input;
        // Move is called directly, with no step after myVertical is set, so no mouse input can
        // replace the value under test.
        w.plane->Move();
        const float dt = engine::Time::fixedDeltaTime();
        const float r = StaticHelperClass::Remap(10, p.minSpeed, p.maxSpeed, p.turnSpeed / 4.2f, p.turnSpeed);
        // With a step of 0.02 s and an input of 40, the full turn is r * 0.032 degrees. Nose up
        // gets all of it; nose down at speed 10 gets 10 / 20 of it, r * 0.016.
        const float full = std::fabs(r * c.input * dt * 10 / 250);
        // The result is read from the body, because Move has just turned it and no step has run
        // since.
        EXPECT_NEAR(Quaternion::Angle(before, w.plane->rb->rotation()), full * c.expectedScale, 0.02f);
        // Angle has no sign, so the direction is checked separately: the forward vector's y is
        // above 0 when the nose points up.
        const float pitch = (w.plane->rb->rotation() * Vector3::forward()).y;
        EXPECT_EQ(pitch > 0, c.input > 0) << "mouse up climbs";
    }
}

TEST(Plane, PropellerSpeedRunsFrom01AtRestTo2AtTopSpeedAndFlightSpeedStopsAtTheTop) {
    for (float speed : {0.0f, 45.0f, 90.0f}) {
        SCOPED_TRACE(speed);
        PlaneWorld w;
        SoldierAnimator* s = w.Pilot();
        ASSERT_TRUE(s->isPlane);
        w.plane->planeSetUp.accelerationSpeed = 0;
        w.plane->planeSetUp.currentSpeed = speed;
        w.Step();
        // The mapping is linear: speed 0 gives 0.1, speed 45 gives 0.1 + 0.95 = 1.05, and speed 90
        // gives 2.
        EXPECT_NEAR(w.plane->anim->GetFloat("Speed"), 0.1f + speed / 90 * 1.9f, 1e-4f);
    }
    PlaneWorld w;
    SoldierAnimator* s = w.Pilot();
    ASSERT_TRUE(s->isPlane);
    // A height of 60 keeps the plane clear of the ground, where a touch at this speed would blow
    // it up.
    w.plane->transform().SetPosition({0, 60, 0});
    w.plane->rb->SetPosition({0, 60, 0});
    w.plane->planeSetUp.accelerationSpeed = 40;
    w.Step(150);
    EXPECT_GE(w.plane->planeSetUp.currentSpeed, 90);
    EXPECT_LT(w.plane->planeSetUp.currentSpeed, 91);
    const Vector3 at = w.plane->transform().position();
    w.Step(50);  // one second at the top: 63 ahead, 2.025 up
    const Vector3 moved = w.plane->transform().position() - at;
    // At speed 90 the plane covers 63 units in a second, 0.7 of the figure, so currentSpeed is not
    // units per second.
    EXPECT_NEAR(moved.z, 63, 1.5f);
    EXPECT_NEAR(moved.y, 2.025f, 0.1f);
    EXPECT_LT(Vector3::Distance(s->transform().position(), w.plane->planeSetUp.playerSlot->transform().position()),
              0.05f);
}

TEST(Plane, ShotsAndBlastsLowerARiddenPlanesHealthAndNoHealthBlowsItUp) {
    PlaneWorld w;
    const Vector3 blastAt = w.plane->transform().position() + Vector3{0, 0, 6};
    // An empty plane shrugs a blast off.
    engine::Instantiate(MakeExplosionTemplate(100), blastAt, Quaternion::identity());
    w.Step(2);
    EXPECT_EQ(w.plane->health, w.plane->maxHealth);

    SoldierAnimator* s = w.Pilot();
    ASSERT_TRUE(s->isPlane);
    // The plane is held almost still, so it stays at the blast and no contact can crash it before
    // its health is checked.
    w.plane->planeSetUp.accelerationSpeed = 0;
    w.plane->planeSetUp.currentSpeed = 0.01f;
    engine::Instantiate(MakeExplosionTemplate(100), w.plane->transform().position(), Quaternion::identity());
    w.Step(2);
    EXPECT_LT(w.plane->health, w.plane->maxHealth);
    EXPECT_GT(w.plane->health, 0);
    EXPECT_TRUE(s->isPlane);
    // Health is set to 0 without a hit. The plane must notice it in its own step, not only when
    // damage arrives.
    w.plane->health = 0;
    w.Step();
    EXPECT_FALSE(s->isPlane);
    EXPECT_EQ(w.plane->health, w.plane->maxHealth);

    // TakeDamage takes from the one health the plane has, the one the HUD shows.
    w.plane->TakeDamage(30);
    EXPECT_FLOAT_EQ(w.plane->health, w.plane->maxHealth - 30);
}

// HideCursor, called by nothing in the plane itself: it keeps the cursor locked and hidden until
// Escape is let go, then free and shown until the left button is let go.
TEST(Plane, HideCursorFreesTheCursorAtEscapeAndLocksItAgainAtAClick) {
    PlaneWorld w;
    auto frame = [&](const std::function<void()>& input) {
        if (input) input();
        // Exactly one frame of input is passed on before each HideCursor call, without stepping
        // the world, so every press and release is seen by one call.
        w.world.input().BeginFrame(w.input.NextFrame(), SoldierTestWorld::dt);
        w.plane->HideCursor();
    };
    auto locked = [] {
        return engine::Cursor::lockState() == engine::CursorLockMode::Locked && !engine::Cursor::visible();
    };
    // The cursor starts free and visible, so finding it locked after the first frame has to be
    // HideCursor's work.
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
    frame({});
    EXPECT_TRUE(locked());
    frame([&] { w.input.Press(KeyCode::Escape); });
    EXPECT_TRUE(w.plane->hideCursor) << "held, Escape frees nothing yet";
    frame([&] { w.input.Release(KeyCode::Escape); });
    EXPECT_FALSE(w.plane->hideCursor);
    // hideCursor flips on the key's release, and the cursor itself is checked after one more call,
    // which acts on the new value.
    frame({});
    EXPECT_FALSE(locked());
    EXPECT_TRUE(engine::Cursor::visible());
    frame([&] { w.input.SetMouseButton(0, true); });
    EXPECT_FALSE(w.plane->hideCursor);
    frame([&] { w.input.SetMouseButton(0, false); });
    EXPECT_TRUE(w.plane->hideCursor);
    frame({});
    EXPECT_TRUE(locked());
    // The cursor state is static and would otherwise carry over into later tests.
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    engine::Cursor::SetVisible(true);
}

// TakeDamage: a plane already out of health blows up at the next hit.
TEST(Plane, TakeDamageOnAPlaneWithoutHealthBlowsItUp) {
    PlaneWorld w;
    SoldierAnimator* s = w.PlayerBesidePlane();
    w.Tap(KeyCode::F);
    ASSERT_TRUE(s->isPlane);
    w.plane->planeSetUp.accelerationSpeed = 0;
    // At 0.01 the plane is far below the 20 a touch needs to crash it, so contact with the ground
    // cannot be what ends the ride.
    w.plane->planeSetUp.currentSpeed = 0.01f;
    w.plane->health = 0;
    w.plane->TakeDamage(1);
    w.Step();
    EXPECT_FALSE(s->isPlane) << "the rider is still flying";
    EXPECT_TRUE(s->diedFromVehicle) << "a blow-up kills the rider";
    EXPECT_EQ(s->counters.vehiclesDestroyed, 1);
    EXPECT_EQ(w.plane->health, w.plane->maxHealth) << "the plane is back at its place, repaired";
}

TEST(Plane, ARemoteRidersReportedShotsAreFiredFromThePlaneOnePerVolley) {
    PlaneWorld w;
    w.master->isSinglePlayer = false;
    SoldierAnimator* remote = w.Bot(3, w.plane->planeSetUp.getOutPoint->transform().position());
    // Clearing isLocalBot in a match that is not single player makes this soldier count as a
    // remote one, whose shots arrive as a stored number instead of from input.
    remote->isLocalBot = false;
    remote->stopMovements = true;
    w.Step(2);
    remote->nearbyPlane = w.plane;
    remote->RideVehicle();
    ASSERT_TRUE(remote->isPlane);
    w.Step(60);  // the respawn's weapon change, which clears the stored shots, is over
    remote->shootingCumulatedStorage = 3;
    // Thirty steps are 0.6 s. At the roughly 13 volleys a second of a held trigger, three volleys
    // need about 0.23 s, so the store has time to empty.
    w.Step(30);
    EXPECT_EQ(remote->shootingCumulatedStorage, 0);
    EXPECT_EQ(remote->counters.shotsFired, 3);
    EXPECT_TRUE(w.plane->rb->isKinematic) << "a remote rider's plane is placed, not flown";
    w.master->isSinglePlayer = true;
}

TEST(Plane, ACrashSlowsItStartsOneCrashTimeThatSpawnsTheParachuteAndTheWreckThenRemovesThePlane) {
    PlaneWorld w;
    int parachutes = 0, wrecks = 0;
    // The built plane's own templates are replaced by builders that count their calls, so each
    // spawn can be checked without a real parachute or wreck.
    w.plane->planeSetUp.parachute = {"TestParachute", [&](engine::World& world) {
                                         ++parachutes;
                                         return world.CreateObject("TestParachute");
                                     }};
    w.plane->planeSetUp.particleSystem = {"TestWreck", [&](engine::World& world) {
                                              ++wrecks;
                                              return world.CreateObject("TestWreck");
                                          }};
    w.Step();
    // The Ref turns false when the object is destroyed. After the long step below, w.plane and p
    // both refer to a removed plane and must not be used.
    engine::Ref<engine::GameObject> planeObject = &w.plane->gameObject();
    PlaneSetUp& p = w.plane->planeSetUp;
    p.currentSpeed = 50;
    const Vector3 at = w.plane->transform().position();
    w.plane->Crash();
    // The second call still moves the plane, but finds the timer running and must not spawn
    // another parachute.
    w.plane->Crash();
    EXPECT_TRUE(w.plane->startTimer);
    EXPECT_LT(p.currentSpeed, 50);
    EXPECT_GE(p.currentSpeed, p.minSpeed);
    EXPECT_GT(Vector3::Distance(w.plane->rb->position(), at), 1.5f) << "two steps ahead";
    // The parachute appears within the first Crash call, before any step. The wreck appears only
    // after the wait, together with the plane's removal.
    EXPECT_EQ(parachutes, 1) << "one crash, one parachute";
    EXPECT_EQ(wrecks, 0);
    w.Step(5 * 50);  // past the longest wait, 4 s
    EXPECT_EQ(wrecks, 1);
    EXPECT_FALSE(planeObject) << "the plane is gone";
}

TEST(Plane, ACrashOfARiddenPlaneHangsItsRiderUnderItsOwnParachuteWithTheSolidCollidersOff) {
    PlaneWorld w;
    SoldierAnimator* s = w.Pilot();
    ASSERT_TRUE(s->isPlane);
    w.plane->Crash();
    w.Step();
    const auto chutes = w.world.FindObjectsOfType<ParachuteController>();
    ASSERT_EQ(chutes.size(), 1u) << "the built plane names its parachute";
    ParachuteController* chute = chutes.front();
    EXPECT_EQ(chute->parachuteSetUp.player.get(), &s->gameObject());
    EXPECT_TRUE(s->transform().IsChildOf(chute->parachuteSetUp.playerSlot->transform()));
    for (engine::Collider* c : chute->gameObject().GetComponentsInChildren<engine::Collider>(true)) {
        // The rider now hangs below the parachute, so the search finds the soldier's colliders
        // too. They are skipped along with triggers, and only the parachute's own solid ones must
        // be off.
        if (c->isTrigger() || c->transform().IsChildOf(s->transform())) continue;
        EXPECT_FALSE(c->enabled()) << c->gameObject().name;
    }
}

TEST(PlaneBoarding, ASoldierWaitingBesideIsOfferedThePlaneTheFrameAfterItsRiderBlewItUp) {
    PlaneWorld w;
    SoldierAnimator* rider = w.Pilot();
    ASSERT_TRUE(rider->isPlane);
    w.plane->planeSetUp.accelerationSpeed = 0;
    w.plane->planeSetUp.currentSpeed = 0.01f;  // stays by its place
    SoldierAnimator* waiting = w.Bot(1, w.plane->originalPosition + Vector3{-3.5f, -kGearDrop, -1});
    waiting->stopMovements = true;
    w.Step(3);
    // The reference is cleared while the plane is occupied, so if the volume still offered the
    // plane, the next two steps would set it again.
    waiting->nearbyPlane = nullptr;
    w.Step(2);
    EXPECT_EQ(waiting->nearbyPlane.get(), nullptr) << "an occupied plane is not offered";
    rider->RideVehicle();  // out: the plane blows up and goes back to its place
    // The plane is free as soon as RideVehicle returns, with no step between, which is why a
    // single step is enough for the new offer.
    ASSERT_FALSE(w.plane->interactingWith);
    w.Step();
    EXPECT_EQ(waiting->nearbyPlane.get(), w.plane);
}

TEST(Plane, TricksRollOnlyWithEnoughTurnAndTheirKey) {
    struct Case {
        float horizontal;
        KeyCode key;
        const char* trigger;  // none when empty
    };
    // E needs a turn to the positive side and Q one to the negative side. A turn of 0.1 is too
    // small even with the right key, and -0.3 with E is large enough but on the wrong side.
    const Case cases[] = {
        {0.3f, KeyCode::E, "barrelRollL"},
        {-0.3f, KeyCode::Q, "barrelRollR"},
        {0.1f, KeyCode::E, ""},
        {-0.3f, KeyCode::E, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.trigger);
        PlaneWorld w;
        w.Step();
        w.plane->horizontal = c.horizontal;
        w.input.Press(c.key);
        // The step lets the input system register the press before Tricks is called by hand.
        // Nobody is seated in this test, so the turn value is supplied directly.
        w.Step();
        w.plane->Tricks();
        w.input.Release(c.key);
        // A roll may still be waiting as a set parameter or may already be playing as a state
        // tagged trick, so either counts, both now and after five more steps.
        const bool rolled = w.plane->anim->GetCurrentAnimatorStateInfo(0).IsTag("trick") ||
                            w.plane->anim->GetBool("barrelRollL") || w.plane->anim->GetBool("barrelRollR");
        w.Step(5);
        const bool rolling = w.plane->anim->GetCurrentAnimatorStateInfo(0).IsTag("trick");
        // The trigger name only says whether a roll is expected: an empty one starts with the
        // terminating zero and means none.
        EXPECT_EQ(rolled || rolling, c.trigger[0] != 0);
    }
}

}  // namespace
}  // namespace kestrune::test
