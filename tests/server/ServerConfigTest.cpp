/*
 * Checks how server settings are built, without starting a server: the defaults, a JSON text that
 * overrides them, and texts that must be refused. ParseConfig takes the text and a base
 * configuration, and its result holds either the settings or an error string, so a refusal is a
 * value to inspect. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "server/ServerConfig.h"

namespace kestrune::server {
namespace {

TEST(ServerConfig, DefaultsAreThreeMatchesOnLoopback) {
    ServerConfig config = DefaultConfig();
    EXPECT_EQ(config.listen, "127.0.0.1");
    EXPECT_EQ(config.firstPort, 8000);
    EXPECT_EQ(config.webPort, 8001);
    ASSERT_EQ(config.matches.size(), 3u);
    EXPECT_EQ(config.matches[2].map, 2);
    SetMatchCount(config, 7);
    // The map is not simply the index: match 6 gets map 1, which agrees with numbering that starts
    // over after five maps (6 mod 5 = 1).
    EXPECT_EQ(config.matches[6].map, 1);
}

TEST(ServerConfig, FileSetsEveryKeyItNames) {
    auto parsed = ParseConfig(R"({"listen": "0.0.0.0", "publicAddress": "game.example.org", "port": 9000,
        "webPort": 9001, "gameLength": 600, "countdownLength": 20, "playerCap": 6,
        "matches": [{"port": 9000, "map": 4, "mode": 1, "name": "Village", "fillBots": 2}, {"map": 3}],
        "fillBots": 6, "maxBots": 10, "botClient": "/opt/kestrune",
        "servers": [{"address": "10.0.0.7:8000", "name": "Asia 1"}],
        "notices": {"english": "Hi", "chinese": "你好"}, "weapons": "/opt/w.json",
        "connections": {"web": 64, "joiningPerMatch": 4, "perAddress": 3, "trusted": ["10.0.0.9"],
                        "deadlines": {"request": 2, "requestId": 3, "firstState": 20}}})",
                              DefaultConfig());
    // Stops the test on a refusal, because the reference below needs a parsed value; the parser's
    // reason is printed.
    ASSERT_TRUE(parsed) << parsed.error();
    const ServerConfig& c = *parsed;
    EXPECT_EQ(c.listen, "0.0.0.0");
    EXPECT_EQ(c.publicAddress, "game.example.org");
    EXPECT_EQ(c.firstPort, 9000);
    EXPECT_EQ(c.webPort, 9001);
    EXPECT_EQ(c.gameSeconds, 600);
    EXPECT_EQ(c.countdownSeconds, 20);
    EXPECT_EQ(c.playerCap, 6);
    ASSERT_EQ(c.matches.size(), 2u);
    EXPECT_EQ(c.matches[0].port, 9000);
    EXPECT_EQ(c.matches[0].map, 4);
    // The second match names no port, so it keeps -1 and does not take the top-level 9000.
    EXPECT_EQ(c.matches[1].port, -1);
    EXPECT_EQ(c.servers[0].name, "Asia 1");
    EXPECT_EQ(c.noticeChinese, "你好");
    EXPECT_EQ(c.weapons, "/opt/w.json");
    EXPECT_EQ(c.connections.web, 64);
    EXPECT_EQ(c.connections.joiningPerMatch, 4);
    EXPECT_EQ(c.connections.perAddress, 3);
    EXPECT_EQ(c.connections.trusted, std::vector<std::string>{"10.0.0.9"});
    EXPECT_EQ(c.connections.requestSeconds, 2);
    EXPECT_EQ(c.connections.requestIdSeconds, 3);
    EXPECT_EQ(c.connections.firstStateSeconds, 20);
    EXPECT_EQ(c.fillBots, 6);
    // The first match's own 2 stands beside the process-wide 6; neither overwrites the other.
    EXPECT_EQ(c.matches[0].fillBots, 2);
    EXPECT_EQ(c.matches[1].fillBots, -1);  // the process's
    EXPECT_EQ(c.maxBots, 10);
    EXPECT_EQ(c.botClient, "/opt/kestrune");
}

// Faults range from wrong shapes and types to missing fields and bad numbers: port 70000 is past
// 65535, 2.5 is not whole, and 1e999 is past the largest double.
TEST(ServerConfig, BadFilesAreRefusedWithAReason) {
    const char* cases[] = {
        "not json",
        "[]",
        R"({"port": 70000})",
        R"({"port": "8000"})",
        R"({"matches": [{"map": 9}]})",
        R"({"matches": []})",
        R"({"gameLength": 1})",
        R"({"countdownLength": 0})",
        R"({"servers": [{"name": "x"}]})",
        R"({"connections": {"perAddress": 0}})",
        R"({"matches": [{"map": 3, "mode": 15555555555555555555555555555555555555555555555555555555555555}]})",
        R"({"playerCap": 2.5})",
        R"({"gameLength": 1e999})",
        R"({"matches": 99999999999})",
        R"({"fillBots": 9})",
        R"({"matches": [{"map": 0, "fillBots": -2}]})",
        R"({"maxBots": 65})",
        R"({"connections": {"deadlines": {"requestId": 0}}})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        auto parsed = ParseConfig(text, DefaultConfig());
        EXPECT_FALSE(parsed);
        EXPECT_FALSE(parsed.error().empty());
    }
}

}  // namespace
}  // namespace kestrune::server
