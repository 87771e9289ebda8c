/*
 * Records a WebSocket conversation with a live loopback server, then plays it back into a second
 * world and expects the same results at the same frame numbers. While recording, the journal's
 * string for a frame is taken after each world step; on replay each string is delivered before the
 * step it belongs to. The same Talker component runs in both worlds, and the two logs are
 * compared. A separate test covers the byte encoding alone, with a round trip and damaged inputs.
 */
#include "engine/net/NetJournal.h"
#include "engine/net/WebSocket.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
using namespace engine::testing;

namespace {

// Talks to the server from a task and writes down each result with the frame it arrived in.
struct Talker : Component {
    // Each line starts with the frame number, so comparing two logs checks timing as well as
    // content.
    std::vector<std::string> log;
    // Empty until Talk runs, because the socket needs the world of this component's object.
    std::optional<WebSocket> socket;
    long frame = 0;
    bool finished = false;

    void Update() override { ++frame; }

    void Note(const std::string& what) { log.push_back(std::to_string(frame) + " " + what); }
    // finished is set last, so a run counts as complete only after every result has been noted.
    Task Talk(std::string url) {
        socket.emplace(gameObject().world());
        NetResult connected = co_await socket->Connect(url);
        Note(connected ? "connected" : "connect failed: " + connected.error);
        Note(socket->isOpen() ? "open" : "not open");
        (void)co_await socket->Send("hello");
        // With a limit of 3, "hello" comes as "hel", noted with "..." because more follows, and
        // then as "lo".
        WebSocketMessage piece = co_await socket->Receive(3);  // the rest is handed out without the network
        Note("received " + piece.text + (piece.endOfMessage ? "" : "..."));
        piece = co_await socket->Receive(3);
        Note("received " + piece.text);
        (void)co_await socket->Send("big 2000");
        piece = co_await socket->Receive(1024);
        Note("received " + std::to_string(piece.text.size()) + " bytes");
        (void)co_await socket->Send("close");
        piece = co_await socket->Receive(1024);
        Note(piece.status == NetStatus::Closed ? "closed: " + piece.error : "still open");
        Note(socket->isOpen() ? "open" : "not open");
        finished = true;
    }
};

class NetJournalTest : public NetTest {
protected:
    LoopbackServer server;
};

TEST_F(NetJournalTest, ARecordedExchangeReplaysAtTheSameFramesWithoutTheNetwork) {
    NetJournal& recorder = world.Service<NetJournal>();
    recorder.SetMode(NetJournal::Mode::Record);
    Talker* live = world.CreateObject("talker")->AddComponent<Talker>();
    (void)live->StartTask(live->Talk(server.Url("ws", "/server/Ann/0/2.5")));
    std::vector<std::string> frames;
    // The predicate runs after every step, so it also collects one string per frame. Frames
    // without network activity must be kept too, since a string's position is what ties it to its
    // step.
    ASSERT_TRUE(StepUntil(world, [&] {
        frames.push_back(recorder.TakeFrame());
        return live->finished;
    })) << ::testing::PrintToString(live->log);
    // Talk notes seven lines when it runs to its end, whichever branches it takes.
    ASSERT_GE(live->log.size(), 7u);
    EXPECT_NE(live->log[0].find("connected"), std::string::npos);

    World replay;
    replay.MakeCurrent();
    NetJournal& player = replay.Service<NetJournal>();
    player.SetMode(NetJournal::Mode::Replay);
    Talker* played = replay.CreateObject("talker")->AddComponent<Talker>();
    // The URL is never used: a replay does not connect.
    (void)played->StartTask(played->Talk("ws://127.0.0.1:1/nowhere"));
    for (const std::string& frame : frames) {
        player.Deliver(frame);
        replay.Step(frameTime);
    }
    EXPECT_TRUE(played->finished);
    EXPECT_EQ(played->log, live->log);
    EXPECT_EQ(player.mismatches(), 0);
    int opened = 0;
    for (const std::string& e : server.Events()) opened += e.rfind("ws-open", 0) == 0;
    EXPECT_EQ(opened, 1) << "the replay reached the server";

    // Results that no operation waits for: the replay has left the recorded run; it says so once.
    Log::Clear();
    for (const std::string& frame : frames) player.Deliver(frame);
    replay.Step(frameTime);
    EXPECT_GT(player.mismatches(), 0);
    int said = 0;
    for (const std::string& line : Log::Lines()) said += line.find("the replay has left the recorded run") == 0;
    EXPECT_EQ(said, 1);
    // replay is destroyed when the test returns, so the fixture's world becomes the current one
    // again first.
    world.MakeCurrent();
}

TEST(NetJournalCodec, EventsRoundTripAndDamageIsRefused) {
    std::vector<NetJournal::Event> events(3);
    events[0] = {1, NetJournal::Op::Connect, NetStatus::Ok, "", "", true};
    // The explicit length of 5 keeps the bytes behind the embedded zero; a plain literal would end
    // at "a".
    events[1] = {1, NetJournal::Op::Receive, NetStatus::Ok, "", std::string("a\0\xff|b", 5), false};
    events[2] = {70000, NetJournal::Op::Close, NetStatus::Closed, "connection closed", "", true};
    const std::string bytes = NetJournal::Encode(events);
    std::vector<NetJournal::Event> back;
    std::string error;
    ASSERT_TRUE(NetJournal::Decode(bytes, back, error)) << error;
    EXPECT_EQ(back, events);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badOp = NetJournal::Encode({events[0]});
    // The small first field takes one byte, so the operation sits at index 2 and the status at
    // index 3. These writes depend on that field order.
    badOp[2] = 9;
    std::string badStatus = NetJournal::Encode({events[0]});
    badStatus[3] = 7;
    const Case cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"trailing bytes", bytes + "x"},
        {"more events than bytes", std::string("\x7f\x01\x00\x00\x01\x00\x00", 7)},
        {"unknown operation", badOp},
        {"unknown status", badStatus},
        {"text longer than the rest", std::string("\x01\x01\x02\x00\x01\x00\x7f", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with one element, so the check below proves that a failed decode empties the
        // caller's vector.
        back.assign(1, {});
        EXPECT_FALSE(NetJournal::Decode(c.bytes, back, error));
        EXPECT_TRUE(back.empty());
    }
}

}  // namespace
