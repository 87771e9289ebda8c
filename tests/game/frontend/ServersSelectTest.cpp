/*
 * Tests the parsing of the server list, the filling of one server row from a lobby answer, and the
 * join action. The parsing functions are called directly, while the row tests build a ServerBar in
 * a world that is never stepped, so its methods are called by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/ServersSelect.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

TEST(ServerList, EntriesThatAreNotTwoPartsAreSkipped) {
    // Entries are separated by '+' and their parts by '|'. "bad" has one part and "1|2|3" has
    // three, so two of the four entries remain, in their original order.
    const auto servers = ParseServerEntries("10.0.0.5:8000|Europe 1+bad+1|2|3+10.0.0.7:8000|Asia 1");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].address, "10.0.0.5:8000");
    EXPECT_EQ(servers[0].name, "Europe 1");
    EXPECT_EQ(servers[1].name, "Asia 1");
    EXPECT_EQ(StripEnclosing("\"2|7|1\""), "2|7|1");
    // One character cannot hold both an opening and a closing mark, so the result is empty.
    EXPECT_EQ(StripEnclosing("x"), "");
}

class ServerRow : public testing::ProfileFolders {};

TEST_F(ServerRow, LobbyAnswersFillTheRowAsFarAsTheyAreValid) {
    struct Case {
        const char* answer;
        const char* map;
        const char* join;
        int mode;
        const char* ping;
    };
    // An answer reads map, players, mode: "2|7|1" gives Town, 7 online and mode 1. With the mode
    // missing, as in "0|4", the map and count are still shown and the mode stays -1.
    const Case cases[] = {
        {"2|7|1", "Town", "Join (7 Online)", 1, "12ms"},
        {"5|3|0", "-", "Join (Unknown)", -1, "12ms"},  // no map 5: the rest of the row stays unset
        {"0|4", "Shipment", "Join (4 Online)", -1, "12ms"},
        {"garbage", "-", "Join (Unknown)", -1, "-"},
    };
    for (const Case& c : cases) {
        engine::World world;
        engine::World::BuildScope scope(world);
        engine::GameObject* row = world.CreateObject("Row");
        auto* bar = row->AddComponent<ServerBar>();
        bar->mapNameDisplayer = engine::ui::MakeText(row->transform(), "Map", engine::ui::Layout::Fill(), "");
        bar->joinTex = engine::ui::MakeText(row->transform(), "Join", engine::ui::Layout::Fill(), "");
        bar->pingTex = engine::ui::MakeText(row->transform(), "Ping", engine::ui::Layout::Fill(), "");
        // The texts are created empty, so the row is put into its unset state before the answer is
        // applied.
        bar->Reset();
        bar->ApplyLobby(c.answer, 12);
        EXPECT_EQ(bar->mapNameDisplayer->text, c.map) << c.answer;
        EXPECT_EQ(bar->joinTex->text, c.join) << c.answer;
        EXPECT_EQ(bar->gameMode, c.mode) << c.answer;
        EXPECT_EQ(bar->pingTex->text, c.ping) << c.answer;
    }
}

TEST_F(ServerRow, JoiningAlwaysStartsAnOnlineMatch) {
    // Starts at 1 so that the 0 checked below must have been written by JoinGame.
    MyPlayerPrefs::SetInt("singlePlayer", 1);
    engine::World world;
    world.RegisterScene(1, "Match", [](engine::World&) {});
    engine::World::BuildScope scope(world);
    auto* bar = world.CreateObject("Row")->AddComponent<ServerBar>();
    bar->ipAddresses = "127.0.0.1:8000";
    bar->JoinGame();
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetString("ip"), "127.0.0.1:8000");
}

}  // namespace
}  // namespace kestrune
