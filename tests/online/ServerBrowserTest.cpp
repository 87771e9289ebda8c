// The menus against the real kestrune-server on loopback: the menu's notice, the server browser's
// three matches with map, mode, players and ping, and a join that connects. Every wait is bounded in
// wall time and the server is stopped at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/frontend/MenuManager.h"
#include "src/frontend/Popup.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ServersSelect.h"
#include "src/match/NetworkManager.h"
#include "src/match/RecentMessages.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"
#include "tests/online/ChildProcess.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the game's menus in this process against a server child process, asking for a headless
// launch. A test registers the scenes, prepares the launch options, puts what it needs in the
// preferences, loads a scene and then steps the world until a visible result appears. StepUntil
// repeats Frame, which advances the game and sleeps so that network answers have time to arrive,
// and On finds the components to check by object name. Preferences, log and platform settings are
// shared by the whole process, so they are reset around the tests, and the preparation must come
// before the scene load.
class ServerBrowserOnline : public ::testing::Test {
protected:
    static constexpr float dt = 1.0f / 60;
    engine::World world;

    void SetUp() override {
        engine::Log::SetEcho(false);
        // Tests wait on Log::Contains, so a line left by an earlier test would end such a wait at
        // once.
        engine::Log::Clear();
        testing::ResetTestSettings();
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        testing::ResetTestSettings();
        engine::Platform::Reset();
    }
    // Feeds empty input and one fixed step, then sleeps at least as long as the step, so game time
    // does not run ahead of the wall clock that the server lives by.
    void Frame() {
        world.input().BeginFrame({}, dt);
        world.Step(dt);
        std::this_thread::sleep_for(std::chrono::duration<double>(dt));
    }
    // Checks before stepping, so a condition that already holds costs no frame, and once more
    // after the deadline, so what the last frame brought still counts. With a condition that is
    // always false it simply runs the game for the given time.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    // Null while no object has that name, which lets a wait poll it across a scene change. Look
    // the component up again after a scene load instead of keeping the pointer.
    template <class T>
    static T* On(const char* name) {
        engine::GameObject* o = engine::GameObject::Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

TEST_F(ServerBrowserOnline, TheMenuShowsTheNoticeAndTheBrowserListsAndJoinsTheServersMatches) {
    // Port 0 lets the server take free ports, so parallel runs do not collide; its first output
    // line is how the test learns them.
    testing::ChildProcess server({KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2"}, true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    // For "match ports 5001 5002 5003, web port 5004", m[1] is "5001 5002 5003" and m[2] is
    // "5004". The matches point into *first, so that string must outlive every use of m.
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports ([0-9 ]+), web port ([0-9]+))"))) << *first;
    std::vector<std::string> ports;
    std::istringstream list(m[1].str());
    for (std::string port; list >> port;) ports.push_back(port);
    ASSERT_EQ(ports.size(), 3u) << *first;

    LaunchOptions options;
    options.headless = true;
    options.webHost = "127.0.0.1:" + m[2].str();
    RegisterGame(world);
    // PrepareLaunch only answers which scene to start with; the test loads it itself on the next
    // line.
    ASSERT_EQ(PrepareLaunch(world, options), mainMenuSceneIndex);
    ASSERT_TRUE(world.LoadSceneNow(mainMenuSceneIndex));

    // The notice arrives with its red dot (the language was never set: the English one); opening it
    // shows the popup and keeps it as read.
    auto* notices = On<RecentMessages>("MenuMaster");
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(StepUntil([&] { return notices->messageReady; }, 10s)) << "no notice arrived";
    EXPECT_EQ(notices->displayedMessage, "Welcome to Kestrune. Have a good match!");
    EXPECT_TRUE(notices->RedDotImage->activeSelf());
    engine::GameObject::Find("NoticeButton")->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_FALSE(notices->RedDotImage->activeSelf());
    ASSERT_NE(On<Popup>("MessagePopup"), nullptr);
    EXPECT_EQ(On<Popup>("MessagePopup")->optionalText1->text, notices->displayedMessage);
    EXPECT_EQ(MyPlayerPrefs::GetString("messages_english"), notices->displayedMessage);

    // The browser, through the menu's own button.
    engine::GameObject::Find("OnlineButton")->GetComponent<engine::Button>()->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return world.activeSceneIndex() == serverBrowserSceneIndex; }, 5s));
    ServersSelect* browser = nullptr;
    // Looks the browser up on each call, since the scene has only just changed, and leaves the
    // last result in the captured pointer for the checks below. A row counts as answered once its
    // ping is no longer "-" and its mode no longer -1, the values it has before its server
    // replies.
    auto answered = [&] {
        browser = On<ServersSelect>("ServerBrowser");
        if (!browser || browser->serverbars.size() != 3) return false;
        for (const auto& row : browser->serverbars)
            if (!row || row->pingTex->text == "-" || row->gameMode == -1) return false;
        return true;
    };
    ASSERT_TRUE(StepUntil(answered, 15s)) << "the three matches were not listed and answered";
    Frame();  // a row names its mode in its own frame update
    for (std::size_t i = 0; i < 3; ++i) {
        const ServerBar& row = *browser->serverbars[i];
        SCOPED_TRACE(row.nameText->text);
        // Rows must come in the order of the printed ports, because the index i is used for both.
        EXPECT_EQ(row.ipAddresses, "127.0.0.1:" + ports[i]);
        // The server names each match after its map and port.
        const std::string map = row.nameText->text.substr(0, row.nameText->text.find(' '));
        // For "Warehouse 5001" the text before the first space is "Warehouse", and joining it to
        // the port must give the whole name back.
        EXPECT_EQ(row.nameText->text, map + " " + ports[i]);
        EXPECT_EQ(row.mapNameDisplayer->text, map);
        EXPECT_EQ(row.gameModeText->text, "TDM");
        EXPECT_EQ(row.joinTex->text, "Join (0 Online)");
        EXPECT_TRUE(std::regex_match(row.pingTex->text, std::regex("[0-9]+ms"))) << row.pingTex->text;
    }
    // Position 0 means the stored list begins with the first match's address, not merely that it
    // contains it.
    EXPECT_EQ(MyPlayerPrefs::GetString("savedServers").find("127.0.0.1:" + ports[0] + "|"), 0u);

