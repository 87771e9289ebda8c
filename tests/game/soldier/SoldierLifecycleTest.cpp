/*
 * Checks a soldier's life from the choice of a spawn point through death, protection and respawn
 * to regeneration, skin, weapon and perks. Each case gets a fresh SoldierTestWorld, so settings,
 * player records and the random seed do not leak between cases. Spawn choices are called directly
 * under known seeds, while the timed rules are observed by stepping frames of 0.02 s. Tests that
 * need a settled soldier first step about 70 frames, since a new soldier is still inside its first
 * respawn. Teams follow the id: even ids are together on one side and odd ids on the other.
 */
#include <algorithm>
#include <set>

#include "engine/render/TextMesh.h"
#include "src/soldier/SoldierSettings.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Vector3;

// The first draw of a spawn choice, replayed from the same seed.
int FirstDraw(std::uint32_t seed, int count) {
    // Seeding restarts the sequence, so callers must seed again before the code under test draws.
    engine::Random::InitState(seed);
    return engine::Random::Range(0, count);
}

// Both cases leave no living enemy to measure distances from, so the choice falls back to a plain
// draw over all five points. The bot itself stands on the first point, which must not count as
// taken.
TEST(SoldierSpawn, WithoutLivingRecordsOrEnemiesTheFirstDrawIsUsed) {
    struct Case {
        const char* name;
        bool enemy;
        bool everyoneDying;
    };
    const Case cases[] = {{"no enemy at all", false, false}, {"an enemy, but every record dying", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoldierTestWorld w;
        const std::vector<Vector3> points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
        w.SetSpawnPoints(points);
        SoldierAnimator* me = w.Bot(2);
        if (c.enemy) w.Bot(3, {0, 0, 0});
        // Covers every record, the bot's own included; in the second case this also stops the
        // enemy at the origin from occupying its point.
        for (auto& [id, record] : w.master->playerInformation) record.dying = c.everyoneDying;
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            const int expected = FirstDraw(seed, 5);
            // FirstDraw has already used up a number, so without this second seeding the two draws
            // would differ.
            engine::Random::InitState(seed);
            EXPECT_EQ(me->ChooseSpawnPosition(), points[static_cast<std::size_t>(expected)]) << "seed " << seed;
        }
    }
}

TEST(SoldierSpawn, WithOneEnemyOnlyPointsFarFromItAreCandidates) {
    SoldierTestWorld w;
    // Distances to the enemy 0 … 40; the farthest is 40, so only points beyond 40 / 1.7 = 23.5 qualify.
    const std::vector<Vector3> points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    w.SetSpawnPoints(points);
    SoldierAnimator* me = w.Bot(2);
    w.Bot(3, {0, 0, 0});
    // It stands 5 units from the last point: near enough to spoil that point if it were taken for
    // an enemy, but too far to occupy it.
    w.Bot(4, {40, 0, 5});  // a team-mate does not count
    std::set<float> chosen;
    // Sixty seeds make it practically certain that both candidates turn up, so the set comparison
    // catches a missing point as well as a wrong one.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        engine::Random::InitState(seed);
        chosen.insert(me->ChooseSpawnPosition().x);
    }
    EXPECT_EQ(chosen, (std::set<float>{30, 40}));
}

