// Starts the real kestrune-server on free loopback ports and plays against it with the test's own
// WebSocket client. Every wait is bounded and the process is always killed at the end.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TestServerProcess.h"
#include "TestWebSocket.h"
#include "server/net/GameServer.h"

namespace kestrune::server::test {
namespace {

using namespace std::chrono_literals;

// A valid state line of a living player on foot, with no shots, no damage and no message.
const std::string footLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

TEST(ServerProcess, PlayersJoinPlayAndLeaveAndTheWebServiceAnswers) {
    ServerProcess server({});
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports) << "no port line";
    ASSERT_EQ(ports->matches.size(), 3u);
    const int game = ports->matches[0];

    TestWebSocket ann, bob, old;
    ASSERT_TRUE(ann.Connect(game, "/server/Ann%20B/1/2.5"));
    ASSERT_TRUE(bob.Connect(game, "/server/Bob/0/2.5"));
    ASSERT_TRUE(old.Connect(game, "/server/Old/0/2.4"));

    ASSERT_TRUE(ann.SendText("requestId"));
    auto annId = ann.Receive();
    ASSERT_TRUE(annId);
    EXPECT_TRUE(std::regex_match(*annId, std::regex(R"([0-9]*[13579]\|0\|0)"))) << *annId;
    ASSERT_TRUE(bob.SendText("requestId"));
    auto bobId = bob.Receive();
    ASSERT_TRUE(bobId);
    EXPECT_TRUE(std::regex_match(*bobId, std::regex(R"([0-9]*[02468]\|0\|0)"))) << *bobId;
    ASSERT_TRUE(old.SendText("requestId"));
    EXPECT_EQ(old.Receive(), "-3|0|0");
    EXPECT_TRUE(server.WaitFor("refused Old"));
    EXPECT_TRUE(server.WaitFor("join Ann B"));

    // One snapshot per line; each shows the other player with its name from the URL.
    ASSERT_TRUE(ann.SendText(footLine));
    ASSERT_TRUE(ann.Receive());
    ASSERT_TRUE(bob.SendText(footLine));
    auto bobView = bob.Receive();
    ASSERT_TRUE(bobView);
    EXPECT_NE(bobView->find("=Ann B="), std::string::npos) << *bobView;
    EXPECT_NE(bobView->find("Ann B joined the game|Bob joined the game"), std::string::npos);
    ASSERT_TRUE(ann.SendText(footLine));
    auto annView = ann.Receive();
    ASSERT_TRUE(annView);
    EXPECT_NE(annView->find("=Bob="), std::string::npos) << *annView;
    EXPECT_LE(annView->size(), 1024u);

    // Unreadable lines are answered, oversized frames end the connection, others play on.
    ASSERT_TRUE(bob.SendText("hello"));
    EXPECT_EQ(bob.Receive(), "invalid format");
    ASSERT_TRUE(old.SendText(std::string(5000, 'x')));
    EXPECT_TRUE(old.WaitClosed());
    ASSERT_TRUE(bob.SendText(footLine));
    EXPECT_TRUE(bob.Receive());

    auto lobby = HttpGet(game, "/lobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ(lobby->status, 200);
    EXPECT_EQ(lobby->body, "\"0|2|0\"");

    auto servers = HttpGet(ports->web, "/servers");
    ASSERT_TRUE(servers);
    std::string expected = "\"";
    const char* names[] = {"Shipment", "Warehouse", "Town"};
    for (std::size_t i = 0; i < 3; ++i)
        expected += (i ? "+" : "") + std::string("127.0.0.1:") + std::to_string(ports->matches[i]) + "|" + names[i] +
                    " " + std::to_string(ports->matches[i]);
    EXPECT_EQ(servers->body, expected + "\"");

    auto english = HttpGet(ports->web, "/server_msg_english");
    auto chinese = HttpGet(ports->web, "/server_msg_chinese");
    ASSERT_TRUE(english && chinese);
    EXPECT_EQ(english->body.front(), '"');
    EXPECT_EQ(english->body.back(), '"');
    EXPECT_GT(english->body.size(), 2u);
    EXPECT_NE(chinese->body, english->body);
    auto clock = HttpGet(ports->web, "/server_time");
    ASSERT_TRUE(clock);
    EXPECT_TRUE(std::regex_match(clock->body, std::regex(R"([0-9]+(\.[0-9]+)?)"))) << clock->body;
    EXPECT_NEAR(std::stod(clock->body), static_cast<double>(std::time(nullptr)), 5);
    auto missing = HttpGet(ports->web, "/lobby");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    bob.Close();
    EXPECT_TRUE(server.WaitFor("leave Bob"));
    ASSERT_TRUE(ann.SendText(footLine));
    auto alone = ann.Receive();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->find("=Bob="), std::string::npos);
    EXPECT_NE(alone->find("Bob left the game"), std::string::npos);