    // Joining the second match connects to it.
    const std::string address = browser->serverbars[1]->ipAddresses;
    engine::GameObject* join = nullptr;
    // Keeps the last button found under the row, so another button added after the join button
    // would be pressed instead.
    for (engine::Button* b : browser->serverbars[1]->gameObject().GetComponentsInChildren<engine::Button>())
        join = &b->gameObject();
    ASSERT_NE(join, nullptr);
    join->GetComponent<engine::Button>()->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return world.activeSceneIndex() == 1; }, 5s));
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetString("ip"), address);
    NetworkManager* nm = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
            nm = FindNetworkManager(world);
            // firstTime turns false with the first snapshot, so waiting for it proves that data
            // came back from the match and not just that the scene loaded.
            return nm && !nm->firstTime;
        },
        15s))
        << "no snapshot arrived from " << address;
    EXPECT_FALSE(nm->isSinglePlayer);
    EXPECT_NE(nm->playerId, -1);
    EXPECT_TRUE(engine::Log::Contains("connected"));
    server.Stop(SIGTERM);
}

// A server listing only two matches: the browser keeps the stored list of three, refreshes its rows
// against their servers, and a row whose server is gone keeps its unknown texts.
TEST_F(ServerBrowserOnline, AListOfTwoIsNeitherShownNorStored) {
    testing::ChildProcess server(
        {KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2", "--matches", "2"}, true);
    const auto first = server.FirstLine();
    ASSERT_TRUE(first) << "the server printed no port line";
    std::smatch m;
    // Asks for exactly two match ports before the comma, so a server that ignored the match count
    // would fail here. The web port is m[3].
    ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(match ports ([0-9]+) ([0-9]+), web port ([0-9]+))")))
        << *first;
    // Entries are joined by "+", and each is an address, a "|" and a name. The names differ from
    // the server's own, which shows later whether a row came from this list or from the fetched
    // one.
    const std::string stored =
        "127.0.0.1:" + m[1].str() + "|Kept 1+127.0.0.1:" + m[2].str() + "|Kept 2+127.0.0.1:9|Gone";

    LaunchOptions options;
    options.headless = true;
    options.webHost = "127.0.0.1:" + m[3].str();
    RegisterGame(world);
    ASSERT_EQ(PrepareLaunch(world, options), mainMenuSceneIndex);
    // Written before the scene loads, so that the browser finds three stored rows when it starts.
    MyPlayerPrefs::SetString("savedServers", stored);
    ASSERT_TRUE(world.LoadSceneNow(serverBrowserSceneIndex));
    // The fetched list is logged when it arrives.
    const std::string fetched = "127.0.0.1:" + m[1].str() + "|";
    ASSERT_TRUE(StepUntil([&] { return engine::Log::Contains(fetched); }, 10s)) << "no list arrived";
    auto* browser = On<ServersSelect>("ServerBrowser");
    ASSERT_NE(browser, nullptr);
    // Waits for the first two rows only; the third has no server to answer it.
    ASSERT_TRUE(StepUntil(
        [&] {
            return browser->serverbars.size() == 3 && browser->serverbars[0]->pingTex->text != "-" &&
                   browser->serverbars[1]->pingTex->text != "-";
        },
        10s))
        << "the stored rows were not refreshed";
    // By now the list of two has arrived, so an unchanged setting shows that it was not stored.
    EXPECT_EQ(MyPlayerPrefs::GetString("savedServers"), stored);
    EXPECT_EQ(browser->serverbars[0]->nameText->text, "Kept 1");
    // The map does not appear in the stored entry, so this text can only come from the match
    // server's answer, while the name above is still the stored one.
    EXPECT_EQ(browser->serverbars[1]->mapNameDisplayer->text, "Warehouse");
    // Nothing listens on port 9: that row keeps its unknown texts.
    StepUntil([] { return false; }, 1s);
    EXPECT_EQ(browser->serverbars[2]->pingTex->text, "-");
    EXPECT_EQ(browser->serverbars[2]->joinTex->text, "Join (Unknown)");
    EXPECT_EQ(browser->serverbars[2]->mapNameDisplayer->text, "-");
    server.Stop(SIGTERM);
}

// The empty list says why in its area; Refresh asks again, and rows that come take the area back.
TEST_F(ServerBrowserOnline, AnEmptyListSaysWhyAndRefreshAsksAgain) {
    LaunchOptions options;
    options.headless = true;
    options.webHost = "127.0.0.1:9";  // nothing listens there
    RegisterGame(world);
    ASSERT_EQ(PrepareLaunch(world, options), mainMenuSceneIndex);
    MyPlayerPrefs::SetString("savedServers", "");
    ASSERT_TRUE(world.LoadSceneNow(serverBrowserSceneIndex));
    auto* browser = On<ServersSelect>("ServerBrowser");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->listNotice);
    // A hidden notice reads as an empty text, so one comparison covers both "not shown" and "says
    // nothing".
    const auto notice = [&] { return browser->listNotice->isActiveAndEnabled() ? browser->listNotice->text : ""; };
    ASSERT_TRUE(StepUntil([&] { return !notice().empty(); }, 10s)) << "the empty list says nothing";
    EXPECT_EQ(notice(), "No answer from the server list at 127.0.0.1:9");

    struct Case {
        const char* matches;
        bool rows;
    };
    // The order matters: the refused list of two leaves the notice on screen, and the list of
    // three must then take it away.
    for (const Case c : {Case{"2", false}, Case{"3", true}}) {
        SCOPED_TRACE(std::string(c.matches) + " matches");
        testing::ChildProcess server(
            {KESTRUNE_SERVER_BINARY, "--port", "0", "--web-port", "0", "--threads", "2", "--matches", c.matches}, true);
        const auto first = server.FirstLine();
        ASSERT_TRUE(first) << "the server printed no port line";
        std::smatch m;
        ASSERT_TRUE(std::regex_search(*first, m, std::regex(R"(web port ([0-9]+))"))) << *first;
        // Each round has a new server on a new port. The browser scene stays loaded, so the
        // refresh has to pick the changed address up from the preferences.
        MyPlayerPrefs::SetString(serverListHostKeys[0], "127.0.0.1:" + m[1].str());
        // Cleared before the refresh, so the wait below cannot be met by an address logged in an
        // earlier round.
        engine::Log::Clear();
        browser->RefreshServers();
        ASSERT_TRUE(StepUntil([&] { return engine::Log::Contains("127.0.0.1:"); }, 10s)) << "no list arrived";
        Frame();
        if (c.rows) {
            EXPECT_EQ(browser->serverbars.size(), 3u);
            EXPECT_EQ(notice(), "") << "the notice covers the rows";
        } else {
            // Two matches give no rows at all, yet the notice changes from "No answer", since this
            // time the server did reply.
            EXPECT_TRUE(browser->serverbars.empty());
            EXPECT_EQ(notice(), "No servers in this region");
        }
        server.Stop(SIGTERM);
    }
}

}  // namespace
}  // namespace kestrune