// With the enemy at the origin, the candidates are again the points at 30 and 40. Half a unit off
// still counts as standing on a point, while 2 units beside it does not. When both are taken, the
// choice drops below the 23.5 limit and settles on 20.
TEST(SoldierSpawn, APointSomeoneStandsOnGoesToTheNextFreeOne) {
    struct Case {
        const char* name;
        std::vector<Vector3> standing;  // team-mates, living
        std::set<float> expected;
    };
    const Case cases[] = {
        {"one candidate taken: the other candidate", {{40, 0, 0}}, {30}},
        {"both candidates taken: the free point farthest from the enemy", {{40, 0, 0}, {30, 0, 0.5f}}, {20}},
        {"a soldier beside, not on, the point leaves it free", {{40, 0, 2}}, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoldierTestWorld w;
        w.SetSpawnPoints({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
        SoldierAnimator* me = w.Bot(2);
        w.Bot(3, {0, 0, 0});
        int id = 4;
        for (Vector3 at : c.standing) {
            w.Bot(id, at);
            // Steps of two keep the ids even, so every bystander is a team-mate and the enemy
            // distances stay unchanged.
            id += 2;
        }
        std::set<float> chosen;
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            engine::Random::InitState(seed);
            chosen.insert(me->ChooseSpawnPosition().x);
        }
        EXPECT_EQ(chosen, c.expected);
    }
}

TEST(SoldierSpawn, NoSpawnPointsKeepsThePositionInsteadOfFailing) {
    SoldierTestWorld w;
    SoldierAnimator* me = w.Bot(2, {5, 0, 5});
    // Cleared only after the bot is made and placed, so the position it must keep is already (5,
    // 0, 5).
    w.SetSpawnPoints({});
    EXPECT_EQ(me->ChooseSpawnPosition(), Vector3(5, 0, 5));
    EXPECT_TRUE(engine::Log::Contains("no spawn points"));
}

TEST(SoldierLife, DeathStartsAProtectedRespawnAfterTheCountdown) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step(70);  // past the first respawn's 1.2 s
    ASSERT_FALSE(s->respawningInProgress);
    s->health = -5;
    w.Step();
    ASSERT_TRUE(s->dying);
    ASSERT_TRUE(s->dyingAnimating);
    // The countdown's delay is drawn from 2.9 … 3.7 s; protection lasts 2.5 s beyond it.
    const float delay = s->immuneTimer - 2.5f;
    EXPECT_GE(delay, 2.9f - 1e-4f);
    EXPECT_LE(delay, 3.7f + 1e-4f);
    w.Step();
    EXPECT_TRUE(s->animator->GetCurrentAnimatorStateInfo(0).IsName("die"));

    // Starts at 1 because one frame has already run since the death was seen. The cap of 400
    // frames, 8 s, ends the loop if the respawn never comes.
    int frames = 1;
    while (s->dying && frames < 400) {
        w.Step();
        ++frames;
    }
    ASSERT_FALSE(s->dying);
    // The sooner of the countdown (delay plus one frame) and the 3.5 s dying fallback.
    const float respawnedAfter = frames * SoldierTestWorld::dt;
    // A delay of 3.0 s respawns after about 3.02 s, while one of 3.6 s is overtaken by the
    // fallback at about 3.52 s.
    EXPECT_NEAR(respawnedAfter, std::min(delay + SoldierTestWorld::dt, 3.5f + SoldierTestWorld::dt),
                2 * SoldierTestWorld::dt);
    EXPECT_TRUE(s->respawningInProgress);
    EXPECT_FLOAT_EQ(s->health, s->maxHealth);
    EXPECT_GT(s->immuneTimer, 2.0f);

    // 61 frames are 1.22 s, just past the 1.2 s respawn. With a delay of 3.0 s, about 2.48 s of
    // protection remained at the respawn, so some 1.26 s is still left here.
    w.Step(61);
    EXPECT_FALSE(s->respawningInProgress);
    EXPECT_GT(s->immuneTimer, 0.0f);
}

TEST(SoldierLife, HealthAtZeroDuringProtectionKillsOnlyWhenItEnds) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step(70);
    s->immuneTimer = 1.0f;
    // Even at 5.02 per second, one second of regeneration only brings −20 to about −15.
    s->health = -20;  // regeneration cannot lift it above zero within the protection
    float left = s->immuneTimer;
    while (!s->dying && left > -1) {
        // Taken before the step, so after the loop it holds the protection left at the start of
        // the fatal frame.
        left = s->immuneTimer;
        w.Step();
    }
    // It dies on the frame the protection runs out, not before: a frame's time was all that was left.
    EXPECT_TRUE(s->dying);
    EXPECT_LE(left, SoldierTestWorld::dt + 1e-4f);
    EXPECT_GT(left, 0.0f);
    EXPECT_LE(s->health, 0.0f);
}

// Regeneration is added whole whenever health is below the maximum, without clamping. In mode 0 a
// frame adds 5.02 × 0.02 = 0.1004, so starting 0.01 short ends about 0.09 above; in mode 1 it adds
// 0.0384 and ends about 0.028 above.
TEST(SoldierLife, RegenerationMayPassMaxHealthInOneFrame) {
    struct Case {
        int gameMode;
        float rate;
    };
    for (const Case c : {Case{0, 5.02f}, Case{1, 1.92f}}) {
        SCOPED_TRACE(c.gameMode);
        SoldierTestWorld w;
        SoldierAnimator* s = w.LocalPlayer();
        w.master->gameMode = c.gameMode;
        s->health = s->maxHealth - 0.01f;
        w.Step();
        EXPECT_NEAR(s->health, s->maxHealth - 0.01f + c.rate * SoldierTestWorld::dt, 1e-4f);
        EXPECT_GT(s->health, s->maxHealth);
        w.Step();
        EXPECT_NEAR(s->health, s->maxHealth - 0.01f + c.rate * SoldierTestWorld::dt, 1e-4f);  // no further rise
    }
}

