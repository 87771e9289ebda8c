// fillBots end to end: the real server starts real headless game clients as bots on loopback, and
// keeps the match at its size as humans (test clients speaking the protocol) come.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <set>

#include "tests/server/TestServerProcess.h"
#include "tests/server/TestWebSocket.h"

namespace kestrune::server::test {
namespace {

using namespace std::chrono_literals;

const std::string footLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

// The players the match's lobby reports ("map|players|mode").
int LobbyPlayers(int port) {
    auto lobby = HttpGet(port, "/lobby");
    if (!lobby || lobby->status != 200) return -1;
    std::smatch m;
    static const std::regex pattern(R"("\d+\|(\d+)\|\d+")");
    return std::regex_match(lobby->body, m, pattern) ? std::stoi(m[1]) : -1;
}

bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // A zombie has ended; only its parent's wait is missing.
    const std::size_t close = text.rfind(')');
    return !text.empty() && close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Bot processes the console has announced so far, by name.
std::map<std::string, pid_t> StartedBots(const ServerProcess& server) {
    std::map<std::string, pid_t> started;
    static const std::regex pattern(R"(bot (BOT-\d+) started for .* \(pid (\d+)\))");
    for (const std::string& line : server.lines) {
        std::smatch m;
        if (std::regex_search(line, m, pattern)) started[m[1]] = static_cast<pid_t>(std::stol(m[2]));
    }
    return started;
}

// Waits, reading the console meanwhile, until `done` holds; bounded by `timeout`.
template <class Condition>
bool WaitUntil(ServerProcess& server, Condition done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        server.Drain(200ms);
    }
    return done();
}

class Human {
public:
    bool Join(int port, const std::string& name) {
        if (!ws.Connect(port, "/server/" + name + "/1/2.5") || !ws.SendText("requestId") || !ws.Receive()) return false;
        return ws.SendText(footLine) && ws.Receive();
    }
    TestWebSocket ws;
};

TEST(FillBots, BotsKeepTheMatchAtItsSizeMakeWayForHumansComeBackWhenKilledAndStopWithTheServer) {
    const std::string config = ::testing::TempDir() + "fill-bots.json";
    std::ofstream(config) << R"({"matches": [{"map": 0}, {"map": 1, "fillBots": 0}], "fillBots": 4})";
    ServerProcess server({"--config", config, "--bot-client", KESTRUNE_CLIENT_BINARY});
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports) << "no port line";
    const int game = ports->matches[0];
    auto countIs = [&](int n) { return [&, n] { return LobbyPlayers(game) == n; }; };

    // Four bots join the empty match, under names that mark them; the other match keeps none.
    ASSERT_TRUE(WaitUntil(server, countIs(4), 60s)) << "players: " << LobbyPlayers(game);
    EXPECT_EQ(server.Count("join BOT-"), 4);
    EXPECT_EQ(LobbyPlayers(ports->matches[1]), 0);
    EXPECT_EQ(StartedBots(server).size(), 4u);

    Human ann, bob;
    ASSERT_TRUE(ann.Join(game, "Ann"));
    ASSERT_TRUE(WaitUntil(
        server, [&] { return server.Count("leaves") == 1 && LobbyPlayers(game) == 4; }, 30s))
        << "players: " << LobbyPlayers(game);
    ASSERT_TRUE(bob.Join(game, "Bob"));
    ASSERT_TRUE(WaitUntil(
        server, [&] { return server.Count("leaves") == 2 && LobbyPlayers(game) == 4; }, 30s))
        << "players: " << LobbyPlayers(game);
    server.Drain(1500ms);
    EXPECT_EQ(LobbyPlayers(game), 4) << "the match does not stay at four";

    // A bot that dies is replaced.
    std::set<pid_t> before;
    for (const auto& [name, pid] : StartedBots(server))
        if (Alive(pid)) before.insert(pid);
    ASSERT_EQ(before.size(), 2u);
    ::kill(*before.begin(), SIGKILL);
    ASSERT_TRUE(WaitUntil(
        server, [&] { return server.Count("replacing it") == 1; }, 10s));
    ASSERT_TRUE(WaitUntil(
        server, [&] { return StartedBots(server).size() == 5 && LobbyPlayers(game) == 4; }, 60s))
        << "players: " << LobbyPlayers(game);

    // SIGTERM: every bot process is gone once the server has stopped.
    const auto started = StartedBots(server);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    for (const auto& [name, pid] : started) EXPECT_FALSE(Alive(pid)) << name << " outlived the server";
}

}  // namespace
}  // namespace kestrune::server::test
