/*
 * Checks how a WebSocket request target is split into match index, player name, side and version,
 * and which versions a server accepts. The two tests are independent: the parser takes the version
 * as plain text, as the target with 2.4 shows, and VersionSupported alone compares it with the
 * minimum.
 */
#include "server/protocol/ConnectPath.h"

#include <gtest/gtest.h>

namespace kestrune::server {
namespace {

TEST(ConnectPath, GamePathsGiveNameSideAndVersion) {
    struct Case {
        const char* target;
        int match;
        const char* name;
        long long side;
        const char* version;
    };
    // The index is -1 when no number leads the target. An empty name still parses.
    const Case cases[] = {
        {"/server/Ann/1/2.5", -1, "Ann", 1, "2.5"},
        {"/server/Ann%20B%E5%90%8D/0/2.5", -1, "Ann B\xE5\x90\x8D", 0, "2.5"},  // the client percent-encodes
        {"/0/server/Bob/-1/2.5", 0, "Bob", -1, "2.5"},                          // the development form
        {"/2/server/Bob/1/2.4?x=1", 2, "Bob", 1, "2.4"},
        {"/server/Cid/left/2.5", -1, "Cid", 0, "2.5"},                          // a side that is no number
        {"/server//1/2.5", -1, "", 1, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto request = ParseConnectPath(c.target);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->matchIndex, c.match);
        EXPECT_EQ(request->name, c.name);
        EXPECT_EQ(request->side, c.side);
        EXPECT_EQ(request->version, c.version);
    }
    // One segment too few or too many, a leading segment that is no number, a cut-off percent
    // escape or a missing first slash refuses the whole target.
    for (const char* bad : {"/", "/lobby", "/server/Ann/1", "/server/Ann/1/2.5/x", "/x/server/Ann/1/2.5",
                            "/server/Ann%2/1/2.5", "server/Ann/1/2.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseConnectPath(bad));
    }
}

TEST(ConnectPath, VersionsFromTwoPointFiveOnAreSupported) {
    // Parts compare as numbers, not as text, so 2.10 is newer than 2.5. A lone 3 passes while a
    // lone 2 falls short.
    for (const char* ok : {"2.5", "2.5.1", "2.6", "2.10", "3", "3.0"}) EXPECT_TRUE(VersionSupported(ok)) << ok;
    for (const char* old : {"2.4", "2", "1.9", "0.5", "", "abc", "2.x", "-3.0"}) EXPECT_FALSE(VersionSupported(old)) << old;
}

}  // namespace
}  // namespace kestrune::server
