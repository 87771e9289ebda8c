/*
 * Drives one match through its message interface, without sockets or a real clock. A test opens a
 * connection, sends requestId to become a player, then sends state lines and reads the snapshot
 * that comes back as the reply. The time is an argument of each message, so countdowns, shot
 * windows and line rates can be stepped through exactly. What one player reports, such as damage,
 * shots, deaths or chat, is checked in the snapshot another player gets next, or in the console
 * lines the match writes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "server/protocol/Match.h"
#include "server/protocol/WeaponCatalogue.h"

namespace kestrune::server {
namespace {

// A match with a 10 s countdown and 100 s games; at t = 20 a game is running (timer 90).
class MatchTest : public ::testing::Test {
protected:
    MatchTest() : match(Settings(), 0, [this](const std::string& line) { console.push_back(line); }) {}

    static MatchSettings Settings() {
        MatchSettings settings;
        settings.map = 3;
        settings.mode = 1;
        settings.gameSeconds = 100;
        settings.countdownSeconds = 10;
        // Four places, so the refusal test needs a fifth connection to find the match full.
        settings.playerCap = 4;
        // Vehicle numbers count from 0: tanks 0 to 3 and planes 0 to 1 are valid.
        settings.tanks = 4;
        settings.planes = 2;
        // Read from the game's own weapon file, so the ceilings worked out in the damage test must
        // follow any change to that file.
        settings.damagePerShot = *LoadDamagePerShot(KESTRUNE_ASSETS "/weapons.json");
        return settings;
    }

    // Only opens the connection. The player gets an id and takes a place when requestId is sent on
    // the returned handle.
    int Connect(const std::string& name, long long side, const std::string& version = "2.5") {
        return match.Open(ConnectRequest{-1, name, side, version}, "127.0.0.1:5000");
    }
    // Time defaults to 20, inside the first game, where damage and kills count.
    std::string Send(int handle, const std::string& message, double now = 20) {
        std::string reply;
        match.Receive(handle, message, now, reply);
        return reply;
    }
    // A state line on foot; damage, death and message as given.
    static std::string Line(const std::string& damage = "0", const std::string& death = "0|-1",
                            const std::string& message = "", int shots = 0, const std::string& weapon = "07") {
        // Shots are field 8, the weapon field 10, damage field 12, death field 13 and the message
        // field 14. Damage is a list of id|amount pairs, and death is a dying flag with the
        // killer's id, -1 for none. The final 0 is the vehicle kind, on foot.
        return "1.5=2=3=4=5=6=1=" + std::to_string(shots) + "=0=" + weapon + "=0=" + damage + "=" + death + "=" +
               message + "=0=0=0=0";
    }
    // The damage field of the receiver's own record in a snapshot, found by its id in hex.
    static std::string OwnDamage(const std::string& snapshot, const std::string& hexId) {
        // The receiver's own record has zeros in place of its position, angles and weapon, which
        // sets it apart from the records of others.
        std::size_t at = snapshot.find(hexId + "=0=0=0=0=0=0=0=0=0=00=0=");
        if (at == std::string::npos) return "missing";
        // 24 is the length of the searched text after the id: nine times "=0", then "=00" and
        // "=0=", or 18 + 3 + 3.
        std::size_t start = at + hexId.size() + 24;
        return snapshot.substr(start, snapshot.find('=', start) - start);
    }

    // Declared before the match, so it is built first and destroyed last; the match's callback
    // writes into it.
    std::vector<std::string> console;
    Match match;
};

TEST_F(MatchTest, IdsFollowTheSideAndRepeatRequestsKeepTheId) {
    struct Case {
        long long side;
        int parity;
    };
    // Odd ids are one side and even ids the other. With one player on each side, a request for
    // side -1 ends up even.
    const Case cases[] = {{1, 1}, {0, 0}, {-1, 0}, {1, 1}};
    std::vector<int> ids;
    for (const Case& c : cases) {
        int handle = Connect("p", c.side);
        std::string reply = Send(handle, "requestId");
        int id = std::stoi(reply.substr(0, reply.find('|')));
        EXPECT_EQ(id % 2, c.parity) << reply;
        // The reply is id, map and mode.
        EXPECT_EQ(reply, std::to_string(id) + "|3|1");
        EXPECT_EQ(Send(handle, "requestId"), reply);  // the same id, not a second player
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[3]);
    EXPECT_EQ(match.PlayersOnline(), 4);
    // One join line per player, although each asked for its id twice.
    EXPECT_EQ(console.size(), 4u);
    EXPECT_NE(console[0].find("join p"), std::string::npos);
}

TEST_F(MatchTest, IdsStayWithinTwoHexDigitsAndNeverRepeatAnIdInUse) {
    int stays = Connect("stays", 0);
    ASSERT_EQ(Send(stays, "requestId"), "0|3|1");
    std::set<int> seen;
    // 300 joins are more than the 127 free even ids from 2 to 254, so the numbering has to wrap
    // and then step over 0, which is still held.
    for (int i = 0; i < 300; ++i) {
        int handle = Connect("passing", 0);
        std::string reply = Send(handle, "requestId");
        int id = std::stoi(reply.substr(0, reply.find('|')));
        EXPECT_GT(id, 0) << i;  // 0 is still in use
        EXPECT_LT(id, 256) << i;
        EXPECT_EQ(id % 2, 0) << i;
        seen.insert(id);
        // Frees both the id and the place; without it the cap of four would soon refuse the next
        // player.
        match.Close(handle, 20);
    }
    EXPECT_EQ(seen.size(), 127u);  // every other even id, in turn
}

TEST_F(MatchTest, OldVersionsAndFullMatchesAreRefusedOnceInTheConsole) {
    // The parts of a version are compared as numbers, so 2.10 is newer than 2.5 although it sorts
    // lower as a decimal. A version without a minor part is refused.
    for (const char* version : {"2.4", "1.9", "abc", "", "2"}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(Send(Connect("old", 0, version), "requestId"), "-3|3|1");
    }
    for (const char* version : {"2.5", "2.10", "3.0"}) EXPECT_NE(Send(Connect("new", 0, version), "requestId")[0], '-');
    // Takes the fourth and last place: the three accepted versions hold the others, and the five
    // refused connections hold none.
    int last = Connect("four", 0);
    EXPECT_NE(Send(last, "requestId")[0], '-');
    int extra = Connect("five", 1);
    EXPECT_EQ(Send(extra, "requestId"), "-2|3|1");
    EXPECT_EQ(Send(extra, "requestId"), "-2|3|1");
    match.Close(last, 21);
    EXPECT_NE(Send(extra, "requestId")[0], '-');  // a freed place can be taken
    int refusals = 0;
    for (const std::string& line : console) refusals += line.rfind("refused", 0) == 0;
    // Five old versions and one full match. The second -2 answer to the same connection adds no
    // line.
    EXPECT_EQ(refusals, 6);
}

TEST_F(MatchTest, UnreadableLinesAndLinesBeforeTheIdAreInvalidFormat) {
    int handle = Connect("a", 0);
    EXPECT_EQ(Send(handle, Line()), "invalid format");
    Send(handle, "requestId");
    // The last entry is well formed but names tank 9 of a match with four.
    for (const std::string& bad : {std::string(), std::string("hello"), std::string(2000, '='),
                                   std::string("1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=1=9=0=0")})
        EXPECT_EQ(Send(handle, bad), "invalid format");
    // Refused lines do not end the connection; the next good one is accepted.
    EXPECT_NE(Send(handle, Line()), "invalid format");
}

TEST_F(MatchTest, SnapshotsShowEveryOtherPlayerWithItsCleanedNameAndHexId) {
    // The characters |, = and + separate parts of a snapshot, so a name that kept them would shift
    // the fields for the readers. Here just "Ann" is left.
    int ann = Connect("Ann|=+&", 0);
    // The name is cut to 20 characters, two of them three bytes long, and the cut must not split a
    // character.
    int bob = Connect("\xE5\x90\x8D\xE5\xAD\x97 long name that goes past the limit", 1);
    Send(ann, "requestId");
    std::string bobId = Send(bob, "requestId");
    ASSERT_EQ(bobId.substr(0, 2), "1|");
    std::string first = Send(ann, Line());
    // With one record there are four sections: record, scores, feed and timer, hence three plus
    // signs.
    EXPECT_EQ(std::count(first.begin(), first.end(), '+'), 3) << first;  // Bob has sent no state yet: no record
    // Exactly two "|" would make a client take the snapshot for an id message.
    EXPECT_GT(std::count(first.begin(), first.end(), '|'), 2) << first;
    Send(bob, Line());
    std::string snapshot = Send(ann, Line());
    EXPECT_EQ(snapshot.rfind("1=1.5=2=3=4=5=6=1=0=0=07=0=0=0=0=0=", 0), 0u) << snapshot;
    EXPECT_NE(snapshot.find("\xE5\x90\x8D\xE5\xAD\x97 long name that go="), std::string::npos) << snapshot;
    EXPECT_NE(Send(bob, Line()).find("=Ann="), std::string::npos);
    EXPECT_LE(snapshot.size(), maxMessageBytesOnWire);
}

// Damage stands only on shots its shooter reported within the last second, each worth at most its
// weapon's catalogue ceiling: pellets × damage × head 1.97 × damage perk 1.12.
TEST_F(MatchTest, DamageIsCoveredByRecentShotsAtTheCatalogueCeiling) {
    int ann = Connect("Ann", 0), bob = Connect("Bob", 1), cid = Connect("Cid", 0);
    Send(ann, "requestId");  // 0
    Send(bob, "requestId");  // 1
    Send(cid, "requestId");  // 2
    // For the shotgun 8 * 14 * 1.97 * 1.12 = 247.12, for the deagle 99.29 and for the knife
    // 132.38.
    const double shotgun = 8 * 14 * 1.97 * 1.12, deagle = 45 * 1.97 * 1.12, knife = 60 * 1.97 * 1.12;
    struct Sent {
        // Seconds after the start of the case.
        double at;
        int shots;
        std::string weapon;
        std::string damage;  // Bob's claim against Ann
    };
    struct Case {
        const char* label;
        std::vector<Sent> lines;
        double annGets;
    };
    // Ann has id 0, so a claim against her starts with 0.
    auto claim = [](double amount) { return "0|" + std::to_string(amount); };
    const Case cases[] = {
        {"the largest honest claim of one shotgun shot", {{0, 1, "09", claim(shotgun)}}, shotgun},
        {"one unit above is cut to the ceiling", {{0, 1, "09", claim(shotgun + 1)}}, shotgun},
        {"the knife", {{0, 1, "02", claim(knife + 50)}}, knife},
        {"fire then swap: the swap line carries the damage, no shot and the new weapon",
         {{0, 0, "010", "0"}, {0.05, 0, "01", claim(deagle)}},
         deagle},
        {"no shot reported", {{0, 0, "09", claim(40)}}, 0},
        {"a shot more than a second ago", {{0, 1, "09", "0"}, {1.2, 0, "09", claim(40)}}, 0},
        {"a shot of the line before covers a claim in this one", {{0, 1, "09", "0"}, {0.05, 0, "09", claim(40)}}, 40},
        {"shots are spent once", {{0, 1, "010", claim(deagle)}, {0.05, 0, "010", claim(deagle)}}, deagle},
        {"many shots count as four", {{0, 99, "010", claim(9000)}}, 4 * deagle},
        {"one allowance for the whole line", {{0, 1, "010", "0|60|0|60"}}, deagle},
        {"negative", {{0, 1, "010", "0|-40"}}, 0},
        {"no such player", {{0, 1, "010", "7|40"}}, 0},
    };
    // Twelve cases, five seconds apart, run from 25 to 80, and the checks after them at 85. The
    // game ends at 110, so added cases must keep the clock below that.
    double now = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        now += 5;  // earlier cases' shots are long spent
        // Everyone has played; Bob holds the case's first weapon since long enough for no swap to count.
        for (int h : {ann, cid}) Send(h, Line(), now);
        // Changing weapon counts as a possible shot of the old one. At 1.1 s before the case, the
        // change from the previous case's weapon has left the one-second window.
        Send(bob, Line("0", "0|-1", "", 0, c.lines.front().weapon), now - 1.1);
        for (const auto& line : c.lines)
            Send(bob, Line(line.damage, "0|-1", "", line.shots, line.weapon), now + line.at);
        // Read at 1.5 s, after the latest line of a case at 1.2 s. Damage is handed over once, so
        // this also empties it for the next case.
        std::string got = OwnDamage(Send(ann, Line(), now + 1.5), "0");
        if (c.annGets == 0) {
            // No damage, an empty attacker name and -1 as the attacker's id.
            EXPECT_EQ(got, "0||-1");
        } else {
            // The tolerance absorbs the decimals cut off on the wire.
            EXPECT_NEAR(std::stod(got), c.annGets, 0.05) << got;
            EXPECT_NE(got.find("|Bob|1"), std::string::npos) << got;
        }
    }
    // During the countdown, to a team mate and to a dying player nothing is dealt.
    Send(bob, Line("0|40", "0|-1", "", 1), 5);
    EXPECT_EQ(OwnDamage(Send(ann, Line(), 5), "0"), "0||-1");
    now += 5;
    // Cid has id 2 and Ann id 0, both even, so they are on the same side.
    Send(cid, Line("0|40", "0|-1", "", 1), now);
    EXPECT_EQ(OwnDamage(Send(ann, Line(), now), "0"), "0||-1");
    // Ann now reports that she is dying, so Bob's next claim must be dropped although he is on the
    // other side.
    Send(ann, Line("0", "1|-1"), now);
    Send(bob, Line("0|40", "0|-1", "", 1), now);
    EXPECT_EQ(OwnDamage(Send(ann, Line("0", "1|-1"), now), "0"), "0||-1");
}

// Lines beyond an honest client's rate are answered but change nothing.
TEST_F(MatchTest, LinesBeyondTheHonestRateAreAnsweredButNotApplied) {
    int ann = Connect("Ann", 0), bob = Connect("Bob", 1);
    Send(ann, "requestId");
    Send(bob, "requestId");
    Send(ann, Line(), 20);
    int answered = 0;
    for (int i = 0; i < 40; ++i)  // 40 lines at once, each with one shot and a claim it covers
        answered += Send(bob, Line("0|20", "0|-1", "", 1), 21).rfind("invalid", 0) != 0;
    EXPECT_EQ(answered, 40);
    double got = std::stod(OwnDamage(Send(ann, Line(), 21), "0"));
    // At one instant just the first lineBurst lines are applied, each worth 20. The rest still get
    // a snapshot, so the sender sees no error.
    EXPECT_NEAR(got, 20 * lineBurst, 0.01);
    // At 20 lines a second every line counts.
    for (int i = 1; i <= 40; ++i) Send(bob, Line("0|20", "0|-1", "", 1), 30 + i * 0.05);
    // 40 lines of 20, sent from 30.05 to 32. The damage of the burst is not in the sum, as Ann's
    // earlier snapshot already delivered it.
    EXPECT_NEAR(std::stod(OwnDamage(Send(ann, Line(), 33), "0")), 800, 0.01);
}

TEST_F(MatchTest, ShootingCodeChangesWithEveryReportAndCountsWhatTheReceiverMissed) {
    int ann = Connect("Ann", 0), bob = Connect("Bob", 1);
    Send(ann, "requestId");
    Send(bob, "requestId");
    Send(bob, Line("0", "0|-1", "", 3));  // before Ann ever saw Bob: never replayed
    // Takes the first record, which is Bob's, and returns its field 8. A record has the id in
    // front of the line's fields, so field n of the line is at index n.
    auto shooting = [&](const std::string& snapshot) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        std::string record = snapshot.substr(0, snapshot.find('+'));
        for (std::size_t end; (end = record.find('=', start)) != std::string::npos; start = end + 1)
            fields.push_back(record.substr(start, end - start));
        return fields.size() > 8 ? fields[8] : std::string("none");
    };
    EXPECT_EQ(shooting(Send(ann, Line())), "0");
    Send(bob, Line("0", "0|-1", "", 2));
    // The code is the number of shots, then the running number of the report. Bob's three unseen
    // shots were report 1, so these two are report 2.
    EXPECT_EQ(shooting(Send(ann, Line())), "2|2");
    // Nothing new since Ann's last snapshot, so the same shots are not played twice.
    EXPECT_EQ(shooting(Send(ann, Line())), "0");
    Send(bob, Line("0", "0|-1", "", 1));
    Send(bob, Line("0", "0|-1", "", 4));
    // Reports 3 and 4 both came between two of Ann's lines: 1 + 4 shots, under the latest report
    // number.
    EXPECT_EQ(shooting(Send(ann, Line())), "5|4");
}

TEST_F(MatchTest, KillsScoreForTheOtherTeamOnceAndTheFeedUsesServerNames) {
    int ann = Connect("Ann", 0), bob = Connect("Bob", 1), cid = Connect("Cid", 0);
    Send(ann, "requestId");
    Send(bob, "requestId");
    Send(cid, "requestId");
    // The feed line is built from the reported killer id, 1, so the name Mallory in the message is
    // replaced by Bob.
    Send(ann, Line("0", "1|1", "Mallory killed Ann"), 20);
    Send(ann, Line("0", "1|1", "Bob killed Ann"), 21);  // the same death reported again
    Send(cid, Line("0", "1|0", "Ann killed Cid"), 22);  // a team kill scores nothing
    // Chat keeps the text after the colon, but the name in front becomes the sender's own. A
    // message with no colon, like Cid's next one, does not reach the feed.
    Send(bob, Line("0", "0|-1", "Eve: I am Bob"), 23);
    Send(cid, Line("0", "0|-1", "no colon here"), 23);
    std::string snapshot = Send(bob, Line(), 23);
    // -1 and -2 are the teams of even and odd ids, followed by the players by id. Bob's one kill
    // counts for -2 and for 1; Ann's kill of her team mate Cid leaves -1 and 0 at zero.
    EXPECT_NE(snapshot.find("+-1=0|-2=1|0=0|1=1|2=0+"), std::string::npos) << snapshot;
    EXPECT_NE(
        snapshot.find("+Ann joined the game|Bob joined the game|Cid joined the game|Bob killed Ann|Ann killed Cid|"
                      "Bob: I am Bob+"),
        std::string::npos)
        << snapshot;
    match.Close(cid, 24);
    snapshot = Send(bob, Line(), 24);
    EXPECT_NE(snapshot.find("|Cid left the game+"), std::string::npos);
    EXPECT_EQ(snapshot.find("=Cid="), std::string::npos);  // a departed player's record is gone
    // Cid's own score entry goes with him, while the team scores stay.
    EXPECT_NE(snapshot.find("+-1=0|-2=1|0=0|1=1+"), std::string::npos) << snapshot;
}

TEST_F(MatchTest, GamesAlternateWithACountdownAndStartFromZero) {
    struct Case {
        double now;
        long long timer;
    };
    // Negative values count down to the start. Fractions round away from zero, so half a second
    // before the start reads -1 and the last 0.1 s of a game reads 1. One round takes 10 + 100 s,
    // so the second game starts at 120.
    const Case cases[] = {{0, -10}, {9.5, -1}, {10, 100}, {109.9, 1}, {110, -10}, {120, 100}};
    for (const Case& c : cases) EXPECT_EQ(match.Timer(c.now), c.timer) << c.now;
    int ann = Connect("Ann", 0), bob = Connect("Bob", 1);
    Send(ann, "requestId");
    Send(bob, "requestId");
    Send(ann, Line("0", "1|1"), 50);
    EXPECT_EQ(match.TeamScore(2), 1);
    Send(ann, Line(), 115);  // the countdown still shows the result
    EXPECT_EQ(match.TeamScore(2), 1);
    // TeamScore takes no time, so a line at 121 comes first to carry the match into the second
    // game. One second in, the timer at the end of the snapshot reads 99.
    std::string snapshot = Send(ann, Line(), 121);
    EXPECT_EQ(match.TeamScore(2), 0);
    EXPECT_EQ(snapshot.substr(snapshot.rfind('+')), "+99");
}

TEST_F(MatchTest, VehicleNumbersOutsideTheMapAreRefused) {
    int ann = Connect("Ann", 0);
    Send(ann, "requestId");
    // The 1 after the three zeros is the vehicle kind, a tank, and the next field its number. 3 is
    // the last of four tanks; for kind 2, planes, the last is 1.
    EXPECT_NE(Send(ann, "1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=1=3=0=0"), "invalid format");
    EXPECT_EQ(Send(ann, "1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=1=4=0=0"), "invalid format");
    EXPECT_NE(Send(ann, "1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=2=1=0"), "invalid format");
    EXPECT_EQ(Send(ann, "1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=2=2=0"), "invalid format");
    // Map, players and mode. Ann is still counted after her two refused lines.
    EXPECT_EQ(match.Lobby(), "\"3|1|1\"");
}

}  // namespace
}  // namespace kestrune::server
