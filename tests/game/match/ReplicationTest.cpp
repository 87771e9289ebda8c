// A remote soldier following its record: slides over the poll time, jumps beyond the snap distance
// and on a respawn (and stays there), slides without stopping when snapshots come far apart, and
// replays each shooting report once, never one from before the first snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "protocol/Snapshot.h"
#include "src/arena/SoldierData.h"
#include "src/match/Replication.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

constexpr float pollTime = 0.05f * 2.5f;
constexpr float dt = 0.03f;

class Replication : public ::testing::Test {
protected:
    std::optional<engine::World> world{std::in_place};
    engine::ScriptedInput script;
    SoldierAnimator* soldier = nullptr;
    SoldierData record;
    protocol::SnapshotRecord received;  // what the latest snapshot said of the player

    void Receive(bool firstTime = false) { record.UpdatePlayer(received, pollTime, firstTime); }

    void SetUp() override {
        testing::ResetTestSettings();
        engine::World::BuildScope scope(*world);
        soldier = world->CreateObject("Remote")->AddComponent<SoldierAnimator>();
        // Without an id the soldier's own frame leaves its pose alone, so only replication moves it.
        soldier->playerId = -1;
        record.player = soldier;
        Frame();
    }
    void Frame() {
        world->input().BeginFrame(script.NextFrame(), dt);
        world->Step(dt);
    }
    engine::Vector3 Position() const { return soldier->transform().position(); }
};

TEST_F(Replication, SlidesWithinTheSnapDistanceAndJumpsBeyondIt) {
    struct Case {
        float distance;
        bool jumps;
    } cases[] = {{8, false}, {8.9f, false}, {9.5f, true}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        soldier->transform().SetPosition({0, 0, 0});
        soldier->gunRotation = 0;
        received.position[0] = c.distance;
        received.angles[0] = -20;
        received.angles[1] = 90;
        received.angles[2] = 4;
        Receive();
        if (c.jumps) {
            EXPECT_FLOAT_EQ(Position().x, c.distance);
            EXPECT_FLOAT_EQ(soldier->gunRotation, -20);
            EXPECT_NEAR(soldier->transform().eulerAngles().y, 90, 0.01f);
        } else {
            EXPECT_FLOAT_EQ(Position().x, 0);  // the first step is the start
            Frame();
            EXPECT_NEAR(Position().x, c.distance * dt / pollTime, 1e-3f);
            EXPECT_NEAR(soldier->gunRotation, -20 * dt / pollTime, 1e-3f);
        }
        for (int i = 0; i < 10; ++i) Frame();
        // The slide's last step is the last frame before the poll time ran out, short of the target.
        const float last = c.jumps ? c.distance : c.distance * (4 * dt) / pollTime;
        EXPECT_NEAR(Position().x, last, 1e-3f);
    }
}

TEST_F(Replication, ARespawnIsShownAsAJumpEvenNearby) {
    soldier->transform().SetPosition({0, 0, 0});
    received.dying = true;
    Receive();
    EXPECT_TRUE(soldier->dying);
    soldier->dyingAnimating = true;
    for (int i = 0; i < 6; ++i) Frame();

    received.dying = false;
    received.position[0] = 3;
    received.moving = true;
    Receive();
    EXPECT_FLOAT_EQ(Position().x, 3);
    EXPECT_FALSE(soldier->dying);
    EXPECT_FALSE(soldier->dyingAnimating);
    EXPECT_TRUE(soldier->movingForward);
}

