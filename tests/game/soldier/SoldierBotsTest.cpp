#include <cmath>
#include <functional>

#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Degrees between the soldier's facing and the way to a point, on the ground plane.
float AngleTo(const SoldierAnimator* s, Vector3 point) {
    const Vector3 f = s->transform().forward();
    const Vector3 to = point - s->transform().position();
    const float a = std::atan2(f.x, f.z) - std::atan2(to.x, to.z);
    return std::fabs(std::remainder(a * engine::Mathf::Rad2Deg, 360.0f));
}

float Yaw(const SoldierAnimator* s) { return s->transform().eulerAngles().y; }

// Soldiers made as the match manager makes bots, past their respawn protection, holding their
// weapon, placed where a case wants them and facing +Z. Targets are held still so only the bot
// under test acts.
struct BotScene {
    SoldierTestWorld w;
    SoldierAnimator* bot = nullptr;

    SoldierAnimator* Add(int id, Vector3 at) {
        SoldierAnimator* s = w.Bot(id, at);
        s->stopMovements = true;
        return s;
    }
    void Settle() {
        w.Step(70);  // respawn protection over, weapon in hand
        for (SoldierAnimator* s : w.world.FindObjectsOfType<SoldierAnimator>()) {
            s->randomBotRotation = 0;
            s->health = s->maxHealth;
            s->transform().SetRotation(Quaternion::identity());
            if (s->rb) s->rb->SetVelocity(Vector3::zero());
        }
        bot->stopMovements = false;
    }
    void Wall(Vector3 at, Vector3 size) {
        engine::GameObject* o = w.world.CreateObject("Wall");
        o->transform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
    }
};

