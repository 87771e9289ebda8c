// The operators' side of the server without a process: the metrics text, the strict
// configuration, the CPU count, the fleet's ports, the registry's addresses and a match's drain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestServerProcess.h"
#include "server/ServerConfig.h"
#include "server/ops/Agones.h"
#include "server/ops/Cpus.h"
#include "server/ops/Metrics.h"
#include "server/ops/Registry.h"
#include "server/protocol/Match.h"

namespace kestrune::server {
namespace {

using test::ExpositionProblems;
using test::SampleValue;

// Fills the counters and the view by hand with values whose sums are known, renders them once and
// reads single samples back from the text. The two matches with 3 and 2 players must add up to the
// total of 5.
TEST(Metrics, TheTextFollowsTheExpositionFormatAndCountsPlayers) {
    ServerMetrics metrics;
    // Buckets are cumulative, so each counts the values up to its limit. 2e-6 alone is within
    // 1e-05, the two 3e-5 raise the 5e-05 bucket to 3, and all five are in +Inf, which has to
    // equal the count.
    for (double seconds : {2e-6, 3e-5, 3e-5, 4e-3, 0.5}) metrics.snapshotSeconds.Observe(seconds);
    ++metrics.refusals["match_full"];
    metrics.connections["game"] += 3;
    metrics.messagesIn += 10;
    MetricsView view;
    // The quotes and the backslash in the first name would break a label if written as they are.
    // The text must carry each of them with a backslash in front, which is the form the lookup
    // below asks for.
    view.matches = {{8000, "Town \"night\" \\ 1", 3, 8, 4}, {8002, "Desert 8002", 2, 8, 2}};
    view.version = "1.2.3";
    view.role = "both";
    view.ready = true;
    std::string text = RenderMetrics(metrics, view);

    EXPECT_EQ(ExpositionProblems(text), std::vector<std::string>{}) << text;
    EXPECT_EQ(SampleValue(text, "kestrune_players"), 5);
    EXPECT_EQ(SampleValue(text, "kestrune_match_players{port=\"8000\",name=\"Town \\\"night\\\" \\\\ 1\"}"), 3);
    EXPECT_EQ(SampleValue(text, "kestrune_snapshot_build_seconds_bucket{le=\"1e-05\"}"), 1);
    EXPECT_EQ(SampleValue(text, "kestrune_snapshot_build_seconds_bucket{le=\"5e-05\"}"), 3);
    EXPECT_EQ(SampleValue(text, "kestrune_snapshot_build_seconds_bucket{le=\"+Inf\"}"), 5);
    EXPECT_EQ(SampleValue(text, "kestrune_snapshot_build_seconds_count"), 5);
    EXPECT_EQ(SampleValue(text, "kestrune_refusals_total{reason=\"match_full\"}"), 1);
    EXPECT_EQ(SampleValue(text, "kestrune_connections{stage=\"game\"}"), 3);
    // The view sets no region, so 0 is expected here as the default.
    EXPECT_EQ(SampleValue(text, "kestrune_build_info{version=\"1.2.3\",role=\"both\",region=\"0\"}"), 1);
}

// The format check itself must catch what it is there for, or the test above proves nothing.
TEST(Metrics, TheFormatCheckFindsBrokenTexts) {
    // Each text breaks one rule, so an unnoticed one points at the check that is missing. In the
    // first histogram the bucket for 1 holds 2 and the one for +Inf only 1, which cannot be, as
    // cumulative counts never fall.
    const char* broken[] = {
        "x 1\n",                                                     // no TYPE
        "# TYPE x gauge\nx{a=\"1} 1\n",                              // unclosed label
        "# TYPE x gauge\nx{a=\"\\q\"} 1\n",                          // bad escape
        "# TYPE x gauge\nx one\n",                                   // bad value
        "# TYPE x gauge\n# TYPE y gauge\nx 1\ny 1\nx{a=\"b\"} 2\n",  // family split
        "# TYPE h histogram\nh_bucket{le=\"1\"} 2\nh_bucket{le=\"+Inf\"} 1\nh_sum 1\nh_count 1\n",
        "# TYPE h histogram\nh_bucket{le=\"1\"} 1\nh_sum 1\nh_count 1\n",  // no +Inf
        "# TYPE x gauge\nx 1",                                             // no final line feed
        "# TYPE x gauge\nx 1\nx 2\n",                                      // repeated series
    };
    for (const char* text : broken) EXPECT_FALSE(ExpositionProblems(text).empty()) << text;
}

TEST(StrictConfig, UnknownKeysAndWrongTypesAreNamed) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The expected texts are parts of the message and are searched for, so a case may leave out
    // the line number or the suggestion. Nested keys are named by their full path with indexes
    // from 0: the second match's wrong key is "matches[1].mapp".
    const Case cases[] = {
        {R"({"prot": 34000})", R"(unknown key "prot" (did you mean "port"?))"},
        {R"({"port": 34000, "matchs": 2})", R"(unknown key "matchs" (did you mean "matches"?))"},
        {R"({"zzzzzzzz": 1})", R"(unknown key "zzzzzzzz")"},
        {R"({"matches": [{"map": 1}, {"mapp": 2}]})", R"(unknown key "matches[1].mapp" (did you mean "map"?))"},
        {R"({"notices": {"englsh": "Hi"}})", R"(unknown key "notices.englsh" (did you mean "english"?))"},
        {R"({"adverts": {"units": [{"id": "a", "kind": "rewarded", "duraton": 5}]}})", R"("adverts.units[0].duraton")"},
        {R"({"port": "8000"})", R"(key "port" wants an integer, not a string)"},
        {R"({"drainSeconds": 1.5})", R"(key "drainSeconds" wants an integer, not a number)"},
        {R"({"matches": [{"name": 7}]})", R"(key "matches[0].name" wants a string, not a number)"},
        {R"({"notices": "Hi"})", R"(key "notices" wants an object, not a string)"},
        {R"({"region": 3})", "region must be 0, 1 or 2"},
        {"{\n  \"port\": 1,\n  \"prot\": 2\n}", "line 3: unknown key \"prot\""},
        // The line is where the key is written as a key, not where its name first appears as text.
        {"{\n  \"notices\": {\"english\": \"a \\\"prot\\\": b\"},\n  \"prot\": 2\n}", "line 3: unknown key \"prot\""},
        {"{\n  \"port\": 1,\n  \"webPort\": 2,,\n}", "line 3: not valid JSON"},
    };
    for (const Case& c : cases) {
        // Parsing starts from the default configuration, so keys that a file leaves out keep their
        // default. A refused file yields an error and no configuration at all.
        auto parsed = ParseConfig(c.json, DefaultConfig());
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_NE(parsed.error().find(c.error), std::string::npos) << c.json << "\n -> " << parsed.error();
    }
    // The keys of the fleet and of operations are known ones.
    auto parsed = ParseConfig(R"({"drainSeconds": 5, "registry": "redis://127.0.0.1:6379", "region": 2,
        "adminListen": "0.0.0.0:8090", "matches": [{"map": 1, "publicAddress": "play.example.org", "publicPort": 40000}]})",
                              DefaultConfig());
    // The strict check must not turn away real keys, so this file sets them together and reads
    // several back.
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->drainSeconds, 5);
    EXPECT_EQ(parsed->region, 2);
    EXPECT_EQ(parsed->matches[0].publicPort, 40000);
    EXPECT_EQ(parsed->matches[0].publicAddress, "play.example.org");
    // The admin port takes what --admin-listen takes: HOST:PORT, or off for none.
    struct Admin {
        const char* json;
        const char* address;
    };
    // The last case does not mention the admin port, which shows the default: loopback only, where
    // port 0 lets the system choose a free one.
    for (const Admin& a :
         {Admin{R"({"adminListen": "off"})", ""}, Admin{R"({"adminListen": "[::1]:9100"})", "[::1]:9100"},
          Admin{R"({"port": 1})", "127.0.0.1:0"}}) {
        auto admin = ParseConfig(a.json, DefaultConfig());
        ASSERT_TRUE(admin) << a.json << ": " << admin.error();
        // The address is kept as text, including the brackets around an IPv6 host.
        EXPECT_EQ(admin->adminListen, a.address) << a.json;
    }
}

