/*
 * Builds snapshots from hand-made input and compares the whole text, or its size and layout where
 * the match is too big to spell out. The text is a run of sections joined by "+": one record for
 * each other player, the receiver's own record if there is one, then the feed, the scores and the
 * timer. "=" separates a record's fields and "|" the parts of a grouped value. BuildSnapshot
 * returns the number of the form it chose, 0 for the small example and 4 for the tightest.
 * WorstCase supplies the largest input to the two tests that press on the byte limit.
 */
#include "server/protocol/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune::server {
namespace {

// The receiver is id 2 (Ann); Bob is id 10, running, with 2 new shots, weapon 7 with attachment 1
// and skin 1; Ann took 25 damage from Bob; two feed lines; totals 4 and 6; 95 seconds left.
TEST(Snapshot, TheTwoPlayerExampleIsBuiltByteForByte) {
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
    // The 2 and 41 come out joined as "2|41", and the closing name and id become the tail of
    // "0|Ann|2".
    input.others.push_back({10, "Bob", &bob, 2, 41, "Ann", 2});
    input.hasOwn = true;
    input.own = {2, "Ann", 25, "Bob", 10};
    input.feed = {"Bob killed Cid", "Ann: hi"};
    input.scores = {{-1, 4}, {-2, 6}, {2, 4}, {10, 6}};
    input.timer = 95;
    std::string out;
    EXPECT_EQ(BuildSnapshot(input, out), 0);
    // Attachment and weapon share one field, attachment first: 1 and 7 give "17", and the own
    // record has "00".
    EXPECT_EQ(out,
              "a=5.5=0.2=7.125=-3.5=90=0=1=2|41=1=17=1=0|Ann|2=0=0=0=Bob=0=0+"
              "2=0=0=0=0=0=0=0=0=0=00=0=25|Bob|10=0=0=0=Ann=0=0+"
              "Bob killed Cid|Ann: hi+-1=4|-2=6|2=4|10=6+95");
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
    // Id 255 is "ff" in its record but "255" in the scores. With no shots the shot field is a bare
    // "0", so the code 7 of the next player does not appear; with target -1 the damage field is a
    // bare "0" too.
    input.others.push_back({255, "T", &tank, 0, 0, {}, -1});
    input.others.push_back({16, "P", &plane, 0, 7, {}, -1});
    input.scores = {{-1, 0}, {-2, 0}, {255, 3}, {16, 1}};
    input.timer = -15;
    std::string out;
    BuildSnapshot(input, out);
    // The tank's values are cut to different precision, 45.259 to 45.25 and -5.55 to -5.5; the
    // plane has just one, 120.56 cut to 120.5. The empty feed keeps its place, hence the two "+"
    // in a row.
    EXPECT_EQ(out,
              "ff=0=0=0=0=0=12.3=0=0=0=00=0=0=0=0=0=T=0=1=2=45.25=-5.5+"
              "10=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=P=0=2=1=120.5+"
              "+-1=0|-2=0|255=3|16=1+-15");
}

TEST(Snapshot, EmptyMatchStillHasItsThreeSections) {
    SnapshotInput input;
    input.scores = {{-1, 0}, {-2, 0}};
    input.timer = 300;
    std::string out;
    BuildSnapshot(input, out);
    // The leading "+" ends the empty feed, so the scores and the timer stay second to last and
    // last.
    EXPECT_EQ(out, "+-1=0|-2=0+300");
}

// The tightest room a snapshot can have: a full match, everyone in a tank with the widest numbers,
// names of the longest multi-byte form, the widest scores and a long feed.
SnapshotInput WorstCase(std::vector<ClientState>& states, std::vector<std::string>& names,
                        std::vector<std::string>& feed) {
    // The input holds pointers into states, so the caller owns the vectors and must keep them
    // alive and unresized until the snapshot is built.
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
    states.assign(maxPlayersPerMatch, wide);
    // Whole three-byte characters are added while they fit, so the name ends at the largest
    // multiple of three within maxNameBytes.
    std::string longName;
    while (longName.size() + 3 <= maxNameBytes) longName += "\xE5\x90\x8D";  // 名
    names.assign(maxPlayersPerMatch, longName);
    for (int i = 0; i < 6; ++i) feed.push_back(longName + ": " + std::string(64, 'x'));
    SnapshotInput input;
    // Index 0 is the receiver, so the others start at 1 and take ids from idRange - 2 downwards.
    // Shot counts here and scores below lie past their maximum, so the size is tested with
    // out-of-range input as well.
    for (int i = 1; i < maxPlayersPerMatch; ++i)
        input.others.push_back({static_cast<unsigned>(idRange - 1 - i), names[i], &states[i], maxShotCount + 50,
                                shotCodeRange - 1, names[0], idRange - 1});
    input.hasOwn = true;
    input.own = {idRange - 1, names[0], 1e9, names[1], idRange - 2};
    for (const std::string& line : feed) input.feed.push_back(line);
    input.scores = {{-1, maxTeamScore * 10}, {-2, maxTeamScore * 10}};
    for (int i = 0; i < maxPlayersPerMatch; ++i) input.scores.push_back({idRange - 1 - i, maxPlayerScore * 10});
    input.timer = -600;
    return input;
}

TEST(Snapshot, AFullMatchOfLongMultiByteNamesFitsTheClientsRead) {
    std::vector<ClientState> states;
    std::vector<std::string> names, feed;
    SnapshotInput input = WorstCase(states, names, feed);
    std::string out;
    int form = BuildSnapshot(input, out);
    EXPECT_LE(out.size(), maxMessageBytesOnWire);
    EXPECT_EQ(form, 4);  // only the tightest form fits
    EXPECT_NE(out.find(names[0]), std::string::npos);
    // Every record is complete: 7 tank records of 22 fields and the own record of 19; then the feed,
    // the scores and the timer.
    std::vector<std::string> sections;
    std::size_t start = 0;
    // Splitting on "+" works because WorstCase puts none in its names or feed lines.
    for (std::size_t end; (end = out.find('+', start)) != std::string::npos; start = end + 1)
        sections.push_back(out.substr(start, end - start));
    sections.push_back(out.substr(start));
    ASSERT_EQ(sections.size(), static_cast<std::size_t>(maxPlayersPerMatch) + 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(maxPlayersPerMatch); ++i) {
        std::size_t fields = static_cast<std::size_t>(std::count(sections[i].begin(), sections[i].end(), '=')) + 1;
        EXPECT_EQ(fields, i + 1 < static_cast<std::size_t>(maxPlayersPerMatch) ? 22u : 19u) << sections[i];
    }
    EXPECT_FALSE(sections[maxPlayersPerMatch].empty());  // some of the feed still fits
    EXPECT_EQ(sections.back(), "-600");
}

TEST(Snapshot, FeedKeepsTheNewestLinesThatFit) {
    SnapshotInput input;
    input.scores = {{-1, 0}, {-2, 0}};
    input.timer = 5;
    std::string old(600, 'o');
    std::string recent(300, 'r');
    // The newest line is last. Keeping "last" and recent takes 305 bytes with their separator, 317
    // with scores and timer; old would add 601 more and pass the limit of 400.
    input.feed = {old, recent, "last"};
    std::string out;
    BuildSnapshot(input, out, 400);
    EXPECT_EQ(out, recent + "|last+-1=0|-2=0+5");
}

TEST(Snapshot, PrecisionGivesWayBeforeAnyRecordIsLost) {
    std::vector<ClientState> states;
    std::vector<std::string> names, feed;
    SnapshotInput input = WorstCase(states, names, feed);
    // With no feed lines to drop, a smaller limit has to be met by the records themselves.
    input.feed.clear();
    std::string out;
    for (std::size_t limit : {4000u, 1400u, 1200u, 1100u, 1024u}) {
        SCOPED_TRACE(limit);
        int form = BuildSnapshot(input, out, limit);
        EXPECT_LE(out.size(), limit);
        EXPECT_GE(form, 0);
    }
    BuildSnapshot(input, out, 4000);
    // Decimals are cut, not rounded: -9999.987654 gives -9999.987. At 1024 bytes the point goes
    // too, leaving "-9999" right before the next "=".
    EXPECT_NE(out.find("-9999.987"), std::string::npos);
    BuildSnapshot(input, out, 1024);
    EXPECT_EQ(out.find("-9999."), std::string::npos);
    EXPECT_NE(out.find("-9999="), std::string::npos);
}

// The double quotes are part of the returned text.
TEST(Snapshot, LobbyIsEnclosedMapPlayersMode) { EXPECT_EQ(BuildLobby(2, 7, 1), "\"2|7|1\""); }

}  // namespace
}  // namespace kestrune::server
