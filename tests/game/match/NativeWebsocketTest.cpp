// The transport against the loopback test server (which echoes, answers "big N" with N bytes and
// "silent" with nothing), driven by a real match manager that connects from its own set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "src/match/NativeWebsocket.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Each test fills the world with Make, runs a Frame so the manager's set-up starts the connection,
// then pumps frames until the server's events or the log show what it waits for. Two clocks matter
// here: the game's, fed by dt, and the wall clock that the sockets live on.
class Transport : public ::testing::Test {
protected:
    // Declared before the world, so the server outlives it: the manager never loses its peer
    // merely because the fixture is being taken apart.
    engine::testing::LoopbackServer server;
    std::optional<engine::World> world{std::in_place};
    engine::ScriptedInput script;
    NetworkManager* nm = nullptr;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        testing::ResetTestSettings();
        MyPlayerPrefs::SetInt("singlePlayer", 0);
        MyPlayerPrefs::SetString("playerName", "Ann");
        MyPlayerPrefs::SetInt("alliance", 2);
    }
    void TearDown() override {
        world.reset();
        testing::ResetTestSettings();
        engine::Platform::Reset();
    }

    // The address must be in the settings before the first frame, because the set-up reads it
    // there. callTime and the HUD texts can still be filled in after AddComponent for the same
    // reason.
    void Make(const std::string& ip, float callTime) {
        MyPlayerPrefs::SetString("ip", ip);
        engine::World::BuildScope scope(*world);
        auto* master = world->CreateObject("NetworkMaster");
        nm = master->AddComponent<NetworkManager>();
        nm->callTime = callTime;
        nm->Hud().score1 = world->CreateObject("Names")->AddComponent<engine::Text>();
        nm->Hud().score2 = world->CreateObject("Scores")->AddComponent<engine::Text>();
    }
    void Frame(float dt = 0.02f) {
        world->input().BeginFrame(script.NextFrame(), dt);
        world->Step(dt);
        // The sleep gives the network side wall time; without it a loop of frames could be over
        // before a reply crosses the loopback.
        std::this_thread::sleep_for(1ms);
    }
    // Frames until the condition holds, at most 4 s of wall time.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 4s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            Frame();
        }
        // The last frame may have met the condition just as the time ran out, so it is asked once
        // more.
        return done();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server.port()); }
    long Messages(const std::string& text) const {
        const auto events = server.Events();
        return std::count(events.begin(), events.end(), "ws-message " + text);
    }
    long Lines(const std::string& line) const {
        const auto& lines = engine::Log::Lines();
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(Transport, ConnectsToTheSettingsUrlAndAsksForAnIdOnEveryTick) {
    Make(Address(), 0.05f);
    Frame();
    ASSERT_TRUE(server.WaitForEvent("ws-open /server/Ann/1/2.5"));
    // The echo of each requestId ends that exchange and lets the next tick send, so a count of
    // five shows that the tick repeats.
    ASSERT_TRUE(FramesUntil([&] { return Messages("requestId") >= 5; }));
    EXPECT_EQ(Lines("connected"), 1);
    EXPECT_EQ(nm->nativeWeb->u, "ws://" + Address() + "/server/Ann/1/2.5");
    EXPECT_EQ(nm->u, nm->nativeWeb->u);
}

TEST_F(Transport, ACallTimeOfZeroNeverSends) {
    Make(Address(), 0);
    Frame();
    ASSERT_TRUE(server.WaitForEvent("ws-open"));
    // One second of game time (50 frames of 0.02 s), in which the 0.05 s interval of the other
    // tests would have ticked many times.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_TRUE(FramesUntil([&] { return engine::Log::Contains("connected"); }));
    EXPECT_FALSE(server.WaitForEvent("ws-message", 200ms));
}

TEST_F(Transport, ATickDuringAnUnansweredExchangeIsSkipped) {
    Make(Address(), 1000);  // no tick of its own while the test sends
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return engine::Log::Contains("connected"); }));
    nm->nativeWeb->SaySomething("silent");
    ASSERT_TRUE(server.WaitForEvent("ws-message silent"));
    nm->callTime = 0.05f;
    // 40 frames of 0.02 s make 0.8 s, about 13 ticks if one falls due on every third frame; asking
    // for only 5 leaves slack.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_GE(Lines("thread not finished"), 5);
    EXPECT_TRUE(nm->nativeWeb->threadWaiting);
    // A skipped tick is dropped, not queued: no requestId reached the server.
    EXPECT_EQ(Messages("requestId"), 0);
}