    // SIGTERM closes the connection still open and exits cleanly.
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_TRUE(ann.WaitClosed());
}

TEST(ServerProcess, ConfigurationSetsMatchesNoticesAndListedServers) {
    auto path =
        std::filesystem::temp_directory_path() / ("kestrune-server-test-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream config(path);
        config << R"({"matches": [{"map": 2, "mode": 1, "name": "Town | night"}],
                      "servers": [{"address": "10.0.0.6:8000", "name": "Europe 2"}],
                      "notices": {"english": "Patch day", "chinese": "更新日"}})";
    }
    ServerProcess server({"--config", path.string()});
    auto ports = ReadStartLine(server);
    std::filesystem::remove(path);
    ASSERT_TRUE(ports);
    ASSERT_EQ(ports->matches.size(), 1u);
    EXPECT_TRUE(server.WaitFor("the server list has 2 entries"));
    EXPECT_EQ(HttpGet(ports->web, "/server_msg_english")->body, "\"Patch day\"");
    EXPECT_EQ(HttpGet(ports->web, "/server_msg_chinese")->body, "\"更新日\"");
    EXPECT_EQ(HttpGet(ports->web, "/servers")->body,
              "\"127.0.0.1:" + std::to_string(ports->matches[0]) + "|Town  night+10.0.0.6:8000|Europe 2\"");
    EXPECT_EQ(HttpGet(ports->matches[0], "/lobby")->body, "\"2|0|1\"");

    // A client that connects and never sends is no trouble; nor is one that drops mid-frame.
    TestWebSocket silent, broken;
    ASSERT_TRUE(silent.Connect(ports->matches[0], "/server/Quiet/0/2.5"));
    ASSERT_TRUE(broken.Connect(ports->matches[0], "/0/server/Half/0/2.5"));
    ASSERT_TRUE(broken.SendRaw(ClientFrame("requestId").substr(0, 5)));
    broken.Close();
    TestWebSocket late;
    ASSERT_TRUE(late.Connect(ports->matches[0], "/0/server/Late/1/2.5"));
    ASSERT_TRUE(late.SendText("requestId"));
    EXPECT_EQ(late.Receive(), "1|2|1");

    // A client that sends far ahead of the answers gets every answer, in order.
    TestWebSocket eager;
    ASSERT_TRUE(eager.Connect(ports->matches[0], "/server/Eager/0/2.5"));
    std::string burst = ClientFrame("requestId");
    for (int i = 0; i < 50; ++i) burst += ClientFrame(i % 2 ? footLine : "not a line");
    ASSERT_TRUE(eager.SendRaw(burst));
    EXPECT_EQ(eager.Receive(), "0|2|1");
    int snapshots = 0, invalid = 0;
    for (int i = 0; i < 50; ++i) {
        auto reply = eager.Receive();
        ASSERT_TRUE(reply) << i;
        (*reply == "invalid format" ? invalid : snapshots)++;
    }
    EXPECT_EQ(snapshots, 25);
    EXPECT_EQ(invalid, 25);
    // A text message that is not UTF-8 ends only that connection.
    ASSERT_TRUE(eager.SendRaw(ClientFrame("\xFF\xFE")));
    EXPECT_TRUE(eager.WaitClosed());
    ASSERT_TRUE(late.SendText(footLine));
    EXPECT_TRUE(late.Receive());
    EXPECT_EQ(server.Stop(SIGINT), 0);
}

// A match takes a bounded number of connections that have not joined: the next is refused with a
// console line, the match plays on, and a freed place can be taken again.
TEST(ServerProcess, AMatchFullOfJoiningSocketsRefusesTheNextAndTakesOneWhenAPlaceFrees) {
    ServerProcess server({"--matches", "1"});
    auto ports = ReadStartLine(server);
    ASSERT_TRUE(ports);
    const int game = ports->matches[0];
    std::vector<std::unique_ptr<TestWebSocket>> sockets;
    for (int i = 0; i < ConnectionLimits{}.joiningPerMatch; ++i) {
        sockets.push_back(std::make_unique<TestWebSocket>());
        ASSERT_TRUE(sockets.back()->Connect(game, "/server/Idle" + std::to_string(i) + "/0/2.5")) << i;
    }
    TestWebSocket extra;
    EXPECT_FALSE(extra.Connect(game, "/server/Extra/0/2.5"));
    EXPECT_TRUE(server.WaitFor("too many connections"));
    ASSERT_TRUE(sockets.front()->SendText("requestId"));
    EXPECT_TRUE(sockets.front()->Receive()) << "the full match stopped answering";

    sockets.back()->Close();
    bool admitted = false;
    for (int i = 0; i < 50 && !admitted; ++i) {  // the server sees the close a moment later
        TestWebSocket late;
        admitted = late.Connect(game, "/server/Late/0/2.5");
        if (!admitted) ::usleep(100 * 1000);
    }
    EXPECT_TRUE(admitted) << "a freed place was never given again";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace kestrune::server::test
