// The real kestrune-server as operators run it: the admin port, the drain on SIGTERM, strict
// configuration, SIGHUP, the log formats, a region on a real redis-server and the fleet's SDK
// against a stand-in of its REST contract. Every wait is bounded; every process is killed at the end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "TestServerProcess.h"
#include "TestWebSocket.h"
#include "server/ops/Registry.h"

namespace kestrune::server::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The one line that Play sends on each call. The tests care whether it is answered and what the
// answer carries, not where the player stands, so the same values serve every time.
const std::string footLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

// Only builds a path and creates nothing. The process id keeps two test runs on one machine apart,
// but inside one run the same name gives the same path, so each test picks its own: process 412
// asking for "drain.json" gets a file called kestrune-ops-412-drain.json.
std::filesystem::path TempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("kestrune-ops-" + std::to_string(::getpid()) + "-" + name);
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// on disk before the next line starts a server or sends SIGHUP to make it read the file.
void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Polls `check` every 50 ms until it holds or `timeout` passes.
bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (check()) return true;
        std::this_thread::sleep_for(50ms);
    }
    // A last look after the deadline catches a condition that came true during the final sleep,
    // and gives even a zero timeout one check. `check` may therefore run many times and has to
    // bear repetition, and the call can outlast `timeout` by a sleep and the time the checks
    // themselves take.
    return check();
}

// 0 stands for "no reply". It equals no HTTP status, so a comparison with 200 or 503 simply fails
// and a caller inside Eventually tries again.
int Status(int port, const std::string& path) {
    auto reply = HttpGet(port, path, 2000);
    return reply ? reply->status : 0;
}

// A request without a reply and a reply without a body both come back as an empty string. A test
// that expects a text to be absent should therefore also check that something else is present.
std::string Body(int port, const std::string& path) {
    auto reply = HttpGet(port, path, 2000);
    return reply ? reply->body : std::string();
}

// A client that joins and plays one line at a time, as the game does.
struct Player {
    TestWebSocket socket;
    // True means that some answer came, not that the player was admitted: a refusal is an answer
    // too. A test that cares about the text of the answer connects by hand, as the late player of
    // the drain test does.
    bool Join(int port, const std::string& name) {
        return socket.Connect(port, "/server/" + name + "/0/2.5") && socket.SendText("requestId") &&
               socket.Receive().has_value();
    }
    // Sends one line and waits for one reply, so requests and replies stay paired. An empty result
    // means either a failed send or no reply in time; the caller tells a closed socket from a slow
    // one by the close code.
    std::optional<std::string> Play() {
        if (!socket.SendText(footLine)) return std::nullopt;
        return socket.Receive(3000);
    }
};