TEST(BotTarget, ShootsAndFacesOnlyAnEnemyItMayHit) {
    const Vector3 enemyAt{8, 0, 0};  // abreast, to the right
    struct Case {
        const char* name;
        std::function<void(BotScene&, SoldierAnimator* enemy)> arrange;
        bool engages;
    };
    const Case cases[] = {
        {"an enemy in the open", [](BotScene&, SoldierAnimator*) {}, true},
        {"a team-mate", nullptr, false},
        {"an enemy behind a wall",
         [](BotScene& s, SoldierAnimator*) {
             s.Wall({4, 1, 0}, {0.4f, 4, 6});
         },
         false},
        {"an enemy in a plane", [](BotScene&, SoldierAnimator* e) { e->isPlane = true; }, false},
        {"an enemy under spawn protection", [](BotScene&, SoldierAnimator* e) { e->immuneTimer = 100; }, false},
        {"an enemy respawning", [](BotScene&, SoldierAnimator* e) { e->respawningInProgress = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotScene s;
        s.bot = s.Add(2, {0, 0, 0});
        SoldierAnimator* enemy = s.Add(c.arrange ? 3 : 4, enemyAt);
        s.Settle();
        if (c.arrange) c.arrange(s, enemy);
        const float health = enemy->health;
        s.w.Step(40);
        if (c.engages) {
            EXPECT_GT(s.bot->counters.shotsFired, 0);
            EXPECT_LT(enemy->health, health);
            EXPECT_LT(AngleTo(s.bot, enemy->transform().position()), 10.0f);
        } else {
            EXPECT_EQ(s.bot->counters.shotsFired, 0);
            EXPECT_FALSE(s.bot->hasEnemy);
            EXPECT_GT(AngleTo(s.bot, enemy->transform().position()), 60.0f) << "it turned toward the enemy";
        }
    }
}

// A soldier within 1.5 is passed over, even when it is the only one; one farther off is chosen.
TEST(BotTarget, ASoldierWithinArmsLengthIsNeverTheTarget) {
    for (bool fartherEnemy : {false, true}) {
        SCOPED_TRACE(fartherEnemy ? "with an enemy farther off" : "alone with it");
        BotScene s;
        s.bot = s.Add(2, {0, 0, 0});
        SoldierAnimator* near = s.Add(3, {1.2f, 0, 0.3f});
        SoldierAnimator* far = fartherEnemy ? s.Add(5, {-6, 0, 3}) : nullptr;
        s.Settle();
        const float nearHealth = near->health;
        for (int i = 0; i < 60; ++i) {
            s.w.Step();
            // It keeps at the bot's side while the bot walks.
            near->transform().SetPosition(s.bot->transform().position() + Vector3{1.2f, 0, 0.3f});
        }
        EXPECT_EQ(near->health, nearHealth);
        if (far) {
            EXPECT_GT(s.bot->counters.shotsFired, 0);
            EXPECT_LT(AngleTo(s.bot, far->transform().position()), 10.0f);
        } else {
            EXPECT_EQ(s.bot->counters.shotsFired, 0);
        }
    }
}

// With nobody to fight and nothing ahead, a bot walks straight at 2.5 × its multiplier, and only
// the jitter of about one frame in ten turns it, by a fraction of a degree each time.
TEST(BotWander, AClearWayIsWalkedStraightWithJitter) {
    BotScene s;
    s.bot = s.Add(2, {0, 0, 0});
    s.Add(4, {0, 0, -30});  // a team-mate behind
    s.Settle();
    const Vector3 start = s.bot->transform().position();
    const float startYaw = Yaw(s.bot);
    int turned = 0;
    const int frames = 400;
    for (int i = 0; i < frames; ++i) {
        const float before = Yaw(s.bot);
        s.w.Step();
        EXPECT_TRUE(s.bot->botMoving);
        if (std::fabs(std::remainder(Yaw(s.bot) - before, 360.0f)) > 1e-3f) ++turned;
    }
    EXPECT_NEAR(static_cast<float>(turned) / frames, 0.1f, 0.05f);
    EXPECT_LT(std::fabs(std::remainder(Yaw(s.bot) - startYaw, 360.0f)), 8.0f);
    const Vector3 end = s.bot->transform().position();
    const float walked = Vector3::Distance({end.x, 0, end.z}, {start.x, 0, start.z});
    const float expected = 2.5f * s.bot->botRandomMultiplier * frames * SoldierTestWorld::dt;
    EXPECT_NEAR(walked, expected, 0.05f * expected);
    EXPECT_TRUE(s.bot->movingForward);
}

// A wall just ahead stops the bot and turns it on the spot at about 200 degrees a second until the
// way is clear; one farther ahead only bends its walk at about 33.
TEST(BotWander, ObstaclesAheadTurnTheBot) {
    struct Case {
        const char* name;
        float wallZ;
        float minRate, maxRate;  // degrees per second
        bool stops;
    };
    const Case cases[] = {{"a wall just ahead", 1.3f, 150, 230, true}, {"a wall farther ahead", 4.5f, 20, 45, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotScene s;
        s.bot = s.Add(2, {0, 0, 0});
        s.Wall({0, 1, c.wallZ}, {8, 3, 0.4f});
        s.Settle();
        const float startYaw = Yaw(s.bot);
        s.w.Step(5);
        EXPECT_EQ(s.bot->botMoving, !c.stops);
        if (c.stops) {
            EXPECT_FALSE(s.bot->moving);
            EXPECT_LT(s.bot->rb->velocity().magnitude(), 1e-3f);
        }
        const float rate = std::fabs(std::remainder(Yaw(s.bot) - startYaw, 360.0f)) / (5 * SoldierTestWorld::dt);
        EXPECT_GT(rate, c.minRate);
        EXPECT_LT(rate, c.maxRate);
        // It gets around: a few seconds later it is walking again, and not into the wall.
        s.w.Step(150);
        EXPECT_TRUE(s.bot->botMoving);
        EXPECT_LT(s.bot->transform().position().z, c.wallZ);
    }
}

// The bot logic can steer the own soldier online too: it walks, faces an enemy it sees and fires,
// and its hits go into the damage reported to the server, not into the enemy's health.
TEST(BotPlayer, SteersTheOwnSoldierOnline) {
    SoldierTestWorld w;
    w.master->isSinglePlayer = false;
    w.SetSpawnPoints({{0, 0, -30}});
    SoldierAnimator* me = w.LocalPlayer(0);
    me->useBotControls = true;
    SoldierAnimator* enemy = w.Bot(1);
    enemy->isLocalBot = false;  // stands in for a remote soldier here
    enemy->stopMovements = true;
    w.Step(70);
    me->transform().SetPosition({0, 0, 0});
    me->transform().SetRotation(Quaternion::identity());
    me->randomBotRotation = 0;
    enemy->transform().SetPosition({-5, 0, 5});
    const float enemyHealth = enemy->health;
    w.Step(100);
    EXPECT_LT(AngleTo(me, enemy->transform().position()), 10.0f);
    EXPECT_GT(me->counters.shotsFired, 0);
    EXPECT_GT(me->counters.hits, 0);
    EXPECT_GT(me->damagedTargets[1], 0);
    EXPECT_EQ(enemy->health, enemyHealth);
    EXPECT_GT(me->shootingCumulationDelta, 0);
}

}  // namespace
}  // namespace kestrune::test
