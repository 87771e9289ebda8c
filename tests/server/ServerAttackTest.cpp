// The real kestrune-server under the attacks a hostile client can make from loopback: idle and
// silent connections, many from one address, oversized requests, a forged Host header. Every wait
// is bounded; the other address is 127.0.0.2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestServerProcess.h"
#include "TestWebSocket.h"
#include "server/ServerConfig.h"

namespace kestrune::server::test {
namespace {

const std::string footLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

// Open TCP connections that send nothing, closed at the end.
struct IdleConnections {
    ~IdleConnections() {
        for (int fd : fds) ::close(fd);
    }
    int Open(int port, int count, const std::string& from = "127.0.0.1") {
        int opened = 0;
        for (int i = 0; i < count; ++i) {
            int fd = ConnectLoopback(port, from);
            if (fd < 0) break;
            fds.push_back(fd);
            ++opened;
        }
        return opened;
    }
    std::vector<int> fds;
};

// Joins as a player and sends one state line; true when both were answered as a player's.
bool JoinAndPlay(TestWebSocket& socket, int port, const std::string& name) {
    if (!socket.Connect(port, "/server/" + name + "/0/2.5")) return false;
    if (!socket.SendText("requestId")) return false;
    auto id = socket.Receive();
    if (!id || id->empty() || (*id)[0] == '-') return false;
    if (!socket.SendText(footLine)) return false;
    auto snapshot = socket.Receive();
    return snapshot && *snapshot != "invalid format";
}

std::filesystem::path WriteConfig(const std::string& text) {
    auto path =
        std::filesystem::temp_directory_path() / ("kestrune-attack-test-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << text;
    return path;
}

// Under the usual limit of 1024 descriptors, eight full matches fit beside 100 idle connections
// to the web port, and the web service still answers.
TEST(ServerUnderAttack, ADescriptorLimitOf1024HoldsEightFullMatchesBesideAFloodedWebPort) {
    ServerProcess server({"--matches", "8"}, 1024);
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports);
    ASSERT_EQ(ports->matches.size(), 8u);
    EXPECT_TRUE(server.WaitFor("capacity: 64 players"));
    EXPECT_EQ(server.Count("warning"), 0);

    IdleConnections idle;
    ASSERT_EQ(idle.Open(ports->web, 100), 100);
    std::vector<std::unique_ptr<TestWebSocket>> players;
    for (std::size_t m = 0; m < ports->matches.size(); ++m)
        for (int p = 0; p < 8; ++p) {
            players.push_back(std::make_unique<TestWebSocket>());
            std::string name = std::to_string(m * 10 + static_cast<std::size_t>(p));
            EXPECT_TRUE(JoinAndPlay(*players.back(), ports->matches[m], name)) << "match " << m << " player " << p;
        }
    auto servers = HttpGet(ports->web, "/servers");
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->status, 200);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A lower limit is said at start, with a warning, and the process still serves what fits.
TEST(ServerUnderAttack, ALimitTooLowForEveryPlayerIsWarnedOfAtStart) {
    ServerProcess server({"--matches", "8"}, 150);
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports);
    EXPECT_TRUE(server.WaitFor("warning: fewer than 8 matches × 8 players"));
    TestWebSocket player;
    EXPECT_TRUE(JoinAndPlay(player, ports->matches[0], "Ann"));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// 64 upgraded sockets from one address that never ask for an id: the address cap takes most of
// them at once, the deadline the rest, and eight honest players join meanwhile. The refusals
// make a few console lines, not one each.
TEST(ServerUnderAttack, SilentSocketsFromOneAddressDoNotKeepHonestPlayersOut) {
    auto path = WriteConfig(R"({"matches": 1, "connections": {"deadlines": {"requestId": 1.5}}})");
    ServerProcess server({"--config", path.string()});
    auto ports = ReadStartLine(server);
    std::filesystem::remove(path);
    ASSERT_TRUE(ports);
    const int game = ports->matches[0];

    std::vector<std::unique_ptr<TestWebSocket>> silent;
    int upgraded = 0;
    for (int i = 0; i < 64; ++i) {
        silent.push_back(std::make_unique<TestWebSocket>());
        upgraded += silent.back()->Connect(game, "/server/Mute" + std::to_string(i) + "/0/2.5", "127.0.0.2");
    }
    EXPECT_EQ(upgraded, ConnectionLimits{}.perAddress);

    std::vector<std::unique_ptr<TestWebSocket>> players;
    for (int p = 0; p < 8; ++p) {
        players.push_back(std::make_unique<TestWebSocket>());
        EXPECT_TRUE(JoinAndPlay(*players.back(), game, "Honest" + std::to_string(p))) << p;
    }
    // The silent ones are closed at their deadline, and their address may connect again.
    for (auto& socket : silent) EXPECT_TRUE(socket->WaitClosed(6000));
    TestWebSocket again;
    EXPECT_TRUE(again.Connect(game, "/server/Back/0/2.5", "127.0.0.2"));
    server.Drain(1500ms);
    EXPECT_TRUE(server.Count("too slow to join") >= 1);
    EXPECT_GE(server.Count("too many connections from this address"), 1);
    EXPECT_LE(server.Count("too many connections from this address"), 3) << "one line per refusal";
    EXPECT_TRUE(server.WaitFor("more since: too many connections from this address", 3000ms));
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// A joined player who never sends a state line loses the place after the deadline.
TEST(ServerUnderAttack, APlayerWhoNeverSendsAStateLineIsClosedAtTheDeadline) {
    auto path = WriteConfig(R"({"matches": 1, "connections": {"deadlines": {"firstState": 1}}})");
    ServerProcess server({"--config", path.string()});
    auto ports = ReadStartLine(server);
    std::filesystem::remove(path);
    ASSERT_TRUE(ports);
    TestWebSocket quiet, playing;
    ASSERT_TRUE(quiet.Connect(ports->matches[0], "/server/Quiet/0/2.5"));
    ASSERT_TRUE(quiet.SendText("requestId"));
    ASSERT_TRUE(quiet.Receive());
    ASSERT_TRUE(JoinAndPlay(playing, ports->matches[0], "Busy"));
    EXPECT_TRUE(quiet.WaitClosed(5000));
    EXPECT_TRUE(server.WaitFor("leave Quiet"));
    // A player well past the first line is not subject to it.
    ASSERT_TRUE(playing.SendText(footLine));
    EXPECT_TRUE(playing.Receive());
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

// Oversized requests are answered with their status and the connection is closed; the server
// list names the server's own address whatever Host the request gives.
TEST(ServerUnderAttack, OversizedRequestsAreAnsweredAndTheHostHeaderIsNotEchoed) {
    ServerProcess server({"--matches", "1"});
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports);
    struct Case {
        const char* label;
        std::string request;
        int status;
    };
    // line, header, body: each `size` bytes of filler where the request has its "~".
    auto request = [](std::string text, std::size_t size, char filler) {
        std::size_t at = text.find('~');
        text.replace(at, 1, std::string(size, filler));
        return text;
    };
    const Case cases[] = {
        {"9 KB URL", request("GET /~ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 9 * 1024, 'a'), 414},
        {"100 KB URL", request("GET /~ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 100 * 1024, 'a'), 414},
        {"10 KB header", request("GET /servers HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ~\r\n\r\n", 10 * 1024, 'b'), 431},
        {"10 MB body",
         request("POST /servers HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10485760\r\n\r\n~", 64 * 1024, 'c'),
         413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int port : {ports->web, ports->matches[0]}) {
            auto reply = HttpExchange(port, c.request);
            ASSERT_TRUE(reply) << "no answer on port " << port;
            EXPECT_EQ(reply->status, c.status);
        }
    }
    auto list = HttpExchange(ports->web, "GET /servers HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body.find("evil"), std::string::npos) << list->body;
    EXPECT_EQ(list->body.rfind("\"127.0.0.1:" + std::to_string(ports->matches[0]) + "|", 0), 0u) << list->body;
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace kestrune::server::test