TEST(OpsProcess, SigtermDrainsRunningGamesTellsEveryPlayerAndClosesWithGoingAway) {
    auto config = TempFile("drain.json");
    // A game of 600 s cannot finish within this test, so only the 3 s drain limit can end it. The
    // countdown is kept at 1 s so that play starts soon.
    Write(config,
          R"({"countdownLength": 1, "gameLength": 600, "drainSeconds": 3, "matches": [{"map": 0}, {"map": 2}]})");
    TestProcess server(ServerArgs({"--config", config.string()}));
    auto ports = ReadStartLine(server);
    std::filesystem::remove(config);
    // Stop here when the start line did not arrive or lacks a port, since everything below reads
    // through `ports`.
    ASSERT_TRUE(ports && ports->admin > 0 && ports->matches.size() == 2);
    EXPECT_EQ(Status(ports->admin, "/healthz"), 200);
    // Ready once the accept loops run, a moment after the start line.
    EXPECT_TRUE(Eventually([&] { return Status(ports->admin, "/readyz") == 200; }, 3s));

    Player ann, bob, cat;
    ASSERT_TRUE(ann.Join(ports->matches[0], "Ann"));
    // Two players in the first match and one in the second make the per-match figure (2) differ
    // from the total (3), so a gauge that mixes the two up is noticed.
    ASSERT_TRUE(bob.Join(ports->matches[0], "Bob"));
    ASSERT_TRUE(cat.Join(ports->matches[1], "Cat"));
    // Play through the one-second countdown, so that both games run when the drain begins.
    for (auto until = Clock::now() + 1500ms; Clock::now() < until;) {
        for (Player* p : {&ann, &bob, &cat}) ASSERT_TRUE(p->Play());
        std::this_thread::sleep_for(50ms);
    }
    auto admitted = HttpGet(ports->admin, "/metrics");
    ASSERT_TRUE(admitted);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems that were found.
    EXPECT_EQ(ExpositionProblems(admitted->body), std::vector<std::string>{}) << admitted->body;
    EXPECT_EQ(SampleValue(admitted->body, "kestrune_players"), 3);
    EXPECT_EQ(SampleValue(admitted->body, "kestrune_match_players{port=\"" + std::to_string(ports->matches[0]) +
                                              "\",name=\"Shipment " + std::to_string(ports->matches[0]) + "\"}"),
              2);
    // Two rounds of the loop above are enough: 3 join lines and 2 x 3 played lines make 9, which
    // is more than 6. A sample that is missing altogether counts as 0 and fails.
    EXPECT_GT(SampleValue(admitted->body, "kestrune_messages_received_total").value_or(0), 6);
    EXPECT_GT(SampleValue(admitted->body, "kestrune_snapshot_build_seconds_count").value_or(0), 6);

    // Taken before the signal is sent, so that both time limits at the end measure from the
    // earliest moment the drain can have begun.
    auto signalled = Clock::now();
    server.Signal(SIGTERM);
    // Readiness has to drop while the process still serves its games; the steps that follow need
    // the matches alive.
    EXPECT_TRUE(Eventually([&] { return Status(ports->admin, "/readyz") == 503; }, 1s)) << "still ready after SIGTERM";
    // New joins get the full match's answer.
    TestWebSocket late;
    ASSERT_TRUE(late.Connect(ports->matches[0], "/server/Late/0/2.5"));
    ASSERT_TRUE(late.SendText("requestId"));
    EXPECT_EQ(late.Receive(), "-2|0|0");

    // Everyone plays on, sees the restart line, and is closed with 1001 once drainSeconds pass.
    struct Seen {
        bool told = false;
        bool closed = false;
    } seen[3];
    Player* players[] = {&ann, &bob, &cat};
    // The 8 s limit lies well above the 3 s drain, so a server that never closes its games shows
    // up as `closed` being false and not as a test that hangs.
    for (auto until = Clock::now() + 8s; Clock::now() < until;) {
        bool open = false;
        for (int i = 0; i < 3; ++i) {
            if (seen[i].closed) continue;
            auto reply = players[i]->Play();
            // A reply that stays away for the whole of Play's wait looks the same as a closed
            // socket here. The close code 1001 checked below is what proves that the server ended
            // the connection on purpose.
            if (!reply) {
                seen[i].closed = true;
                continue;
            }
            open = true;
            if (reply->find("Server restarting") != std::string::npos) seen[i].told = true;
        }
        // Leaves as soon as a round finds nobody connected. One player who is still answered keeps
        // the loop going, so `closedAfter` is the time of the last close, a round at most too
        // late.
        if (!open) break;
        std::this_thread::sleep_for(100ms);
    }
    auto closedAfter = Clock::now() - signalled;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(seen[i].told) << i;
        EXPECT_TRUE(seen[i].closed) << i;
        EXPECT_EQ(players[i]->socket.CloseCode(), 1001) << i;
    }
    // The lower limit sits half a second under drainSeconds, as slack for timing. Without it, a
    // server that dropped everyone at the signal would pass the checks above.
    EXPECT_GE(closedAfter, 2500ms) << "the running games were not waited for";
    EXPECT_EQ(server.Wait(5s), 0);
    EXPECT_LE(Clock::now() - signalled, 5s) << "exit later than drainSeconds + 2 s";
}