TEST(Cpus, TheCgroupQuotaLowersTheAffinityCount) {
    struct Case {
        int affinity;
        const char* cpuMax;
        const char* v1Quota;
        const char* v1Period;
        int cpus;
    };
    // The count is the quota divided by the period, rounded up and never above the affinity:
    // 150000 / 100000 = 1.5 gives 2, 50000 / 100000 = 0.5 gives 1, and 400000 / 100000 = 4 stays
    // at 2 on two CPUs. "max", a quota of -1 and unreadable text mean no limit, and an affinity of
    // 0 still gives 1.
    const Case cases[] = {
        {8, "max 100000", "", "", 8},   {8, "200000 100000", "", "", 2}, {8, "150000 100000", "", "", 2},
        {8, "50000 100000", "", "", 1}, {2, "400000 100000", "", "", 2}, {8, "", "-1", "100000", 8},
        {8, "", "300000", "100000", 3}, {8, "garbage", "x", "y", 8},     {0, "", "", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CpusFromQuota(c.affinity, c.cpuMax, c.v1Quota, c.v1Period), c.cpus) << c.cpuMax << c.v1Quota;
    // The real answer depends on the machine, so only the lower limit can be checked.
    EXPECT_GE(UsableCpus(), 1);
}

TEST(Fleet, PublicPortsComeFromTheGameServerByName) {
    const char* gameServer = R"({"object_meta": {"name": "kestrune-abc"}, "status": {"state": "Scheduled",
        "address": "203.0.113.7", "ports": [{"name": "match-1", "port": 7012}, {"name": "match-0", "port": 7011},
        {"name": "admin", "port": 7013}, {"name": "match-9", "port": 7014}]}})";
    // The number in the port's name selects the match. With two matches, "match-9" is out of range
    // and "admin" belongs to no match, so two of the four ports remain.
    auto endpoints = FleetEndpoints(gameServer, 2);
    ASSERT_EQ(endpoints.size(), 2u);
    // The result keeps the order of the port list and not that of the matches. Match 1 comes first
    // here, so a caller has to go by the `match` field and not by position.
    EXPECT_EQ(endpoints[0].match, 1u);
    EXPECT_EQ(endpoints[0].port, 7012);
    EXPECT_EQ(endpoints[1].match, 0u);
    EXPECT_EQ(endpoints[1].address, "203.0.113.7");
    // One port of any name is the one match's.
    auto single = FleetEndpoints(R"({"status": {"address": "a", "ports": [{"name": "default", "port": 7100}]}})", 1);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].port, 7100);
    // Text that is not JSON gives no endpoints instead of an exception.
    EXPECT_TRUE(FleetEndpoints("not json", 1).empty());
    // 99999 is above 65535, the highest TCP port, so the entry is left out even though its name
    // fits.
    EXPECT_TRUE(FleetEndpoints(R"({"status": {"ports": [{"name": "match-0", "port": 99999}]}})", 1).empty());
}