// Snapshots every two frames keep two slides running; a jump must not be pulled back by them.
TEST_F(Replication, AJumpAmongRunningSlidesStaysWhereItLanded) {
    struct Case {
        const char* what;
        bool respawn;
        float to;
    } cases[] = {{"respawn nearby", true, 3.5f}, {"respawn far", true, -30}, {"beyond the snap distance", false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soldier->transform().SetPosition({0, 0, 0});
        received = {};
        record.deltaDying = false;
        for (int step = 1; step <= 3; ++step) {
            received.position[0] = static_cast<float>(step);
            received.dying = c.respawn && step == 3;
            Receive();
            Frame();
            Frame();
        }
        received.dying = false;
        received.position[0] = c.to;
        Receive();
        for (int i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(Position().x, c.to) << "frame " << i;
            Frame();
        }
    }
}

TEST(SnapshotSpacing, InterpolationFollowsTheSpacingSeenWithinItsBounds) {
    constexpr float callTime = 0.05f;
    struct Case {
        const char* what;
        std::vector<float> gaps;
        float low, high;
    } cases[] = {
        {"none yet", {}, 0.125f, 0.125f},
        {"a quick link: callTime apart", std::vector<float>(40, 0.05f), 0.125f, 0.125f},
        {"a slow link: 0.25 s ± 0.05",
         {0.2f, 0.3f, 0.25f, 0.2f, 0.3f, 0.25f, 0.2f, 0.3f, 0.25f, 0.25f, 0.2f, 0.3f},
         0.3f,
         0.5f},
        {"after a lost packet's wait", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.7f}, 0.45f, 0.8f},
        {"a long silence", {7.0f, 9.0f}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnapshotSpacing spacing;
        for (float gap : c.gaps) spacing.Add(gap);
        EXPECT_GE(spacing.InterpolationTime(callTime), c.low - 1e-4f);
        EXPECT_LE(spacing.InterpolationTime(callTime), c.high + 1e-4f);
    }
}

// Snapshots 8 frames apart (a slow round trip): with slides of callTime × 2.5 the soldier would rush
// for 4 frames and stand for 4; sliding for the spacing seen, it keeps walking.
TEST_F(Replication, FarApartSnapshotsShowASteadyWalk) {
    SnapshotSpacing spacing;
    soldier->transform().SetPosition({0, 0, 0});
    constexpr int framesApart = 8;
    constexpr float stepPerSnapshot = 1;
    int still = 0;
    float fastest = 0;
    for (int snapshot = 1; snapshot <= 20; ++snapshot) {
        if (snapshot > 1) spacing.Add(framesApart * dt);
        received.position[0] = snapshot * stepPerSnapshot;
        record.UpdatePlayer(received, spacing.InterpolationTime(0.05f), false);
        for (int i = 0; i < framesApart; ++i) {
            const float before = Position().x;
            Frame();
            const float moved = Position().x - before;
            if (snapshot > 5) {
                if (moved < 1e-4f) ++still;
                fastest = std::max(fastest, moved);
            }
        }
    }
    EXPECT_EQ(still, 0) << "frames the walking soldier stood still";
    EXPECT_LE(fastest, 1.5f * stepPerSnapshot / framesApart);
}

TEST_F(Replication, EachShootingReportIsReplayedOnceAndNoneFromBeforeTheFirstSnapshot) {
    struct Step {
        int count, code;
        bool firstTime;
        int storedAfter;
    } steps[] = {
        {3, 7, true, 0},   // reported before this client joined
        {2, 8, false, 2},  // a new report
        {2, 8, false, 2},  // the same report again
        {5, 9, false, 7},
    };
    for (const Step& s : steps) {
        received.hasShots = true;
        received.shotCount = s.count;
        received.shotCode = s.code;
        Receive(s.firstTime);
        EXPECT_EQ(soldier->shootingCumulatedStorage, s.storedAfter) << "code " << s.code;
        EXPECT_EQ(record.deltaShootingCode, s.code);
    }
    // A record without a report leaves the last one replayed.
    received.hasShots = false;
    received.shotCount = 0;
    received.shotCode = 0;
    Receive();
    EXPECT_EQ(soldier->shootingCumulatedStorage, 7);
    EXPECT_EQ(record.deltaShootingCode, 9);
}

TEST_F(Replication, DyingSoldiersDoNotWalk) {
    received.moving = true;
    received.running = true;
    received.dying = true;
    Receive();
    EXPECT_FALSE(soldier->movingForward);
    EXPECT_FALSE(soldier->running);
}

}  // namespace
}  // namespace kestrune