TEST(OpsProcess, ASecondSigtermEndsTheDrainAtOnce) {
    auto config = TempFile("second.json");
    // The game is far longer than the test, so an early exit can only come from the second signal
    // or from the limit of the drain itself.
    Write(config, R"({"countdownLength": 1, "gameLength": 600, "matches": [{"map": 0}]})");
    TestProcess server(ServerArgs({"--config", config.string()}));
    auto ports = ReadStartLine(server);
    std::filesystem::remove(config);
    ASSERT_TRUE(ports);
    Player ann;
    ASSERT_TRUE(ann.Join(ports->matches[0], "Ann"));
    for (auto until = Clock::now() + 1300ms; Clock::now() < until;) {
        ASSERT_TRUE(ann.Play());
        std::this_thread::sleep_for(50ms);
    }
    server.Signal(SIGTERM);
    // The second signal must wait for this line. Signals of one kind that are still pending merge
    // into one, so two sent back to back could reach the server as a single SIGTERM.
    ASSERT_TRUE(server.WaitFor("draining on SIGTERM"));
    ASSERT_TRUE(ann.Play()) << "the first SIGTERM ended the game";
    auto second = Clock::now();
    // Stop sends the second SIGTERM and waits for the exit. Cutting the drain short is still an
    // orderly end, hence exit code 0.
    EXPECT_EQ(server.Stop(SIGTERM, 5s), 0);
    EXPECT_LE(Clock::now() - second, 3s);
}

TEST(OpsProcess, BadConfigurationExitsTwoNamingTheKey) {
    struct Case {
        const char* json;
        const char* says;
    };
    // The first case has a mistake on each of two lines and expects both in one message, so that
    // an operator can mend the file in one go. The second shows that a wrong type is named
    // together with the type that is wanted.
    const Case cases[] = {
        {"{\"prot\": 34000,\n \"matchs\": 2}",
         R"(line 1: unknown key "prot" (did you mean "port"?); line 2: unknown key "matchs" (did you mean "matches"?))"},
        {R"({"playerCap": "eight"})", R"(key "playerCap" wants an integer, not a string)"},
    };
    for (const Case& c : cases) {
        auto config = TempFile("bad.json");
        Write(config, c.json);
        TestProcess server(ServerArgs({"--config", config.string()}));
        // Exit code 2 has to come without a signal: the server gives up by itself on a file it
        // cannot accept.
        EXPECT_EQ(server.Wait(10s), 2) << c.json;
        EXPECT_NE(server.Errors().find(c.says), std::string::npos) << server.Errors();
        std::filesystem::remove(config);
    }
}

TEST(OpsProcess, SighupReloadsTheListsKeepsTheMatchAndRefusesABadFile) {
    auto config = TempFile("reload.json");
    auto log = TempFile("reload.log");
    Write(config, R"({"notices": {"english": "One", "chinese": "一"}, "matches": [{"map": 1}]})");
    TestProcess server(ServerArgs({"--config", config.string(), "--log-format", "json", "--log", log.string()}));
    // Read raw and not through ReadStartLine, because the form of the line is itself under test
    // here.
    auto first = server.Line();
    ASSERT_TRUE(first);
    // The start line is on standard output whatever the format, and it is one JSON object.
    auto start = nlohmann::json::parse(*first, nullptr, false);
    // With exceptions switched off, text that cannot be parsed gives a discarded value, which is
    // not an object and fails here with the line printed.
    ASSERT_TRUE(start.is_object()) << *first;
    EXPECT_NE(start["msg"].get<std::string>().find("match ports"), std::string::npos);
    // The match results point into this string, so it has to stay alive and unchanged until both
    // ports have been read out of `m`.
    std::string line = *first;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(match ports ([0-9]+), web port ([0-9]+))")));
    const int game = std::stoi(m[1]), web = std::stoi(m[2]);

    // Ann joins before the first reload and stays, so a reload that restarts the match or drops
    // its connections breaks her next Play.
    Player ann;
    ASSERT_TRUE(ann.Join(game, "Ann"));
    EXPECT_EQ(Body(web, "/server_msg_english"), "\"One\"");
    // The new file mixes what a reload takes over, the notices and the server list, with what it
    // must leave alone: the map goes from 1 to 4 while a match is running.
    Write(config, R"({"notices": {"english": "Two", "chinese": "二"},
                     "servers": [{"address": "10.0.0.6:8000", "name": "Europe 2"}], "matches": [{"map": 4}]})");
    server.Signal(SIGHUP);
    EXPECT_TRUE(Eventually([&] { return Body(web, "/server_msg_english") == "\"Two\""; }, 3s));
    // Asked once and without polling: when the new notice is visible, the server list of the same
    // file has to be there as well.
    EXPECT_NE(Body(web, "/servers").find("10.0.0.6:8000|Europe 2"), std::string::npos);
    EXPECT_EQ(Body(game, "/lobby"), "\"1|1|0\"") << "the match changed on a reload";
    ASSERT_TRUE(ann.Play()) << "the player was dropped on a reload";

    Write(config, "{\n  \"notices\": {\"english\": \"Three\"},\n  \"nootices\": 1\n}");
    server.Signal(SIGHUP);
    // Waiting for the error first makes the notice check below meaningful, as the reload has by
    // then been tried and refused.
    EXPECT_TRUE(Eventually([&] { return server.Errors().find("line 3") != std::string::npos; }, 3s)) << server.Errors();
    EXPECT_NE(server.Errors().find("nootices"), std::string::npos);
    EXPECT_EQ(Body(web, "/server_msg_english"), "\"Two\"");
    ASSERT_TRUE(ann.Play());
    EXPECT_EQ(server.Stop(SIGTERM), 0);

    // Every line of the file is an object with a UTC time and a level; errors are there too.
    std::ifstream file(log);
    std::string text;
    int lines = 0;
    bool error = false;
    // Read only after the server has exited, so that no line is still being written.
    while (std::getline(file, text)) {
        auto object = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(object.is_object()) << text;
        ASSERT_TRUE(object["time"].is_string() && object["level"].is_string() && object["msg"].is_string()) << text;
        EXPECT_EQ(object["time"].get<std::string>().back(), 'Z');
        // Remembers whether any line had this level. The refused reload above is the error that
        // should be found.
        error = error || object["level"] == "error";
        ++lines;
    }
    // Guards against an empty or almost empty log, for which the loop would have checked next to
    // nothing.
    EXPECT_GT(lines, 3);
    EXPECT_TRUE(error);
    std::filesystem::remove(config);
    std::filesystem::remove(log);
}