TEST_F(Transport, ALongReplyIsTakenInPiecesOfAKilobyteOnePerSend) {
    Make(Address(), 1000);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return engine::Log::Contains("connected"); }));
    // Each piece is handled as a snapshot of its own, which the match drops with the raw text.
    auto droppedOfLength = [&](std::size_t n) {
        // The length is that of the raw text behind the last ": ", so a line ending in ": ping"
        // counts as 4.
        for (const std::string& line : engine::Log::Lines()) {
            const auto colon = line.rfind(": ");
            if (line.starts_with("dropped snapshot") && colon != std::string::npos && line.size() - colon - 2 == n)
                return true;
        }
        return false;
    };
    nm->nativeWeb->SaySomething("big 1500");
    ASSERT_TRUE(FramesUntil([&] { return droppedOfLength(1024); }));
    // Of the 1500 bytes the first exchange takes 1024; the other 476 stay unread until another
    // send brings the next receive.
    EXPECT_FALSE(droppedOfLength(476));
    nm->nativeWeb->SaySomething("invalid format");  // echoed, but behind the rest of the long reply
    ASSERT_TRUE(FramesUntil([&] { return droppedOfLength(476); }));
    auto reply = [&](const std::string& message) {
        // Both flags must be clear first, as a message offered during an open exchange could be
        // skipped and the replies would no longer line up.
        EXPECT_TRUE(FramesUntil([&] { return !nm->nativeWeb->threadWaiting && !nm->nativeWeb->sendThreadWaiting; }));
        nm->nativeWeb->SaySomething(message);
    };
    reply("ping");  // answered by the echo of "invalid format", which is ignored
    reply("pong");  // answered by "ping", a snapshot that breaks the grammar
    // Replies now run one behind the sends, so "pong" fetches the four characters of "ping".
    ASSERT_TRUE(FramesUntil([&] { return engine::Log::Contains("dropped snapshot") && droppedOfLength(4); }));
    EXPECT_FALSE(engine::Log::Contains(": invalid format"));
}

TEST_F(Transport, AFailedConnectIsLoggedAndNeverTicks) {
    Make("127.0.0.1:" + std::to_string(engine::testing::LoopbackServer::RefusedPort()), 0.05f);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return engine::Log::Contains("woe "); }));
    // 0.4 s of game time, several ticks' worth: a dead connection must neither send nor log
    // skipped ticks.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(nm->nativeWeb->sentMessages(), 0);
    EXPECT_EQ(Lines("thread not finished"), 0);
    nm->CloseWebsockets();  // on a socket that never opened: nothing happens
    Frame();
}

TEST_F(Transport, AnAddressThatIsNotHostAndPortIsRefusedInOneLine) {
    Make("evil.example/../x?y", 0.05f);
    Frame();
    long refused = 0;
    for (const std::string& line : engine::Log::Lines()) refused += line.starts_with("refused server address");
    EXPECT_EQ(refused, 1);
    // The address is turned down before any transport exists, so the close below has to cope with
    // a null one.
    EXPECT_EQ(nm->nativeWeb, nullptr);
    nm->CloseWebsockets();
}

TEST_F(Transport, CloseEndsTheConnectionWithoutAStatusCode) {
    Make(Address(), 0.05f);
    Frame();
    ASSERT_TRUE(FramesUntil([&] { return engine::Log::Contains("connected"); }));
    nm->CloseWebsockets();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(server.WaitForEvent("ws-closed 0"));  // no status code (the test server reads it as 0)
}

}  // namespace
}  // namespace kestrune