TEST(RegistryAddresses, UrlsAndEntriesRoundTrip) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    };
    // A URL without a port gets 6379, brackets around an IPv6 host are removed, and a slash at the
    // end is allowed. Another scheme, credentials in the URL and a port above 65535 are refused.
    const Case cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380},
        {"redis://cache", true, "cache", 6379},
        {"redis://[::1]:7000/", true, "::1", 7000},
        {"http://x:1", false, "", 0},
        {"redis://:secret@host:1", false, "", 0},
        {"redis://host:99999", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host, error;
        int port = 0;
        EXPECT_EQ(ParseRedisUrl(c.url, host, port, error), c.ok) << c.url;
        // Host and port are compared only for accepted URLs; after a refusal the test makes no
        // claim about what they hold.
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    MatchStatus match;
    match.address = "::1";
    match.publicPort = 8000;
    match.name = "Town 8000";
    // An IPv6 address needs its brackets back in the key, or its colons would run into the one
    // before the port.
    EXPECT_EQ(RegistryKey(1, match), "kestrune:region:1:match:[::1]:8000");
    ListedServer entry;
    // Reads back what RegistryValue wrote, so the writing match process and the reading web
    // process are held to the same form.
    ASSERT_TRUE(RegistryEntry(RegistryValue(1, "1.0", match), entry));
    EXPECT_EQ(entry.address, "[::1]:8000");
    EXPECT_EQ(entry.name, "Town 8000");
    EXPECT_FALSE(RegistryEntry(R"({"address": "x", "port": 0})", entry));
    // An empty array is valid JSON but not an entry, so being parseable is not enough.
    EXPECT_FALSE(RegistryEntry("[]", entry));
}