TEST(OpsProcess, TextLogLinesCarryTimeAndLevelAndWarningsGoToStandardError) {
    // The match role serves no web port, which the start line has to say, and the registry address
    // is one where no connection succeeds.
    TestProcess server(ServerArgs({"--role", "match", "--matches", "1", "--registry", "redis://127.0.0.1:1"}));
    auto first = server.Line();
    ASSERT_TRUE(first);
    EXPECT_TRUE(
        std::regex_search(*first, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z info kestrune-server)")))
        << *first;
    EXPECT_NE(first->find(", no web port"), std::string::npos) << *first;
    // Nothing listens on port 1: the registry warns once on standard error and the match plays.
    EXPECT_TRUE(Eventually([&] { return server.Errors().find("warning registry") != std::string::npos; }, 5s))
        << server.Errors();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports ([0-9]+))")));
    Player ann;
    // Joining must not depend on the registry: a match that cannot announce itself still takes
    // players.
    EXPECT_TRUE(ann.Join(std::stoi(m[1]), "Ann"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// Two match processes and a web process of one region on a redis-server of the test's own.
TEST(OpsProcess, ARegionOnRedisListsEveryMatchDropsTheDeadAndRidesOutARestart) {
    TestRedis redis;
    // A machine without redis-server skips the test instead of failing it.
    if (!redis.Running()) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh installs it)";
    auto match = [&](const std::string& count) {
        return std::make_unique<TestProcess>(
            ServerArgs({"--role", "match", "--matches", count, "--registry", redis.Url(), "--region", "1"}));
    };
    // Two processes of different size: one with two matches to be killed, and one with a single
    // match that has to outlive it in the list.
    auto a = match("2");
    auto b = match("1");
    TestProcess web(ServerArgs({"--role", "web", "--registry", redis.Url(), "--region", "1"}));
    auto aPorts = ReadStartLine(*a), bPorts = ReadStartLine(*b), webPorts = ReadStartLine(web);
    ASSERT_TRUE(aPorts && bPorts && webPorts);
    // -1 is how ReadStartLine reports that there is no web port, as fits a process that only runs
    // matches.
    ASSERT_EQ(aPorts->web, -1);
    ASSERT_TRUE(webPorts->matches.empty());
    // Gives the position of the port in the list, or npos when it is absent. The colon and the bar
    // pin down the whole number: a search for "8001|" would also hit port 18001, and one for
    // ":800" would also hit port 8001.
    auto listed = [&](int port) {
        std::string entry = ":";
        entry += std::to_string(port);
        entry += '|';
        return Body(webPorts->web, "/servers").find(entry);
    };
    auto lists = [&](const std::vector<int>& ports) {
        for (int port : ports)
            if (listed(port) == std::string::npos) return false;
        return true;
    };
    // Gathers the ports of both match processes, because the web process has to show the whole
    // region and not just one registrant.
    std::vector<int> all = aPorts->matches;
    all.push_back(bPorts->matches[0]);
    ASSERT_TRUE(Eventually([&] { return lists(all); }, 5s)) << Body(webPorts->web, "/servers");
    EXPECT_NE(Body(webPorts->web, "/servers").find("127.0.0.1:" + std::to_string(bPorts->matches[0]) + "|Shipment"),
              std::string::npos);
    // An operator's notice for the region, put in Redis, is what the web process serves.
    {
        redisContext* operatorClient = redisConnect("127.0.0.1", redis.Port());
        ASSERT_TRUE(operatorClient && !operatorClient->err);
        // The second argument picks the language. With false the text has to appear as the English
        // notice and leave the Chinese one as it was.
        std::string key = RegistryNoticeKey(1, false);
        // The spaces in the notice do no harm: hiredis splits the format string into arguments
        // before it fills in each %s, so the text stays one value.
        freeReplyObject(redisCommand(operatorClient, "SET %s %s", key.c_str(), "Patch day in the region"));
        redisFree(operatorClient);
    }
    EXPECT_TRUE(
        Eventually([&] { return Body(webPorts->web, "/server_msg_english") == "\"Patch day in the region\""; }, 5s));
    EXPECT_NE(Body(webPorts->web, "/server_msg_chinese"), "\"Patch day in the region\"");

    // A crashed process leaves the list within the expiry (6 s).
    auto killed = Clock::now();
    // SIGKILL leaves the process no chance to take its entries out, so they can go only by
    // expiring. The 8 s allowed are the 6 s expiry and 2 s for the web process to notice.
    a->Stop(SIGKILL);
    EXPECT_TRUE(Eventually([&] { return listed(aPorts->matches[0]) == std::string::npos; }, 8s));
    EXPECT_LE(Clock::now() - killed, 8s);
    // An empty answer would also lack the dead match, so the surviving match must still be listed
    // to show that the list itself is intact.
    EXPECT_TRUE(lists({bPorts->matches[0]}));

    // Redis goes away under play: the player is answered throughout, the web keeps its last list,
    // and the match is back in a fresh Redis within a few seconds.
    Player ann;
    ASSERT_TRUE(ann.Join(bPorts->matches[0], "Ann"));
    redis.Kill();
    for (auto until = Clock::now() + 2s; Clock::now() < until;) {
        // Each line must be answered while the registry is unreachable, which fails if the match
        // ever waits for Redis on the path that serves players.
        ASSERT_TRUE(ann.Play()) << "a reply stalled while Redis was away";
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(lists({bPorts->matches[0]})) << "the web process dropped its list while Redis was away";
    ASSERT_TRUE(redis.Restart());
    // Plays without a pause while the processes reconnect, to catch a reply that is held up by the
    // reconnection.
    for (auto until = Clock::now() + 1s; Clock::now() < until;) ASSERT_TRUE(ann.Play());
    // The two processes hold connections of their own, so each has to report its return
    // separately.
    EXPECT_TRUE(b->WaitFor("registry: back at", 15s));
    EXPECT_TRUE(web.WaitFor("registry: back at", 15s));
    // Draining takes the match out at once, well before the expiry.
    b->Signal(SIGTERM);
    // 3 s is half the expiry, so an entry that merely ran out would come too late to pass.
    EXPECT_TRUE(Eventually([&] { return listed(bPorts->matches[0]) == std::string::npos; }, 3s));
    EXPECT_EQ(b->Wait(10s), 0);
    EXPECT_EQ(web.Stop(SIGTERM), 0);
}

// A process stopped for 0.6 s misses the ticks of its 100 ms timer, and the metrics count them.
TEST(OpsProcess, AStalledEventLoopCountsSkippedTicks) {
    TestProcess server(ServerArgs({"--matches", "1"}));
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports && ports->admin > 0);
    ASSERT_TRUE(Eventually([&] { return Status(ports->admin, "/readyz") == 200; }, 3s));
    // The counter may already stand above zero after a slow start, so the test measures the
    // increase and not the value.
    auto before = SampleValue(Body(ports->admin, "/metrics"), "kestrune_ticks_skipped_total");
    ASSERT_TRUE(before);
    // A process can neither catch nor ignore SIGSTOP, so the whole server stands still, its event
    // loop included.
    server.Signal(SIGSTOP);
    std::this_thread::sleep_for(600ms);  // the stall under test, not a wait
    server.Signal(SIGCONT);
    EXPECT_TRUE(Eventually(
        [&] {
            auto after = SampleValue(Body(ports->admin, "/metrics"), "kestrune_ticks_skipped_total");
            // 600 ms hold six ticks of 100 ms. Asking for four leaves room for one that is served
            // on waking and one lost at the edge of the stall.
            return after && *after >= *before + 4;
        },
        3s));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// systemd's side of Type=notify: a datagram socket named by NOTIFY_SOCKET that collects the messages.
TEST(OpsProcess, SystemdIsToldReadyWatchdogAndStopping) {
    auto path = TempFile("notify.sock");
    // bind fails when the path exists, even if it is only a leftover of a process that had the
    // same id.
    std::filesystem::remove(path);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, and snprintf cuts a longer path and ends it with a zero.
    // The name of the file is kept short so that it fits.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Bound before the server starts, so that an early message waits in the socket's queue until
    // `collect` reads it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string received;
    // Waits until `wanted` turns up in everything received so far, not only in the newest message.
    // Text that arrived during an earlier call is found without waiting, and the short poll keeps
    // the deadline in view.
    auto collect = [&](const std::string& wanted, std::chrono::milliseconds timeout) {
        auto deadline = Clock::now() + timeout;
        while (received.find(wanted) == std::string::npos && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            char buffer[512];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // A datagram is one whole message, and the line feed keeps neighbours from running
            // together into a false match.
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n)).push_back('\n');
        }
        return received.find(wanted) != std::string::npos;
    };
    // WATCHDOG_USEC is in microseconds, so 400000 asks for a sign of life at least every 0.4 s.
    // The 2 s allowed below leave room for several.
    TestProcess server(ServerArgs({"--matches", "1"}), {{"NOTIFY_SOCKET=" + path.string(), "WATCHDOG_USEC=400000"}});
    ASSERT_TRUE(ReadStartLine(server));
    EXPECT_TRUE(collect("READY=1", 5s)) << received;
    // Forgets what came before, so that the ping has to arrive from here on.
    received.clear();
    EXPECT_TRUE(collect("WATCHDOG=1", 2s)) << "no watchdog ping";
    server.Signal(SIGTERM);
    EXPECT_TRUE(collect("STOPPING=1", 3s)) << received;
    EXPECT_EQ(server.Wait(10s), 0);
    ::close(fd);
    std::filesystem::remove(path);
}

// The fleet's SDK sidecar as its REST contract documents it: each request is noted and answered
// 200 with "{}", GET /gameserver with a GameServer whose ports are named per match.
class SdkStandIn {
public:
    // Only notes the port. Nothing listens before Start, which lets the test bring the sidecar up
    // later than the server.
    explicit SdkStandIn(int port) : port(port) {}
    // Stopping here matters when a test leaves early: destroying a thread that was not joined
    // would end the whole test program.
    ~SdkStandIn() { Stop(); }
    // Returns nothing because gtest's ASSERT macros leave the function with a plain return. The
    // thread starts last, when `fd` is already listening, and Serve only reads it from then on.
    void Start() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<unsigned short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(fd, 16), 0);
        thread = std::thread([this] { Serve(); });
    }
    // The order counts: raise the flag, wait for the thread, then close the socket it was polling.
    // A second call finds nothing to join or close, so the destructor may follow an explicit Stop.
    // The flag is not lowered again, so a stopped object cannot serve anew.
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Hands out a copy made under the lock, so the caller can look through it while Serve keeps
    // adding.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Counts the calls that begin with `prefix`. A recorded call is "METHOD path body", so a
    // prefix may stop after the path, as "POST /health" does, or reach into the body.
    int Count(const std::string& prefix) {
        int n = 0;
        for (const std::string& call : Calls()) n += call.rfind(prefix, 0) == 0;
        return n;
    }

