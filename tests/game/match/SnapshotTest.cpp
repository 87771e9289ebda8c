/*
 * Feeds snapshot texts, mostly built by hand, to UpdatePlayersPlan and checks both the returned
 * plan and the changes made to the MatchModel passed with it. Record joins the fields of one
 * player with '=', and Snapshot joins the sections with '+': player records, then kill feed,
 * scores and timer. Apply runs a text against the fixture's model, which keeps its state from call
 * to call, so looping tests first reset what their cases depend on. Steps then picks one kind of
 * step out of plan.records for checking.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <variant>

#include "engine/log/Log.h"
#include "src/match/SnapshotPlan.h"
#include "tests/protocol/WireFixtures.h"

namespace kestrune {
namespace {

using Riding = MatchModel::Riding;
using Kind = VehicleAction::Kind;

// The documented example: the receiver is id 2, Bob (id 10, "a") is replicated.
const std::string example = ReadFixture("wire/example-snapshot.txt");

// A record of player `key` (hex) on foot, every field well formed; fields can be swapped in by number.
std::string Record(const std::string& key, std::map<int, std::string> changes = {}) {
    // The keys of `changes` are positions in this array: 0 is the hex id, 2 belongs to the
    // position, 8 is the shooting report, 10 the weapon code, 11 the skin, 12 the damage and 18
    // the vehicle state.
    std::string fields[19] = {key,  "1", "2", "3", "4", "5", "6",   "0", "0", "0",
                              "07", "1", "0", "0", "0", "0", "Eve", "0", "0"};
    std::string text;
    std::size_t count = 19;
    for (const auto& [index, value] : changes) {
        // Vehicle fields lie past the 19 standard ones, so a change there lengthens the record: a
        // change at 21 makes 22 fields.
        if (index >= 19) count = std::max<std::size_t>(count, index + 1);
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto change = changes.find(static_cast<int>(i));
        if (i > 0) text += '=';
        // A position past the array that no change names is filled with "0", so a longer record
        // has no holes.
        text += change != changes.end() ? change->second : (i < 19 ? fields[i] : "0");
    }
    return text;
}

// Each record brings its own '+', so an empty list yields just "feed" and the tail. The tail must
// start with '+', as it follows "feed" directly; the default gives both teams a score of 0 and the
// timer 30.
std::string Snapshot(const std::vector<std::string>& records, const std::string& tail = "+-1=0|-2=0+30") {
    std::string text;
    for (const auto& record : records) text += record + "+";
    return text + "feed" + tail;
}

// Holds a receiver with id 2 on foot at full health. A record with key "2" is therefore its own,
// and all other keys are remote players.
class SnapshotApply : public ::testing::Test {
protected:
    // Apply changes this model as well as returning a plan, so a second Apply in the same test
    // starts from what the first one left.
    MatchModel model;

    void SetUp() override {
        engine::Log::SetEcho(false);
        // The log is shared by the whole process; lines left by an earlier test could otherwise
        // satisfy a search in this one.
        engine::Log::Clear();
        model.playerId = 2;
        model.playerName = "Ann";
        model.local.health = 100;
        // These counts bound the indexes a record may use: tanks 0 and 1, plane 0, weapons 0 to
        // 16. The failure cases step just outside them.
        model.tankCount = 2;
        model.airplaneCount = 1;
        model.weaponCount = 17;
    }

    SnapshotPlan Apply(const std::string& message) { return UpdatePlayersPlan(message, model); }

    // Returns copies in plan order, so the result stays valid when the plan passed in is a
    // temporary.
    template <class Step>
    std::vector<Step> Steps(const SnapshotPlan& plan) {
        std::vector<Step> steps;
        for (const auto& step : plan.records) {
            if (auto* s = std::get_if<Step>(&step)) steps.push_back(*s);
        }
        return steps;
    }
};

TEST(TimerText, MinutesAndSecondsWithTheCountdownPrefix) {
    // Minutes are not folded into hours, so 6000 gives "100:00". The smallest int has no positive
    // counterpart in int: its 2147483648 seconds are 35791394 minutes and 8 seconds, which a plain
    // negation could not reach.
    const struct {
        int timer;
        const char* text;
    } cases[] = {
        {-65, "Game starts in: 01:05"},
        {600, "10:00"},
        {6000, "100:00"},
        {95, "01:35"},
        {0, "00:00"},
        {-1, "Game starts in: 00:01"},
        {59, "00:59"},
        {std::numeric_limits<int>::min(), "Game starts in: 35791394:08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        EXPECT_EQ(TimerText(c.timer), c.text);
    }
    // The translator is handed the prefix with its colon but without the space after it, so that
    // space is still there behind the translated text.
    auto chinese = [](const std::string& s) { return s == "Game starts in:" ? std::string("游戏即将开始：") : s; };
    EXPECT_EQ(TimerText(-65, chinese), "游戏即将开始： 01:05");
}

TEST_F(SnapshotApply, ExampleAppliedToAKnownPlayer) {
    // An entry in players makes id 10 known, so its record must give a RemoteUpdate; without it
    // the same text gives a NewSoldier, as the next test shows.
    model.players[10] = {};
    const SnapshotPlan plan = Apply(example);
    ASSERT_FALSE(plan.error) << plan.error->ToString();

    EXPECT_EQ(plan.gameTimer, 95);
    EXPECT_EQ(plan.timerText, "01:35");
    EXPECT_EQ(plan.teamA, (std::vector<std::pair<int, int>>{{-1, 4}, {2, 4}, {10, 6}}));
    EXPECT_EQ(plan.teamB, (std::vector<std::pair<int, int>>{{-2, 6}}));
    EXPECT_EQ(plan.messageBoxText, "Bob killed Cid\nAnn: hi");

    const auto updates = Steps<RemoteUpdate>(plan);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].record.id, 10);
    EXPECT_TRUE(updates[0].record.running);
    EXPECT_EQ(updates[0].record.weapon, 7);
    EXPECT_EQ(updates[0].record.attachment, 1);
    EXPECT_TRUE(updates[0].record.hasShots);
    EXPECT_EQ(updates[0].record.shotCount, 2);
    EXPECT_EQ(updates[0].record.name, "Bob");
    EXPECT_EQ(updates[0].vehicle.kind, Kind::None);

    const auto damage = Steps<OwnDamage>(plan);
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_FLOAT_EQ(damage[0].damage, 25);
    EXPECT_EQ(damage[0].attackerName, "Bob");
    EXPECT_FALSE(damage[0].killed);
    // The example also carries a hit on the receiver, and planning already takes it off the model:
    // 100 - 25 = 75.
    EXPECT_FLOAT_EQ(model.local.health, 75);
    EXPECT_TRUE(engine::Log::Contains("damaged: 25 by Bob"));

    EXPECT_TRUE(plan.startGame);
    EXPECT_FALSE(model.firstTime);
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_TRUE(model.players[10].online);
    EXPECT_FALSE(Apply(example).startGame);  // only the first snapshot starts the local player
}

TEST_F(SnapshotApply, UnknownIdGetsASoldierUnlessItHasNoSkinYet) {
    const SnapshotPlan plan = Apply(example);
    const auto created = Steps<NewSoldier>(plan);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].key, 10);
    EXPECT_EQ(created[0].soldierCountry, 1);
    EXPECT_EQ(created[0].playerTeam, 0);
    EXPECT_EQ(created[0].position, engine::Vector3(5.5f, 0.2f, 7.125f));
    EXPECT_TRUE(Steps<RemoteUpdate>(plan).empty());
    EXPECT_TRUE(model.players.count(10));

    // The copy is taken after the example was applied, so its firstTime is already cleared;
    // emptying players makes id 11 unknown again.
    MatchModel fresh = model;
    fresh.players.clear();
    // Key "b" is id 11 and field 11 its skin. With skin -1 the record is passed over without an
    // error, and the id must not enter players, or the later record with a skin would be taken as
    // an update and no soldier created.
    const SnapshotPlan waiting = UpdatePlayersPlan(Snapshot({Record("b", {{11, "-1"}})}), fresh);
    EXPECT_TRUE(waiting.records.empty());
    EXPECT_FALSE(fresh.players.count(11));
    EXPECT_TRUE(waiting.removals.empty());
    const auto later = Steps<NewSoldier>(UpdatePlayersPlan(Snapshot({Record("b", {{11, "0"}})}), fresh));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].playerTeam, 1);
}

TEST_F(SnapshotApply, PlayerMissingFromASnapshotIsRemoved) {
    model.players[10] = {};
    model.players[11] = {};
    // Key "a" is id 10, so of the two known players only 11 is absent from the snapshot.
    const SnapshotPlan plan = Apply(Snapshot({Record("a")}));
    ASSERT_FALSE(plan.error);
    EXPECT_EQ(plan.removals, std::vector<int>{11});
    EXPECT_TRUE(plan.clearOnlineFlags);
}

TEST_F(SnapshotApply, DamageIsIgnoredWhileDyingOrProtected) {
    const struct {
        const char* name;
        bool dying;
        float immune;
        const char* damage;
        float health;
    } cases[] = {
        {"alive and unprotected", false, 0, "25|Bob|10", 75},       {"dying", true, 0, "25|Bob|10", 100},
        {"protected after respawn", false, 0.5f, "25|Bob|10", 100}, {"no damage", false, 0, "0", 100},
        {"no damage with a name", false, 0, "0|Bob|10", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are dying, immune time, riding, health and vehicle health. Setting them for
        // each case undoes the damage of the case before.
        model.local = {c.dying, c.immune, Riding::None, 100, 0};
        // Field 12 reads damage, attacker's name and attacker's id, parted by '|'. That id is
        // decimal, unlike the hex key of a record.
        const SnapshotPlan plan = Apply(Snapshot({Record("2", {{12, c.damage}})}));
        EXPECT_FALSE(plan.error);
        EXPECT_FLOAT_EQ(model.local.health, c.health);
        // A damage step is expected exactly where health fell, so an ignored hit must leave no
        // trace in the plan either.
        EXPECT_EQ(Steps<OwnDamage>(plan).size(), c.health < 100 ? 1u : 0u);
    }
}

TEST_F(SnapshotApply, LethalDamageNamesTheKillerOnFootAndInVehicles) {
    // 20 health against 25 damage ends below zero, which counts as a kill.
    model.local = {false, 0, Riding::None, 20, 0};
    auto plan = Apply(Snapshot({Record("2", {{12, "25|Bob|10"}})}));
    EXPECT_TRUE(Steps<OwnDamage>(plan).at(0).killed);
    EXPECT_EQ(model.killerId, 10);
    EXPECT_EQ(model.latestMessage, "Bob killed Ann");
    EXPECT_TRUE(model.cannotChangeLatest);

    // While riding, the hit goes to the vehicle and the rider's 100 health stays. 20 drops to -5
    // and kills, 50 drops to 25 and does not, and 0 still drops to -25 but is no new kill.
    const struct {
        Riding riding;
        float before;
        bool killed;
    } vehicles[] = {{Riding::Tank, 20, true},
                    {Riding::Plane, 20, true},
                    {Riding::Tank, 50, false},
                    {Riding::Plane, 0, false}};  // a wreck is not killed twice
    for (const auto& v : vehicles) {
        SCOPED_TRACE(static_cast<int>(v.riding));
        // The kill on foot above, or the previous case, left a killer and a message behind;
        // clearing them shows what this hit alone sets.
        model.killerId = -1;
        model.latestMessage.clear();
        model.local = {false, 0, v.riding, 100, v.before};
        plan = Apply(Snapshot({Record("2", {{12, "25|Bob|10"}})}));
        const auto damage = Steps<OwnDamage>(plan);
        ASSERT_EQ(damage.size(), 1u);
        EXPECT_EQ(damage[0].target, v.riding);
        EXPECT_EQ(damage[0].killed, v.killed);
        EXPECT_FLOAT_EQ(model.local.vehicleHealth, v.before - 25);
        EXPECT_FLOAT_EQ(model.local.health, 100);
        EXPECT_EQ(model.killerId, v.killed ? 10 : -1);
        // A kill in a vehicle records the killer's id but, unlike one on foot, writes no message
        // here.
        EXPECT_EQ(model.latestMessage, "");
    }
}

TEST_F(SnapshotApply, VehicleStateDecidesBoardingTurningAndLeaving) {
    // Field 18 is the vehicle state: 1 tank, 2 plane, 3 destroyed, 0 or below on foot. What the
    // model says the player rode before decides between boarding and steering, and whether there
    // is anything to leave. Field 19 is the vehicle's index; a tank takes two more values, a plane
    // one.
    const struct {
        const char* name;
        Riding riding;
        std::map<int, std::string> fields;
        Kind kind;
        Riding after;
    } cases[] = {
        {"boards tank 1", Riding::None, {{18, "1"}, {19, "1"}, {20, "30"}, {21, "-4"}}, Kind::BoardTank, Riding::Tank},
        {"turns its tank", Riding::Tank, {{18, "1"}, {19, "1"}, {20, "30"}, {21, "-4"}}, Kind::TurnTank, Riding::Tank},
        {"boards the plane", Riding::None, {{18, "2"}, {19, "0"}, {20, "60"}}, Kind::BoardPlane, Riding::Plane},
        {"sets its plane's speed",
         Riding::Plane,
         {{18, "2"}, {19, "0"}, {20, "60"}},
         Kind::SetPlaneSpeed,
         Riding::Plane},
        {"its plane is destroyed", Riding::Plane, {{18, "3"}}, Kind::BlowUpAndExit, Riding::None},
        {"destroyed while on foot", Riding::None, {{18, "3"}}, Kind::None, Riding::None},
        {"leaves its tank", Riding::Tank, {{18, "0"}}, Kind::Exit, Riding::None},
        {"negative state leaves too", Riding::Tank, {{18, "-1"}}, Kind::Exit, Riding::None},
        {"unknown state changes nothing", Riding::Tank, {{18, "7"}}, Kind::None, Riding::Tank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwriting the entry for id 11 (key "b") makes the player known and sets the riding
        // state the case starts from.
        model.players[11] = {c.riding, false};
        const SnapshotPlan plan = Apply(Snapshot({Record("b", c.fields)}));
        ASSERT_FALSE(plan.error) << plan.error->ToString();
        // at(0) throws when the plan holds no update, which fails the test instead of reading past
        // an empty vector.
        const auto update = Steps<RemoteUpdate>(plan).at(0);
        EXPECT_EQ(update.vehicle.kind, c.kind);
        // The model's riding state moves on during planning, so the next snapshot is judged
        // against the new one.
        EXPECT_EQ(model.players[11].riding, c.after);
        if (c.kind == Kind::BoardTank) {
            EXPECT_EQ(update.vehicle.index, 1);
        }
        if (c.kind == Kind::TurnTank) {
            EXPECT_EQ(update.vehicle.value1, 30.0f);
            EXPECT_EQ(update.vehicle.value2, -4.0f);
        }
        if (c.kind == Kind::SetPlaneSpeed) {
            EXPECT_EQ(update.vehicle.value1, 60.0f);
        }
        if (c.kind == Kind::BlowUpAndExit) {
            EXPECT_TRUE(update.vehicle.plane);
        }
    }
}

TEST_F(SnapshotApply, ShootingReportsCarryCountAndCode) {
    model.players[11] = {};
    // A plain "0" means no report; otherwise the field is the count, then '|', then the code.
    auto none = Steps<RemoteUpdate>(Apply(Snapshot({Record("b", {{8, "0"}})}))).at(0);
    EXPECT_FALSE(none.record.hasShots);
    auto shots = Steps<RemoteUpdate>(Apply(Snapshot({Record("b", {{8, "3|42"}})}))).at(0);
    EXPECT_TRUE(shots.record.hasShots);
    EXPECT_EQ(shots.record.shotCount, 3);
    EXPECT_EQ(shots.record.shotCode, 42);
}

// A respawn needs the timer to go from below zero to above it, as -5 to 3 does. Arriving at 0 or
// leaving it does not count.
TEST_F(SnapshotApply, TimerStartsARespawnWhenTheCountdownEnds) {
    const struct {
        int before, after;
        bool respawn;
    } cases[] = {{-5, 3, true}, {-5, -3, false}, {5, 6, false}, {0, 5, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        model.gameTimer = c.before;
        const SnapshotPlan plan = Apply(Snapshot({}, "+-1=0+" + std::to_string(c.after)));
        EXPECT_EQ(plan.startDelayedRespawn, c.respawn);
        EXPECT_EQ(model.gameTimer, c.after);
    }
}

TEST_F(SnapshotApply, KillFeedIsTranslatedExceptChatLines) {
    // The long phrase and the short one get different answers, so matching "blew up" before "blew
    // up self" would show up as "BLEW self".
    auto translate = [](const std::string& s) -> std::string {
        if (s == "blew up self") return "SELF";
        if (s == "blew up") return "BLEW";
        if (s == "killed") return "KILLED";
        if (s == "left the game") return "LEFT";
        if (s == "joined the game") return "JOINED";
        if (s == "Server restarting") return "RESTART";
        return s;
    };
    // "Cid: killed it" holds a phrase from the feed but is chat, so it must come through
    // unchanged. Each '|' of the feed becomes a line break.
    const SnapshotPlan plan = UpdatePlayersPlan(
        "Ann blew up self|Ann blew up Bob|Bob killed Cid|Cid: killed it|Dan left the game|Eve joined the game|"
        "Server restarting+-1=0+30",
        model, translate);
    ASSERT_FALSE(plan.error);
    EXPECT_EQ(plan.messageBoxText,
              "Ann SELF\nAnn BLEW Bob\nBob KILLED Cid\nCid: killed it\nDan LEFT\nEve JOINED\nRESTART");
}

TEST_F(SnapshotApply, ScoreKeysSortIntoTeamsByParityAndSkipItemsWithoutEquals) {
    // Positive even keys go to team A and odd ones to team B, while -1 belongs to A and -2 to B.
    // Each team keeps the order of the message, hence 3 before -2.
    const SnapshotPlan plan = Apply("feed+-1=4|garbage|3=1|-2=6|11=5|4=2+30");
    ASSERT_FALSE(plan.error);
    EXPECT_EQ(plan.teamA, (std::vector<std::pair<int, int>>{{-1, 4}, {4, 2}}));
    EXPECT_EQ(plan.teamB, (std::vector<std::pair<int, int>>{{3, 1}, {-2, 6}, {11, 5}}));
}

TEST_F(SnapshotApply, SectionsOfTwoFieldsOrFewerAreNotRecords) {
    // "x=y" has two fields and "lonely" one, so both are passed over without an error. A section
    // with more fields that is still too short, such as "c=1=2=3=4", is an error in the next test.
    const SnapshotPlan plan = Apply("x=y+lonely+" + Record("b") + "+feed+-1=0+30");
    ASSERT_FALSE(plan.error) << plan.error->ToString();
    EXPECT_EQ(Steps<NewSoldier>(plan).size(), 1u);
}

// Each message breaks the grammar at one point: what comes before it is applied, nothing after.
TEST_F(SnapshotApply, GrammarFailureStopsWhereItOccursAndKeepsWhatWasApplied) {
    // The order of these values is the order of reading, and the checks below compare with >=. The
    // timer is read first although it stands last in the text, then scores and feed, then the
    // records.
    enum Reached { Nothing, Timer, Scores, Records };
    // Id 11 is unknown in every case, so this record adds one step before the bad one is met.
    // Records with key "c" fail on their text; those with key "d" are well formed but name an
    // index outside the counts, and their error points at the start of the record.
    const std::string good = Record("b");
    const struct {
        const char* name;
        std::string message;
        Reached reached;
        std::size_t recordsApplied;
        std::string errorAt;  // the text at the error's offset
    } cases[] = {
        {"empty message", "", Nothing, 0, ""},
        {"two sections", "feed+95", Nothing, 0, "feed"},
        {"timer not a number", "feed+-1=0+9x", Nothing, 0, "9x"},
        {"score not a number", "feed+-1=0|3=x+30", Timer, 0, "3=x"},
        {"score key not a number", "feed+q=1+30", Timer, 0, "q=1"},
        {"position not a number", Snapshot({Record("b", {{2, "1,5"}})}), Scores, 0, "1,5"},
        {"second record short of fields", Snapshot({good, "c=1=2=3=4"}), Scores, 1, "c=1"},
        {"weapon code without a weapon", Snapshot({good, Record("c", {{10, "5"}})}), Scores, 1, "5="},
        {"weapon code with a letter", Snapshot({good, Record("c", {{10, "x7"}})}), Scores, 1, "x7"},
        {"skin not a number", Snapshot({good, Record("c", {{11, "?"}})}), Scores, 1, "?"},
        {"tank without its fields", Snapshot({good, Record("c", {{18, "1"}})}), Scores, 1, "c="},
        {"shooting without a code", Snapshot({good, Record("c", {{8, "3"}})}), Scores, 1, "3="},
        {"vehicle state not a number", Snapshot({good, Record("c", {{18, "one"}})}), Scores, 1, "one"},
        {"tank outside the map", Snapshot({good, Record("d", {{18, "1"}, {19, "2"}, {20, "0"}, {21, "0"}})}), Scores, 1,
         "d="},
        {"plane outside the map", Snapshot({good, Record("d", {{18, "2"}, {19, "-1"}, {20, "0"}})}), Scores, 1, "d="},
        {"weapon outside the list", Snapshot({good, Record("d", {{10, "017"}})}), Scores, 1, "d="},
        {"own damage without its attacker", Snapshot({good, Record("2", {{12, "25"}})}), Scores, 1, "2="},
        {"own damage not a number", Snapshot({good, Record("2", {{12, "lots|Bob|10"}})}), Scores, 1, "lots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Log::Clear();
        // Gives every case a fresh model with firstTime set, since a NewSoldier from the case
        // before would leave id 11 known.
        model = {};
        model.playerId = 2;
        model.local.health = 100;
        model.tankCount = 2;
        model.airplaneCount = 1;
        model.weaponCount = 17;
        model.players[13] = {};  // "d", known, so its vehicle and weapon are looked at
        model.players[14] = {};  // missing from every case: never removed by a broken snapshot
        const SnapshotPlan plan = Apply(c.message);
        ASSERT_TRUE(plan.error);
        // Compares only as many characters as errorAt has, so a case needs just enough text to pin
        // the offset.
        EXPECT_EQ(c.message.compare(plan.error->offset, c.errorAt.size(), c.errorAt), 0) << plan.error->ToString();
        EXPECT_EQ(plan.gameTimer.has_value(), c.reached >= Timer);
        EXPECT_EQ(plan.teamA.has_value(), c.reached >= Scores);
        EXPECT_EQ(plan.messageBoxText.has_value(), c.reached >= Scores);
        EXPECT_EQ(plan.records.size(), c.recordsApplied);
        EXPECT_FALSE(plan.startGame);
        // Only a snapshot read to its end may clear firstTime; otherwise the local player would
        // never be started.
        EXPECT_TRUE(model.firstTime);
        EXPECT_TRUE(plan.removals.empty());
        // Records with broken own damage must fail before anything is taken off the health.
        EXPECT_FLOAT_EQ(model.local.health, 100);
        ASSERT_EQ(engine::Log::Lines().size(), 1u);
        EXPECT_NE(engine::Log::Lines()[0].find("dropped snapshot: "), std::string::npos);
        EXPECT_NE(engine::Log::Lines()[0].find(": " + c.message), std::string::npos);  // the raw message
    }

    // The next snapshot is read normally.
    const SnapshotPlan next = Apply(example);
    EXPECT_FALSE(next.error);
    // The model still has firstTime set after the last broken case, so this is the snapshot that
    // starts the game.
    EXPECT_TRUE(next.startGame);
}

}  // namespace
}  // namespace kestrune