// A 10 s countdown and 100 s games: at t = 20 a game runs until t = 110.
TEST(MatchDrain, JoinsAreRefusedTheFeedToldAndTheRunningGamePlaysOut) {
    // Time is passed in as seconds with every call and no clock is read, so the test can jump from
    // 21 to 109 without waiting.
    MatchSettings settings;
    settings.gameSeconds = 100;
    settings.countdownSeconds = 10;
    Match match(settings, 0);
    int ann = match.Open(ConnectRequest{-1, "Ann", 0, "2.5"}, "peer");
    std::string reply;
    match.Receive(ann, "requestId", 20, reply);
    // Ann must really be admitted, since the rest of the test relies on a player who was in the
    // game before the drain.
    ASSERT_EQ(reply.substr(0, 2), "0|");
    match.BeginDrain(20);
    EXPECT_FALSE(match.DrainDone(20));
    int late = match.Open(ConnectRequest{-1, "Late", 0, "2.5"}, "peer");
    match.Receive(late, "requestId", 21, reply);
    EXPECT_EQ(reply, "-2|0|0");
    // A join turned away by the drain has a count of its own, apart from other refusals.
    EXPECT_EQ(match.Refusals().draining, 1);
    // The restart line travels in the reply to a player's own line, so Ann has to send one to be
    // told.
    match.Receive(ann, "1.5=2=3=4=5=6=1=0=0=07=0=0=0|-1==0=0=0=0", 21, reply);
    EXPECT_NE(reply.find(restartFeedLine), std::string::npos) << reply;
    // The drain waits for the game and not for a fixed time: 10 s of countdown and 100 s of play
    // end at 110, so 109 is too early and 110.5 is past it.
    EXPECT_FALSE(match.DrainDone(109));
    EXPECT_TRUE(match.DrainDone(110.5));

    // Drained in a countdown: done once the player was sent the line, or after a short wait.
    Match waiting(settings, 0);
    // Bob joins during the countdown and sends no line, so he never fetches the notice. The drain
    // then has to end by the time limit alone: not yet after half a second, but once
    // drainNoticeSeconds have passed.
    int bob = waiting.Open(ConnectRequest{-1, "Bob", 0, "2.5"}, "peer");
    waiting.Receive(bob, "requestId", 5, reply);
    waiting.BeginDrain(5);
    EXPECT_FALSE(waiting.DrainDone(5.5));
    EXPECT_TRUE(waiting.DrainDone(5 + drainNoticeSeconds));
    Match empty(settings, 0);
    empty.BeginDrain(50);
    // At t = 50 a game would be under way by the clock, but with nobody in it there is nothing to
    // wait for.
    EXPECT_TRUE(empty.DrainDone(50));
}

}  // namespace
}  // namespace kestrune::server