private:
    // Takes one connection at a time and one request on each. The 50 ms poll is how Stop gets
    // noticed while idle; with a client that stalls in the middle of a request it can take up to
    // the 2 s deadline.
    void Serve() {
        for (int i = 0; i < 100000 && !stop; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept(fd, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            auto deadline = Clock::now() + 2s;
            std::size_t headerEnd = std::string::npos, length = 0;
            // A request may arrive in pieces, so reading goes on until the header and the
            // announced body are complete. With the blank line at offset 80 and a length of 31,
            // that is at 80 + 4 + 31 = 115 bytes. Without a Content-Length the length stays 0 and
            // the end of the header is enough.
            while (Clock::now() < deadline) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 50) <= 0) continue;
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
                headerEnd = request.find("\r\n\r\n");
                if (headerEnd == std::string::npos) continue;
                std::smatch m;
                if (std::regex_search(request, m, std::regex("[Cc]ontent-[Ll]ength: ([0-9]+)")))
                    length = std::stoul(m[1]);
                if (request.size() >= headerEnd + 4 + length) break;
            }
            // A connection that never delivered a full header is dropped without being recorded.
            if (headerEnd == std::string::npos) {
                ::close(client);
                continue;
            }
            std::string line = request.substr(0, request.find("\r\n"));
            std::string method = line.substr(0, line.find(' '));
            // The path lies between the first and the last space. In "PUT /metadata/label
            // HTTP/1.1" the method has 3 characters and the last space is at 19, so the path
            // starts at 4 and is 19 - 3 - 1 = 15 long.
            std::string path = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
            std::string body = request.substr(headerEnd + 4);
            {
                std::lock_guard lock(mutex);
                // Recorded before the answer goes out, so a call the server has seen answered is
                // already in the list.
                calls.push_back(method + " " + path + " " + body);
            }
            std::string answer = "{}";
            if (method == "GET" && path == "/gameserver")
                answer = R"({"object_meta": {"name": "kestrune-x"}, "status": {"state": "Scheduled",
                    "address": "203.0.113.7", "ports": [{"name": "match-0", "port": 7777}]}})";
            std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer;
            ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    int port;
    int fd = -1;
    // Written by the test's thread and read by Serve, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> calls;
};

