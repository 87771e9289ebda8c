// `kestrune --connect` hands the join to the match through the settings store, as the server browser
// would, and `--web-host` points the web service's settings at a host.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

class JoinLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        testing::ResetTestSettings();
    }
    void TearDown() override {
        testing::ResetTestSettings();
        engine::Platform::Reset();
    }
};

TEST_F(JoinLaunch, ConnectWritesTheJoinSettingsAndLoadsTheMatch) {
    MyPlayerPrefs::SetInt("alliance", 2);  // the main menu's side stays when none is given
    engine::World world;
    RegisterGame(world);
    LaunchOptions o;
    o.headless = true;
    o.connect = "127.0.0.1:8000";
    o.name = "Ann Lee/..";
    o.webHost = "play.example.org:9001";
    EXPECT_EQ(PrepareLaunch(world, o), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetString("ip"), "127.0.0.1:8000");
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "Ann Lee/..");
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 2);
    EXPECT_EQ(WebHostSetting(), "play.example.org:9001");
    for (int region = 0; region < 3; ++region) EXPECT_EQ(ServerListHostSetting(region), "play.example.org:9001");
    // The name is one path segment of the URL, whatever it holds.
    auto url = ConnectUrlFromSettings(false);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "ws://127.0.0.1:8000/server/Ann%20Lee%2F../1/2.5");

    o.alliance = 1;
    EXPECT_EQ(PrepareLaunch(world, o), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 1);
}

TEST_F(JoinLaunch, AJoinWithoutASideTakesTheFirst) {
    engine::World world;
    RegisterGame(world);
    LaunchOptions o;
    o.headless = true;
    o.connect = "127.0.0.1:8000";
    EXPECT_EQ(PrepareLaunch(world, o), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "Player");
}

}  // namespace
}  // namespace kestrune
