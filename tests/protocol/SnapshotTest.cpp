/*
 * Pins the snapshot text from both ends: BuildSnapshot turns a SnapshotInput into records, feed,
 * scores and timer separated by "+", and ParseSnapshot reads them back. Helpers fill records and
 * inputs by hand; the tests then compare exact bytes, squeeze the builder with small limits, or
 * pass its output to the parser. BuildSnapshot returns the number of the form it used, 0 at full
 * precision and 4 for the tightest. Builder and parser share the fixture files, so a change of
 * format has to reach both of them and the fixtures together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "protocol/Snapshot.h"
#include "protocol/WireNumbers.h"
#include "tests/protocol/WireFixtures.h"

namespace kestrune::protocol {
namespace {

// Another player's record as the server fills it: the echo of its line, its name, and its shots and
// last attacker as the receiver sees them.
SnapshotRecord Other(int id, std::string name, const ClientState& state, int shots = 0, int code = 0,
                     std::string attacker = {}, int attackerId = -1) {
    SnapshotRecord r;
    // The copy comes first so that the values set below, which the client's own line does not
    // decide, are the ones that stay.
    CopyStateToRecord(state, r);
    r.id = id;
    r.name = std::move(name);
    r.hasShots = shots > 0;
    r.shotCount = shots;
    r.shotCode = code;
    // Id 0 is a real player, so -1 stands for "no attacker" and the test is >= 0.
    r.hasAttacker = attackerId >= 0;
    r.attackerName = std::move(attacker);
    r.attackerId = attackerId;
    return r;
}

// The receiver's own record: zeros but for the damage it took, always with the attacker's parts.
SnapshotRecord Own(int id, std::string name, double damage, std::string attacker, int attackerId) {
    SnapshotRecord r;
    r.id = id;
    r.name = std::move(name);
    r.damage = damage;
    r.hasAttacker = true;
    r.attackerName = std::move(attacker);
    r.attackerId = attackerId;
    return r;
}

// The receiver is id 2 (Ann); Bob is id 10, running, with 2 new shots, weapon 7 with attachment 1
// and skin 1; Ann took 25 damage from Bob; two feed lines; totals 4 and 6; 95 seconds left.
SnapshotInput ExampleInput() {
    // These values are tied to wire/example-snapshot.txt, which the parser test also reads field
    // by field; changing one here means changing the fixture and that test.
    ClientState bob;
    bob.position[0] = 5.5;
    bob.position[1] = 0.2;
    bob.position[2] = 7.125;
    bob.angles[0] = -3.5;
    bob.angles[1] = 90;
    bob.moving = true;
    bob.running = true;
    bob.attachment = 1;
    bob.weapon = 7;
    bob.skin = 1;
    SnapshotInput input;
    input.others.push_back(Other(10, "Bob", bob, 2, 41, "Ann", 2));
    input.hasOwn = true;
    input.own = Own(2, "Ann", 25, "Bob", 10);
    input.feed = {"Bob killed Cid", "Ann: hi"};
    // Ids -1 and -2 carry the team totals, the other ids are players. The own player is listed
    // here by id like anyone else.
    input.scores = {{-1, 4}, {-2, 6}, {2, 4}, {10, 6}};
    input.timer = 95;
    return input;
}

TEST(Snapshot, TheTwoPlayerExampleIsBuiltByteForByte) {
    std::string out;
    EXPECT_EQ(BuildSnapshot(ExampleInput(), out), 0);
    EXPECT_EQ(out, ReadFixture("wire/example-snapshot.txt"));
}

TEST(Snapshot, RecordsCarryIdsInHexAndScoresInDecimalWithVehicleFieldsAsRidden) {
    ClientState tank;
    tank.vehicleState = VehicleState::Tank;
    tank.vehicleId = 2;
    tank.vehicleValue1 = 45.259;
    tank.vehicleValue2 = -5.55;
    tank.angles[2] = 12.345;  // a vehicle's roll keeps one decimal
    ClientState plane;
    plane.vehicleState = VehicleState::Plane;
    plane.vehicleId = 1;
    plane.vehicleValue1 = 120.56;
    SnapshotInput input;
    input.others.push_back(Other(255, "T", tank));
    // The shot code 7 comes with a shot count of 0, so hasShots is false and the expected record
    // shows a plain 0 in the shots field.
    input.others.push_back(Other(16, "P", plane, 0, 7));
    input.scores = {{-1, 0}, {-2, 0}, {255, 3}, {16, 1}};
    input.timer = -15;
    std::string out;
    BuildSnapshot(input, out);
    // Numbers are cut, not rounded: 45.259 becomes 45.25, -5.55 becomes -5.5 and 120.56 becomes
    // 120.5. Id 255 is "ff" in its record but 255 in the scores. The tank has two vehicle values
    // and so 22 fields, the plane one value and 21. Each record ends in "+", so the empty feed
    // shows up as "++".
    EXPECT_EQ(out,
              "ff=0=0=0=0=0=12.3=0=0=0=00=0=0=0=0=0=T=0=1=2=45.25=-5.5+"
              "10=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=P=0=2=1=120.5+"
              "+-1=0|-2=0|255=3|16=1+-15");
}

TEST(Snapshot, EmptyMatchStillHasItsThreeSections) {
    // With no records and no feed the text begins with the "+" that closes the empty feed, so a
    // reader still finds scores and timer by counting sections from the end.
    SnapshotInput input;
    input.scores = {{-1, 0}, {-2, 0}};
    input.timer = 300;
    std::string out;
    BuildSnapshot(input, out);
    EXPECT_EQ(out, "+-1=0|-2=0+300");
}

// The tightest room a snapshot can have: a full match, everyone in a tank with the widest numbers,
// names of the longest multi-byte form, the widest scores and a long feed.
SnapshotInput WorstCase(std::vector<std::string>& feed) {
    // The feed strings belong to the caller, whose vector is declared before the input and
    // outlives it. The negative numbers are chosen for their width, since the sign costs a byte as
    // well.
    ClientState wide;
    for (double& p : wide.position) p = -9999.987654;
    for (double& a : wide.angles) a = -999.987654;
    wide.spine = wide.crouch = wide.pickup = wide.vehicleValue1 = wide.vehicleValue2 = -999.987654;
    wide.vehicleState = VehicleState::Tank;
    wide.vehicleId = 99;
    wide.attachment = 5;
    wide.weapon = 16;
    wide.skin = -1;
    wide.dying = true;
    std::string longName;
    while (longName.size() + 3 <= maxNameBytes) longName += "\xE5\x90\x8D";  // 名
    for (int i = 0; i < 6; ++i) feed.push_back(longName + ": " + std::string(64, 'x'));
    SnapshotInput input;
    // Starts at 1 because the own record takes the remaining place. The others get ids from
    // idRange - 2 downwards and the own player idRange - 1, so no id occurs twice and all are near
    // the top of the range.
    for (int i = 1; i < maxPlayersPerMatch; ++i)
        input.others.push_back(Other(static_cast<int>(idRange) - 1 - i, longName, wide, maxShotCount + 50,
                                     shotCodeRange - 1, longName, idRange - 1));
    input.hasOwn = true;
    input.own = Own(idRange - 1, longName, 1e9, longName, idRange - 2);
    for (const std::string& line : feed) input.feed.push_back(line);
    // Scores here, like the shot counts above, go past their maximum on purpose, so the size has
    // to hold for values beyond the normal limits too.
    input.scores = {{-1, maxTeamScore * 10}, {-2, maxTeamScore * 10}};
    for (int i = 0; i < maxPlayersPerMatch; ++i) input.scores.push_back({idRange - 1 - i, maxPlayerScore * 10});
    input.timer = -600;
    return input;
}

TEST(Snapshot, AFullMatchOfLongMultiByteNamesFitsTheClientsRead) {
    std::vector<std::string> feed;
    SnapshotInput input = WorstCase(feed);
    std::string out;
    int form = BuildSnapshot(input, out);
    EXPECT_LE(out.size(), maxMessageBytesOnWire);
    EXPECT_EQ(form, 4);  // only the tightest form fits
    EXPECT_NE(out.find(input.own.name), std::string::npos);
    // Every record is complete: 7 tank records of 22 fields and the own record of 19; then the feed,
    // the scores and the timer.
    std::vector<std::string> sections;
    // Splits at each "+"; the text after the last one is the timer, which the loop does not reach
    // and the line below it adds. The worst-case names and feed lines hold no "+" of their own, so
    // the pieces are exactly the sections.
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('+', start)) != std::string::npos; start = end + 1)
        sections.push_back(out.substr(start, end - start));
    sections.push_back(out.substr(start));
    ASSERT_EQ(sections.size(), static_cast<std::size_t>(maxPlayersPerMatch) + 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(maxPlayersPerMatch); ++i) {
        // Fields are separated by "=", so there is one more field than there are signs. The own
        // record comes last and has no vehicle fields, hence 19 instead of 22.
        std::size_t fields = static_cast<std::size_t>(std::count(sections[i].begin(), sections[i].end(), '=')) + 1;
        EXPECT_EQ(fields, i + 1 < static_cast<std::size_t>(maxPlayersPerMatch) ? 22u : 19u) << sections[i];
    }
    EXPECT_FALSE(sections[maxPlayersPerMatch].empty());  // some of the feed still fits
    EXPECT_EQ(sections.back(), "-600");
    // And the client reads all of it.
    const SnapshotParse parsed = ParseSnapshot(out);
    ASSERT_FALSE(parsed.error) << parsed.error->ToString();
    EXPECT_EQ(parsed.snapshot.records.size(), static_cast<std::size_t>(maxPlayersPerMatch));
}

TEST(Snapshot, FeedKeepsTheNewestLinesThatFit) {
    SnapshotInput input;
    input.scores = {{-1, 0}, {-2, 0}};
    input.timer = 5;
    // The scores and timer take 12 of the 400 bytes and leave 388. "last", a "|" and the 300-byte
    // line need 305 and fit; the 600-byte line would not, and it is dropped whole instead of being
    // cut. The kept lines stay in their order, oldest first.
    std::string old(600, 'o');
    std::string recent(300, 'r');
    input.feed = {old, recent, "last"};
    std::string out;
    BuildSnapshot(input, out, 400);
    EXPECT_EQ(out, recent + "|last+-1=0|-2=0+5");
}

TEST(Snapshot, AFeedLineTooLongForTheRoomIsCutOnACharacter) {
    SnapshotInput input;
    input.scores = {{-1, 0}, {-2, 0}};
    input.timer = 5;
    // The text is six bytes and the room four, so a plain cut would leave one stray byte of the
    // second character. The result stops after three bytes and leaves one byte unused.
    input.feed = {"\xE5\x90\x8D\xE5\xAD\x97"};  // two characters of three bytes
    std::string out;
    BuildSnapshot(input, out, 16);  // 4 bytes of room beside "+-1=0|-2=0+5"
    EXPECT_EQ(out, "\xE5\x90\x8D+-1=0|-2=0+5");
}

TEST(Snapshot, PrecisionGivesWayBeforeAnyRecordIsLost) {
    std::vector<std::string> feed;
    SnapshotInput input = WorstCase(feed);
    // Without a feed to shorten, only the records, scores and timer fill the message, so a smaller
    // limit has to be met by writing the numbers shorter.
    input.feed.clear();
    std::string out;
    // The same string is used for every limit, so the size checks also require BuildSnapshot to
    // replace the old text and not add to it.
    for (std::size_t limit : {4000u, 1400u, 1200u, 1100u, 1024u}) {
        SCOPED_TRACE(limit);
        int form = BuildSnapshot(input, out, limit);
        EXPECT_LE(out.size(), limit);
        EXPECT_GE(form, 0);
    }
    // Ample room keeps three decimals of -9999.987654. At 1024 bytes the position is written as a
    // whole number, which is why "-9999=" is found and "-9999." is not.
    BuildSnapshot(input, out, 4000);
    EXPECT_NE(out.find("-9999.987"), std::string::npos);
    BuildSnapshot(input, out, 1024);
    EXPECT_EQ(out.find("-9999."), std::string::npos);
    EXPECT_NE(out.find("-9999="), std::string::npos);
}

TEST(SnapshotParser, ExampleFieldsWithHexKeysAndDecimalScoreIds) {
    const std::string example = ReadFixture("wire/example-snapshot.txt");
    const SnapshotParse parsed = ParseSnapshot(example);
    ASSERT_FALSE(parsed.error) << parsed.error->ToString();
    const ParsedSnapshot& s = parsed.snapshot;
    EXPECT_EQ(s.timer, 95);
    ASSERT_TRUE(s.feed);
    EXPECT_EQ(*s.feed, (std::vector<std::string>{"Bob killed Cid", "Ann: hi"}));
    ASSERT_TRUE(s.scores);
    ASSERT_EQ(s.scores->size(), 4u);
    EXPECT_EQ((*s.scores)[3], (ScoreItem{10, 6}));  // decimal in the score list
    ASSERT_EQ(s.records.size(), 2u);

    const SnapshotRecord& bob = s.records[0];
    EXPECT_EQ(bob.id, 10);  // "a" in a record
    // The record holds doubles, but the parser gives them float precision, so the expected values
    // need the f suffix: 0.2f widened to double is about 0.200000003 and does not equal 0.2.
    EXPECT_EQ(bob.position[0], 5.5f);
    EXPECT_EQ(bob.position[1], 0.2f);
    EXPECT_EQ(bob.position[2], 7.125f);
    EXPECT_EQ(bob.angles[0], -3.5f);
    EXPECT_EQ(bob.angles[1], 90);
    EXPECT_EQ(bob.angles[2], 0);
    EXPECT_TRUE(bob.moving);
    EXPECT_TRUE(bob.hasShots);
    EXPECT_EQ(bob.shotCount, 2);
    EXPECT_EQ(bob.shotCode, 41);
    EXPECT_TRUE(bob.running);
    EXPECT_EQ(bob.attachment, 1);
    EXPECT_EQ(bob.weapon, 7);
    EXPECT_EQ(bob.skin, 1);
    EXPECT_FALSE(bob.dying);
    EXPECT_EQ(bob.name, "Bob");
    EXPECT_EQ(bob.vehicleState, 0);

    const SnapshotRecord& own = s.records[1];
    EXPECT_EQ(own.id, 2);
    // A record's offset points at its first character, one past the "+" that ends the record
    // before it.
    EXPECT_EQ(s.recordOffsets[1], example.find("+2=") + 1);
    EXPECT_EQ(own.damage, 25);
    EXPECT_TRUE(own.hasAttacker);
    EXPECT_EQ(own.attackerName, "Bob");
    EXPECT_EQ(own.attackerId, 10);
    // The own record carries damage and attacker but no pose, shots or weapon of the receiver, so
    // these read back as zeros.
    EXPECT_FALSE(own.hasShots);
    EXPECT_EQ(own.weapon, 0);
    EXPECT_EQ(own.attachment, 0);
}

TEST(SnapshotParser, WeaponCodesAndVehicleFields) {
    const SnapshotParse parsed = ParseSnapshot(ReadFixture("wire/vehicles-snapshot.txt"));
    ASSERT_FALSE(parsed.error) << parsed.error->ToString();
    ASSERT_EQ(parsed.snapshot.records.size(), 3u);
    const SnapshotRecord& tank = parsed.snapshot.records[0];
    EXPECT_EQ(tank.id, 11);
    // Attachment and weapon share a single field of the record; the parser has to split it into
    // these two values.
    EXPECT_EQ(tank.attachment, 5);
    EXPECT_EQ(tank.weapon, 16);
    EXPECT_EQ(tank.vehicleState, 1);
    EXPECT_EQ(tank.vehicleId, 1);
    EXPECT_EQ(tank.vehicleValue1, 45.67f);
    EXPECT_EQ(tank.vehicleValue2, -5.5f);
    EXPECT_EQ(tank.shotCount, 3);
    const SnapshotRecord& plane = parsed.snapshot.records[1];
    EXPECT_EQ(plane.attachment, 0);
    EXPECT_EQ(plane.weapon, 7);
    EXPECT_EQ(plane.vehicleState, 2);
    EXPECT_EQ(plane.vehicleValue1, 55.5f);
    // A plane record ends after its first vehicle value, so the second one keeps its zero.
    EXPECT_EQ(plane.vehicleValue2, 0);
    const SnapshotRecord& wreck = parsed.snapshot.records[2];
    EXPECT_EQ(wreck.vehicleState, 3);
    EXPECT_EQ(wreck.skin, -1);
}

// What the server holds of a number the client read: the decimal text it came from, as a double.
double AsServerHolds(double clientValue) { return *ParseDecimal(FormatDecimal(static_cast<float>(clientValue))); }

// The server's snapshots kept as fixtures: what the client reads of them, written again by the
// server's builder, is the same text.
TEST(Snapshot, FixtureSnapshotsAreWrittenAgainByteForByte) {
    for (const char* file : {"wire/example-snapshot.txt", "wire/vehicles-snapshot.txt"}) {
        SCOPED_TRACE(file);
        const std::string text = ReadFixture(file);
        const SnapshotParse parsed = ParseSnapshot(text);
        ASSERT_FALSE(parsed.error) << parsed.error->ToString();
        SnapshotInput input;
        for (SnapshotRecord record : parsed.snapshot.records) {
            // The parser's floats must become the decimal values the server had before building
            // again. 45.67 read as a float is about 45.669998, and cutting that to two decimals
            // could give 45.66 and break the byte comparison.
            for (double* v : {&record.position[0], &record.position[1], &record.position[2], &record.angles[0],
                              &record.angles[1], &record.angles[2], &record.damage, &record.spine, &record.crouch,
                              &record.pickup, &record.vehicleValue1, &record.vehicleValue2})
                *v = AsServerHolds(*v);
            // The receiver's own record goes in with the others too, which keeps the order of the
            // file and leaves the input's own record unset.
            input.others.push_back(record);
        }
        for (const std::string& line : *parsed.snapshot.feed) input.feed.push_back(line);
        input.scores = *parsed.snapshot.scores;
        input.timer = *parsed.snapshot.timer;
        std::string out;
        EXPECT_EQ(BuildSnapshot(input, out), 0);
        EXPECT_EQ(out, text);
    }
}

// The whole way from one client to another: each fixture line the server reads goes into the
// snapshot another player receives, and that player's parser reads every field of it back.
TEST(Snapshot, EveryLineTheServerEchoesIsReadBackByTheClient) {
    const char* lines[] = {"onfoot.txt",
                           "tank.txt",
                           "plane.txt",
                           "tank-turret.txt",
                           "shots-damage-chat.txt",
                           "died-in-vehicle.txt",
                           "plane-message-with-equals.txt",
                           "loose-forms.txt"};
    SnapshotInput input;
    // Ids run 1, 3, 5 up to 15, so the last ones are hex letters in their records. id % 3 gives
    // shot counts of 1, 0 and 2 in turn, which covers records with and without shots.
    int id = 1;
    for (const char* file : lines) {
        auto state = ParseStateLine(ReadFixture(std::string("stateline/") + file));
        ASSERT_TRUE(state) << file << ": " << state.error().ToString();
        std::string name = "P";  // appended: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string&&
        name += std::to_string(id);
        input.others.push_back(Other(id, name, *state, id % 3, id * 7, "Q", id + 1));
        id += 2;
    }
    input.hasOwn = true;
    input.own = Own(0, "Me", 12.5, "P1", 1);
    input.feed = {"P1 killed P3"};
    input.scores = {{-1, 1}, {-2, 0}, {1, 1}};
    input.timer = 120;
    std::string out;
    // Form 0 is required because the comparisons below use the decimals from the field table, and
    // the tighter forms write fewer.
    ASSERT_EQ(BuildSnapshot(input, out), 0);

    const SnapshotParse parsed = ParseSnapshot(out);
    ASSERT_FALSE(parsed.error) << parsed.error->ToString();
    ASSERT_EQ(parsed.snapshot.records.size(), input.others.size() + 1);
    for (std::size_t i = 0; i < input.others.size(); ++i) {
        const SnapshotRecord& sent = input.others[i];
        const SnapshotRecord& got = parsed.snapshot.records[i];
        SCOPED_TRACE(lines[i]);
        // The vehicle ridden decides how many decimals some fields keep, such as the roll angle.
        // State 3, a destroyed vehicle, counts as on foot here.
        const VehicleState ridden = sent.vehicleState == 1   ? VehicleState::Tank
                                    : sent.vehicleState == 2 ? VehicleState::Plane
                                                             : VehicleState::OnFoot;
        // Field numbers count from 0 with the id as field 0. The name is field 16, which is why
        // the pose numbers jump from 15 to 17.
        auto field = [](std::size_t number) -> const RecordField& { return snapshotRecordFields[number]; };
        auto expectNumber = [&](double value, double original, std::size_t number) {
            ExpectWithinDecimals(value, original, field(number), ridden);
        };
        ExpectPoseReadBack(got, sent, field, ridden);
        expectNumber(got.spine, sent.spine, 14);
        expectNumber(got.crouch, sent.crouch, 15);
        expectNumber(got.pickup, sent.pickup, 17);
        expectNumber(got.vehicleValue1, sent.vehicleValue1, 20);
        expectNumber(got.vehicleValue2, sent.vehicleValue2, 21);
        EXPECT_EQ(got.id, sent.id);
        EXPECT_EQ(got.moving, sent.moving);
        EXPECT_EQ(got.hasShots, sent.hasShots);
        // Without shots the code is not written: id 3 is sent with code 21 and a count of 0, so
        // comparing its code would fail.
        if (sent.hasShots) {
            EXPECT_EQ(got.shotCount, sent.shotCount);
            EXPECT_EQ(got.shotCode, sent.shotCode);
        }
        EXPECT_EQ(got.running, sent.running);
        EXPECT_EQ(got.attachment, sent.attachment);
        EXPECT_EQ(got.weapon, sent.weapon);
        EXPECT_EQ(got.skin, sent.skin);
        // The damage reports in a client's line do not go into its record; for another player this
        // field stays 0.
        EXPECT_EQ(got.damage, 0);
        EXPECT_EQ(got.hasAttacker, sent.hasAttacker);
        EXPECT_EQ(got.attackerName, sent.attackerName);
        EXPECT_EQ(got.attackerId, sent.attackerId);
        EXPECT_EQ(got.dying, sent.dying);
        EXPECT_EQ(got.name, sent.name);
        EXPECT_EQ(got.vehicleState, sent.vehicleState);
        EXPECT_EQ(got.vehicleId, sent.vehicleId);
    }
    const SnapshotRecord& own = parsed.snapshot.records.back();
    // The own record can be compared as a whole because 12.5 is exact both in the text and as a
    // float, and its other numbers are zeros or whole.
    EXPECT_EQ(own, input.own);
    EXPECT_EQ(*parsed.snapshot.feed, std::vector<std::string>{"P1 killed P3"});
    EXPECT_EQ(*parsed.snapshot.scores, input.scores);
    EXPECT_EQ(parsed.snapshot.timer, 120);
}

}  // namespace
}  // namespace kestrune::protocol
