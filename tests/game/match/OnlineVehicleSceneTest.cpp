// Riders of tanks and planes seen through server snapshots and reported in the state line, on the
// match scene built from the assets, without a server: the test hands the snapshots in itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "protocol/WireNumbers.h"
#include "src/Game.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Bullets.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune {
namespace {

using engine::Vector3;

// Map numbers, handed to ReceivedId as its second argument by Join.
constexpr int kShipment = 0;
constexpr int kDesert = 3;

// Writes a coordinate or angle with the protocol's own formatter, so the records built here use
// the wire's number format.
std::string Num(float v) { return protocol::FormatDecimal(v); }

// Bob (id 10, "a") at `at` with angles `angles`; `vehicle` is fields 18 on ("0" on foot).
std::string BobRecord(Vector3 at, Vector3 angles, const std::string& vehicle, const std::string& shots = "0") {
    // The key "a" is field 0, so the position is fields 1 to 3, the angles 4 to 6, the shots field
    // 8 and the name field 16.
    return "a=" + Num(at.x) + "=" + Num(at.y) + "=" + Num(at.z) + "=" + Num(angles.x) + "=" + Num(angles.y) + "=" +
           Num(angles.z) + "=0=" + shots + "=0=07=1=0=0=0=0=Bob=0=" + vehicle;
}
// Bob's record, then the own player's (id 2), the two team totals and 95 seconds on the timer.
std::string Snapshot(const std::string& bob) {
    return bob + "+2=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0+|+-1=0|-2=0+95";
}

class OnlineVehicles : public test::MatchScene {
protected:
    // Order matters: the id and map come before the first snapshot, and that snapshot creates
    // Bob's soldier on foot, so each test's own records reach a soldier that already exists.
    void Join(int mapNum) {
        LaunchOptions o;
        o.headless = true;
        // This address is refused, so no transport runs beside the snapshots handed in.
        o.connect = "no server/here";
        o.name = "Ann";
        Load(o);
        Step();
        // Id 2 must match the own record in Snapshot.
        nm->ReceivedId(2, mapNum, 0);
        Step();
        nm->UpdatePlayers(Snapshot(BobRecord({0, 0.2f, 0}, {}, "0")));
        Step();
        ASSERT_NE(nm->FindRecord(10), nullptr);
        bob = nm->FindRecord(10)->player.get();
        ASSERT_NE(bob, nullptr);
    }
    void Send(const std::string& bobRecord, int frames = 1) {
        nm->UpdatePlayers(Snapshot(bobRecord));
        Step(frames);
    }
    int Rounds() { return static_cast<int>(world.FindObjectsOfType<Bullets>().size()); }
    // Belongs to the scene. It stays valid only while snapshots keep naming id 10, because a
    // soldier missing from one is removed.
    SoldierAnimator* bob = nullptr;
};

TEST_F(OnlineVehicles, ARemoteTankRiderBoardsTurnsTheHeadAndGunFiresAndIsBlownUpAndLeaves) {
    Join(kShipment);
    ASSERT_GE(nm->map->tanks.size(), 2u);
    TankController* tank = nm->map->tanks[1].get();
    const Vector3 at = tank->transform().position();
    const Vector3 angles = tank->transform().eulerAngles();

    // State 1 is a tank, followed by its index in map->tanks, the head's yaw and the gun's tilt.
    Send(BobRecord(at, angles, "1=1=0=0"));
    ASSERT_TRUE(bob->isVehicle);
    EXPECT_FALSE(bob->isPlane);
    EXPECT_EQ(bob->nearbyTank.get(), tank);
    EXPECT_TRUE(tank->interactingWith);
    EXPECT_EQ(tank->Rider(), bob);

    // Riding: the head's world yaw and the gun's tilt follow the record; the tank slides 5 units.
    Send(BobRecord(at + Vector3{5, 0, 0}, angles, "1=1=45=-10", "2|7"), 20);
    EXPECT_NEAR(tank->tankSetUp.tankHead->transform().eulerAngles().y, 45, 0.1f);
    EXPECT_NEAR(tank->GunTilt(), -10, 0.1f);
    // After 20 frames the tank must have left its place without overshooting the 5 units; the
    // extra 0.1 is tolerance.
    const float moved = Vector3::Distance(tank->transform().position(), at);
    EXPECT_GT(moved, 0.5f);
    EXPECT_LT(moved, 5.1f);
    // Two shots were reported: within these 20 frames one is fired and the other stays in
    // shootingCumulatedStorage.
    EXPECT_EQ(bob->counters.shotsFired, 1) << "the reported shots come out at the cannon's cadence";
    EXPECT_EQ(bob->shootingCumulatedStorage, 1);

    // Far off, the tank jumps.
    Send(BobRecord(at + Vector3{20, 0, 0}, angles, "1=1=45=-10"));
    // Only one frame has run, so a slide over this distance would still be far from the target.
    EXPECT_LT(Vector3::Distance(tank->transform().position(), at + Vector3{20, 0, 0}), 0.3f);

    // State 3 carries no vehicle number: it ends the current ride as a blow-up, which puts the
    // tank back at its original position.
    Send(BobRecord(at, angles, "3"));
    EXPECT_FALSE(bob->isVehicle);
    EXPECT_FALSE(tank->interactingWith);
    EXPECT_EQ(tank->timesDestroyed, 1);
    EXPECT_LT(Vector3::Distance(tank->transform().position(), tank->originalPosition), 0.3f);

    // Aboard again, then on foot: state 0 lets him off without a blow-up.
    Send(BobRecord(at, angles, "1=1=0=0"));
    ASSERT_TRUE(bob->isVehicle);
    Send(BobRecord(at, angles, "0"));
    EXPECT_FALSE(bob->isVehicle);
    EXPECT_EQ(tank->timesDestroyed, 1);
}

TEST_F(OnlineVehicles, ARemotePlaneRiderSetsItsSpeedSlidesWithin25JumpsBeyondAndBlowsItUp) {
    Join(kDesert);
    ASSERT_GE(nm->map->airplanes.size(), 1u);
    PlaneController* plane = nm->map->airplanes[0].get();
    const Vector3 start = plane->transform().position();
    const Vector3 angles = plane->transform().eulerAngles();

    // Walking up to it first: the slide toward the walk's end must not pull him out of his seat.
    Send(BobRecord(start + Vector3{3, 0, -3}, angles, "0"), 2);
    // State 2 is a plane, followed by its index in map->airplanes and its speed.
    Send(BobRecord(start, angles, "2=0=40"));
    ASSERT_TRUE(bob->isPlane);
    // Gives a slide left over from the walk time to show itself before the seat is checked.
    Step(30);
    EXPECT_LT(Vector3::Distance(bob->transform().position(), plane->planeSetUp.playerSlot->transform().position()),
              0.05f);
    EXPECT_EQ(bob->nearbyPlane.get(), plane);
    EXPECT_TRUE(plane->interactingWith);
    Send(BobRecord(start, angles, "2=0=55.5", "3|1"), 30);
    EXPECT_FLOAT_EQ(plane->planeSetUp.currentSpeed, 55.5f);
    EXPECT_TRUE(plane->rb->isKinematic) << "placed by the snapshots, not flown here";
    EXPECT_EQ(bob->counters.shotsFired, 3) << "three volleys, a frame or more apart";

    struct Case {
        float off;
        bool jumps;
    };
    // The target is also 10 units higher, so the distances are about 22.4 (20 along z) and 31.6
    // (30 along z), one on each side of the 25 limit.
    for (Case c : {Case{20, false}, Case{30, true}}) {
        SCOPED_TRACE(c.off);
        // Read anew for each case, since the previous one moved the plane.
        const Vector3 from = plane->transform().position();
        const Vector3 to = from + Vector3{0, 10, c.off};
        const Vector3 target = to;
        Send(BobRecord(target, angles, "2=0=55.5"));
        // Measured one frame after the snapshot: a jump has arrived by then, a slide is still on
        // its way.
        const float left = Vector3::Distance(plane->transform().position(), target);
        if (c.jumps)
            EXPECT_LT(left, 1e-3f);
        else
            EXPECT_GT(left, 1.0f);
        Step(60);  // past the 2.5 × callTime of every task
    }

    // Sent at the plane's present place, so the return to the start comes from the blow-up and not
    // from the record's position.
    Send(BobRecord(plane->transform().position(), angles, "3"));
    EXPECT_FALSE(bob->isVehicle);
    EXPECT_FALSE(plane->interactingWith);
    EXPECT_EQ(plane->timesDestroyed, 1);
    EXPECT_LT(Vector3::Distance(plane->transform().position(), start), 1e-3f);
}

TEST_F(OnlineVehicles, ARecordNamingAVehicleTheMapLacksIsDroppedWithoutBoarding) {
    Join(kShipment);
    // Tank 7 is not on this map, so the record is refused and Bob stays on foot.
    Send(BobRecord({0, 0.2f, 0}, {}, "1=7=0=0"));
    EXPECT_TRUE(engine::Log::Contains("dropped snapshot"));
    EXPECT_FALSE(bob->isVehicle);
    Send(BobRecord({0, 0.2f, 0}, {}, "2=0=20"));  // Shipment has no plane
    EXPECT_FALSE(bob->isVehicle);
}

// Covers both directions for the own player: what GetPlayerData reports while he rides, and where
// damage from a snapshot goes.
TEST_F(OnlineVehicles, TheStateLineCarriesTheRiddenVehicleAndDamageLowersItsHealth) {
    Join(kDesert);
    SoldierAnimator* me = nm->player.get();
    ASSERT_NE(me, nullptr);
    struct Case {
        const char* name;
        bool plane;
        std::size_t fields;
        const char* state;
    };
    // Seventeen soldier fields come first, then four for a tank (21) or three for a plane (20).
    // The tank goes first because leaving the plane marks the rider as diedFromVehicle.
    for (Case c : {Case{"tank", false, 21, "1"}, Case{"plane", true, 20, "2"}}) {
        SCOPED_TRACE(c.name);
        if (c.plane)
            me->nearbyPlane = nm->map->airplanes[1].get();
        else
            me->nearbyTank = nm->map->tanks[2].get();
        // RideVehicle works as a toggle: it boards the nearby vehicle set above, and called again
        // below it gets him out.
        me->RideVehicle();
        ASSERT_TRUE(me->isVehicle);
        ASSERT_EQ(me->isPlane, c.plane);
        Step();
        const std::string line = nm->GetPlayerData();
        std::vector<std::string> f;
        std::size_t from = 0;
        // Splits at each "="; the piece after the last one is added below the loop.
        for (std::size_t at; (at = line.find('=', from)) != std::string::npos; from = at + 1)
            f.push_back(line.substr(from, at - from));
        f.push_back(line.substr(from));
        ASSERT_EQ(f.size(), c.fields) << line;
        // The own line has no id in front, so the state is at index 17, not 18 as in BobRecord.
        EXPECT_EQ(f[17], c.state);
        EXPECT_EQ(f[18], c.plane ? "1" : "2") << "the vehicle's number on the map";
        const engine::GameObject& v = c.plane ? nm->map->airplanes[1]->gameObject() : nm->map->tanks[2]->gameObject();
        // While riding, the reported position is the vehicle's.
        EXPECT_NEAR(std::stof(f[0]), v.transform().position().x, 0.01f);

        // Damage reported against the rider lands on the vehicle.
        float& health = c.plane ? nm->map->airplanes[1]->health : nm->map->tanks[2]->health;
        const float soldierBefore = me->health;
        const float before = health;
        // Spawn protection would otherwise keep the damage from counting.
        me->immuneTimer = 0;
        // Field 12 of the own record holds the damage, 30 by Bob (id 10).
        nm->UpdatePlayers("2=0=0=0=0=0=0=0=0=0=00=0=30|Bob|10=0=0=0=Ann=0=0+|+-1=0|-2=0+95");
        EXPECT_FLOAT_EQ(health, before - 30);
        EXPECT_FLOAT_EQ(me->health, soldierBefore);

        if (c.plane) {
            me->RideVehicle();  // out of a plane: it blows up
            EXPECT_TRUE(me->diedFromVehicle);
            // Once the plane is blown up the line ends with the state, with no vehicle fields
            // after it.
            EXPECT_EQ(nm->GetPlayerData().substr(nm->GetPlayerData().rfind('=') + 1), "3");
        } else {
            me->RideVehicle();
            // Leaves only the plane nearby for the next case.
            me->nearbyTank = nullptr;
        }
        EXPECT_FALSE(me->isVehicle);
    }
}

}  // namespace
}  // namespace kestrune