TEST(SoldierLife, NameTagsOnlyOverTeamMatesAndEnemyIconsHidden) {
    SoldierTestWorld w;
    SoldierAnimator* me = w.LocalPlayer(0);
    SoldierAnimator* mate = w.Bot(2);
    SoldierAnimator* enemy = w.Bot(1);
    // Written to the player record before the bot's first frame, since the tag takes its text from
    // there.
    w.master->playerInformation[2].playerName = "Bot_2";
    w.Step(2);
    EXPECT_FALSE(me->avatar);
    ASSERT_TRUE(mate->avatar);
    EXPECT_FALSE(enemy->avatar);
    auto* name = mate->avatar->transform().GetChild(1)->gameObject().GetComponent<engine::TextMesh>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "Bot_2");
    EXPECT_TRUE(mate->mapIcon->enabled());
    EXPECT_FALSE(enemy->mapIcon->enabled());
    EXPECT_EQ(mate->mapIcon->transform().position(), mate->transform().position() + Vector3(0, 53.1f, 0));
}

// The id's parity picks the skin, and only that skin's root bone may be bound. The child lookups
// below pin the bone hierarchy, so reordering children in the template breaks them.
TEST(SoldierLife, SkinFollowsTheTeamAndBindsItsBones) {
    SoldierTestWorld w;
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        SoldierAnimator* s = w.Bot(id);
        w.Step();
        EXPECT_EQ(static_cast<int>(s->soldierCountry), id % 2);
        EXPECT_EQ(static_cast<bool>(s->russianRootbone), id % 2 == 0);
        EXPECT_EQ(static_cast<bool>(s->americanRootbone), id % 2 == 1);
        ASSERT_TRUE(s->leftArm && s->rightLeg && s->bodyPartsParent && s->head && s->gunAnchor && s->animator);
        EXPECT_EQ(s->leftArm->transform().GetChild(0)->GetChild(0)->gameObject().name, "leftHand");
        EXPECT_EQ(s->rightLeg->transform().GetChild(0)->gameObject().name, "rightLowerLeg");
        EXPECT_EQ(s->bodyPartsParent->transform().GetChild(2)->GetChild(0)->gameObject().name, "spine1");
        EXPECT_FALSE(s->mainCam);  // a bot never binds a camera
        ASSERT_TRUE(s->instantiatedGun);
        EXPECT_TRUE(s->instantiatedGun->transform().IsChildOf(s->gunAnchor->transform()));
        EXPECT_EQ(s->gameObject().GetComponentsInChildren<Gun>(true).size(), 1u);  // one weapon in hand
    }
}

// A respawn hands out the weapon drawn last time and stores a new draw for the next one. If
// gunPrefab is 8 and the new draw is 12, the bot gets weapon 8 now and 12 in the following round.
TEST(SoldierLife, BotRespawnsWithThePreviousDrawAndDrawsAnew) {
    SoldierTestWorld w;
    SoldierAnimator* bot = w.Bot(2);
    w.Step(3);
    const int drawList[] = {0, 8, 12, 7, 10, 1, 3, 11, 13, 15};
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Saved first, because RespawnPlayer overwrites gunPrefab.
        const int before = bot->gunPrefab;
        bot->RespawnPlayer();
        EXPECT_TRUE(std::find(std::begin(drawList), std::end(drawList), bot->gunPrefab) != std::end(drawList));
        w.Step(2);  // one frame drops the weapon in hand, the next draws the new one
        ASSERT_TRUE(bot->instantiatedGun);
        EXPECT_EQ(bot->instantiatedGun->gunId, before);
        // 1.4 s lets this respawn finish before the next round starts another.
        w.Step(70);
    }
}

// Only three perks matter here: 2 raises maximum health by 15 percent, 5 lowers it by 5 percent,
// and 6 gives a second grenade. A base of 100 would become 115 or 95.
TEST(SoldierLife, ChosenPerkScalesTheLocalPlayersHealthAndGrenades) {
    struct Case {
        int chosenPerk;
        float healthFactor;
        int grenades;
    };
    const Case cases[] = {
        {0, 1.0f, 1},  {1, 1.0f, 1}, {2, 1.15f, 1}, {3, 1.0f, 1}, {4, 1.0f, 1},
        {5, 0.95f, 1}, {6, 1.0f, 2}, {7, 1.0f, 1},  {8, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosenPerk);
        SoldierTestWorld w;
        // Must sit between these two lines: building the world empties the settings file, and the
        // soldier reads its settings when it is made.
        MyPlayerPrefs::SetInt(soldier_keys::chosenPerk, c.chosenPerk);
        SoldierAnimator* s = w.LocalPlayer();
        EXPECT_FLOAT_EQ(s->maxHealth, SoldierTestWorld::Assets().maxHealth * c.healthFactor);
        EXPECT_FLOAT_EQ(s->health, s->maxHealth);
        EXPECT_EQ(s->grenades, c.grenades);
    }
}

}  // namespace
}  // namespace kestrune::test
