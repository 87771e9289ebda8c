/*
 * Checks the three parts of admission: how a descriptor limit is divided into places, how
 * connections are counted per address, and how refusals are logged without flooding the console.
 * Each works on plain values, with descriptor counts, addresses and times passed in, so no socket
 * is opened and no test has to sleep.
 */
#include "server/net/Admission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::server {
namespace {

TEST(Admission, TheDescriptorLimitIsSharedOutPlayersFirst) {
    const ConnectionLimits limits;
    struct Case {
        long descriptors;
        int matches;
        int web, joining, players;
    };
    const Case cases[] = {
        {-1, 3, 256, 16, 8},     // unlimited
        {1024, 8, 256, 16, 8},   // the usual limit fits eight full matches and the web pool
        {1024, 30, 172, 16, 8},  // players keep their places, the pools shrink
        {150, 8, 4, 2, 7},       // too few for every player
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptors);
        // The 8 is the number of players wanted per match. With 150 descriptors and 8 matches the
        // plan uses 4 + 8 * (2 + 7) = 76.
        Capacity plan = PlanCapacity(c.descriptors, c.matches, 8, limits);
        EXPECT_EQ(plan.web, c.web);
        EXPECT_EQ(plan.joiningPerMatch, c.joining);
        EXPECT_EQ(plan.playersPerMatch, c.players);
        // -1 stands for no limit, so there is no total to hold the plan to.
        if (c.descriptors > 0) {
            EXPECT_LE(plan.web + c.matches * (plan.joiningPerMatch + plan.playersPerMatch),
                      c.descriptors - reservedDescriptors);
        }
        bool warned = CapacityLine(plan, c.matches, 8).find("warning") != std::string::npos;
        // Smaller pools alone do not warn: with 30 matches the web pool drops from 256 to 172
        // silently. Of these cases only the one with 7 players per match does.
        EXPECT_EQ(warned, plan.playersPerMatch < 8);
    }
}

TEST(Admission, AnAddressHoldsItsCapUnlessTrusted) {
    AddressTable table(2, {"127.0.0.1"});
    EXPECT_TRUE(table.Take("10.0.0.1"));
    EXPECT_TRUE(table.Take("10.0.0.1"));
    EXPECT_FALSE(table.Take("10.0.0.1"));
    EXPECT_TRUE(table.Take("10.0.0.2"));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(table.Take("127.0.0.1"));
    // One place is returned and one can be taken again. This works only because the refused third
    // Take was not counted.
    table.Give("10.0.0.1");
    EXPECT_TRUE(table.Take("10.0.0.1"));
    EXPECT_EQ(table.Count("10.0.0.1"), 2);
    // An exempt address passes the cap of 2 but is still counted.
    EXPECT_EQ(table.Count("127.0.0.1"), 10);
}

TEST(Admission, RefusalsWriteAtMostOneLineASecondPerReasonWithTheCount) {
    std::vector<std::string> lines;
    RefusalLog log([&lines](const std::string& line) { lines.push_back(line); });
    const auto t0 = RefusalLog::Clock::time_point{} + std::chrono::hours(1);
    using std::chrono::milliseconds;
    log.Note(Refusal::AddressCap, "a", t0);
    // These 500 fall within the second opened by the first refusal, so they are counted and not
    // written.
    for (int i = 0; i < 500; ++i) log.Note(Refusal::AddressCap, "b", t0 + milliseconds(i));
    log.Note(Refusal::WebFull, "c", t0 + milliseconds(10));  // another reason has its own second
    log.Flush(t0 + milliseconds(600));                       // the second is not over
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "refused a: too many connections from this address");
    // Writes the held count and starts a new second. That is why the refusal at 1500 ms is held
    // back, although the first line is by then more than a second old.
    log.Flush(t0 + milliseconds(1000));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "refused 500 more since: too many connections from this address");
    log.Note(Refusal::AddressCap, "d", t0 + milliseconds(1500));  // counted; written with the next
    log.Note(Refusal::AddressCap, "e", t0 + milliseconds(2100));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "refused e: too many connections from this address (and 1 more before it)");
    // 1 written at once, 500 in the loop, then d and e.
    EXPECT_EQ(log.Total(Refusal::AddressCap), 503u);
    EXPECT_EQ(log.Total(Refusal::WebFull), 1u);
}

}  // namespace
}  // namespace kestrune::server