TEST(OpsProcess, TheFleetSdkIsToldReadyHealthPlayersAndShutdownAndGivesThePublicPort) {
    // Picked up front because the server learns the port from its environment when it starts,
    // before anything listens there.
    const int sdkPort = FreePort();
    TestProcess server(ServerArgs({"--matches", "1"}), {{"AGONES_SDK_HTTP_PORT=" + std::to_string(sdkPort)}});
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports);
    // The sidecar comes up after the server; the server waits and retries.
    std::this_thread::sleep_for(300ms);
    SdkStandIn sdk(sdkPort);
    sdk.Start();
    ASSERT_TRUE(server.WaitFor("fleet: Ready", 10s)) << server.Errors();
    EXPECT_NE(Body(ports->web, "/servers").find("203.0.113.7:7777|"), std::string::npos)
        << Body(ports->web, "/servers");
    Player ann;
    ASSERT_TRUE(ann.Join(ports->matches[0], "Ann"));
    EXPECT_TRUE(
        Eventually([&] { return sdk.Count("PUT /metadata/label {\"key\":\"players\",\"value\":\"1\"}") > 0; }, 6s));
    // Two calls show that health is reported again and again and not just once at the start.
    EXPECT_TRUE(Eventually([&] { return sdk.Count("POST /health") >= 2; }, 6s));
    EXPECT_EQ(server.Stop(SIGTERM, 15s), 0);
    // Taken after the server has exited, so the first and last entries are final.
    auto calls = sdk.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().rfind("GET /gameserver", 0), 0u) << calls.front();
    EXPECT_EQ(sdk.Count("POST /ready"), 1);
    EXPECT_EQ(calls.back().rfind("POST /shutdown", 0), 0u) << calls.back();
}

}  // namespace
}  // namespace kestrune::server::test
