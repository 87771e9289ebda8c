/*
 * Drives WebSocket and HttpGet against loopback servers and checks results, socket states and the
 * point in the frame where tasks resume. The tests step the world by hand: Wait steps until an
 * operation is done, and StepFrames gives unwanted results time to show up. Commands such as "big
 * N", "silent" and "drop" make the server create the situation under test, and its event list
 * confirms what reached the other side. Connected and Exchange hold the shared opening steps and
 * the send-then-receive pair.
 */
#include "engine/net/Http.h"
#include "engine/net/WebSocket.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace engine;
using namespace engine::testing;
using namespace std::chrono_literals;

namespace {

// Builds the text the server sends for "big N", so contents can be compared and not just sizes.
// The alphabet wraps after 26 letters: Pattern(28) ends in "zab".
std::string Pattern(std::size_t n) {
    std::string s(n, 'a');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Talks to the server from a task and writes down where in the frame each result arrived.
struct Client : Component {
    // The frame hooks, Ticker and Talk all append here, so the neighbours of a line tell in which
    // phase of the frame it was written.
    std::vector<std::string> log;
    std::optional<WebSocket> socket;
    bool finished = false;

    void Update() override { log.push_back("update"); }
    void LateUpdate() override { log.push_back("late"); }

    // Marks where tasks waiting for the next frame resume. The bound of 100000 outlasts the 20000
    // frames StepUntil allows, so the marks do not run out during a test.
    Task Ticker() {
        for (int i = 0; i < 100000; ++i) {
            co_await NextFrame();
            log.push_back("next frame");
        }
    }
    // The caller must fill socket before starting this task. Each result is logged right after its
    // co_await, which makes the log position the resume point.
    Task Talk(std::string wsUrl, std::string httpUrl) {
        NetResult connected = co_await socket->Connect(wsUrl);
        log.push_back(connected ? "connected" : "connect failed: " + connected.error);
        NetResult sent = co_await socket->Send("hello");
        log.push_back(sent ? "sent" : "send failed: " + sent.error);
        WebSocketMessage reply = co_await socket->Receive(1024);
        log.push_back("received " + reply.text);
        HttpResponse page = co_await HttpGet(gameObject().world(), httpUrl);
        log.push_back("got " + std::to_string(page.statusCode) + " " + page.body);
        finished = true;
    }
};

// Linux lists one directory per thread of the process under /proc/self/task. Where that path is
// missing, the iterator's constructor throws.
std::size_t ThreadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

class WebSocketTest : public NetTest {
protected:
    // A socket connected to the server, or a failed test.
    WebSocket Connected(WebSocketOptions options = {}) {
        WebSocket socket(world, options);
        // Wait returns by value; binding the result to a const reference keeps it alive until the
        // end of the function.
        const NetResult& r = Wait(world, socket.Connect(server.Url("ws", "/server/Ann/0/2.5")));
        // ASSERT_TRUE cannot be used in a function that returns a value, so after a failure the
        // test goes on with an unconnected socket.
        EXPECT_TRUE(r.ok()) << r.error;
        return socket;
    }
    // Returns one piece only. If maxBytes is smaller than the reply, the caller must receive the
    // rest before the next Exchange, which would otherwise return the leftover.
    WebSocketMessage Exchange(WebSocket& socket, std::string text, std::size_t maxBytes = WebSocket::wholeMessage) {
        const NetResult& sent = Wait(world, socket.Send(std::move(text)));
        EXPECT_TRUE(sent.ok()) << sent.error;
        return Wait(world, socket.Receive(maxBytes));
    }
    // Destroyed before the world, which is a member of the base class.
    LoopbackServer server;
};

}  // namespace

TEST_F(WebSocketTest, RoundTripResumesTheTaskBetweenNextFrameTasksAndLateUpdate) {
    Client* client = world.CreateObject("client")->AddComponent<Client>();
    client->socket.emplace(world);
    (void)client->StartTask(client->Ticker());
    (void)client->StartTask(client->Talk(server.Url("ws", "/server/Ann/0/2.5"), server.Url("http", "/ok")));
    ASSERT_TRUE(StepUntil(world, [&] { return client->finished; }));

    const std::vector<std::string>& log = client->log;
    // Passes only if each result lands in a frame of its own: two in one frame would be neighbours
    // in the log and break the checks below.
    for (const char* line : {"connected", "sent", "received hello", "got 200 hello"}) {
        SCOPED_TRACE(line);
        auto at = std::find(log.begin(), log.end(), line);
        ASSERT_NE(at, log.end());
        // Both neighbours must exist before they are read.
        ASSERT_TRUE(at != log.begin() && at + 1 != log.end());
        EXPECT_EQ(*(at - 1), "next frame");  // after Update and the tasks waiting for the frame
        EXPECT_EQ(*(at + 1), "late");        // before the late frame updates
    }
    EXPECT_TRUE(server.WaitForEvent("ws-open /server/Ann/0/2.5"));
    EXPECT_TRUE(server.WaitForEvent("ws-message hello"));
}

TEST_F(WebSocketTest, LongMessagesAreHandedOutInPiecesOneReceiveEach) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    // 1500 splits into 1024 and 476. A message of exactly 1024 must not be followed by an empty
    // piece, and a message of zero bytes still takes one receive.
    const Case cases[] = {{1500, {1024, 476}}, {1024, {1024}}, {2049, {1024, 1024, 1}}, {0, {0}}, {10, {10}}};
    WebSocket socket = Connected();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string expected = Pattern(c.size);
        std::string joined;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            WebSocketMessage piece =
                i == 0 ? Exchange(socket, "big " + std::to_string(c.size), 1024) : Wait(world, socket.Receive(1024));
            ASSERT_TRUE(piece.ok()) << piece.error;
            EXPECT_EQ(piece.text.size(), c.pieces[i]);
            EXPECT_EQ(piece.endOfMessage, i + 1 == c.pieces.size());
            joined += piece.text;
        }
        EXPECT_EQ(joined, expected);
    }
    // The next message starts fresh, and a receive without a limit takes it whole.
    EXPECT_EQ(Exchange(socket, "big 3000").text, Pattern(3000));
}

TEST_F(WebSocketTest, ConnectFailuresAreReportedAsErrors) {
    LoopbackServer silent(LoopbackServer::Mode::Silent);
    struct Case {
        std::string url;
        std::string error;
    };
    // The third URL is a valid HTTP address of a running server; Connect refuses it for its
    // scheme.
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(LoopbackServer::RefusedPort()) + "/", "refused"},
        {silent.Url("ws", "/never-answered"), "connect timed out"},
        {server.Url("http", "/"), "invalid URL"},
        {"wss://127.0.0.1:1/", "invalid URL"},
        {"ws://127.0.0.1:1/a b", "invalid URL"},
    };
    WebSocketOptions quick;
    // The silent server accepts but never answers the handshake, so only this timeout ends the
    // connect. It must stay well below the five seconds Wait allows.
    quick.connectTimeout = 300ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocket socket(world, quick);
        const NetResult& r = Wait(world, socket.Connect(c.url));
        EXPECT_EQ(r.status, NetStatus::Error);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_FALSE(socket.isOpen());
        EXPECT_FALSE(Wait(world, socket.Send("x")).ok());
    }
}

TEST_F(WebSocketTest, TheServerEndingTheConnectionIsReported) {
    struct Case {
        const char* command;
        NetStatus status;
        const char* error;
    };
    // "close" ends with a handshake and counts as Closed, while "drop" cuts the connection without
    // one and counts as an Error. The socket's state is Closed after both.
    const Case cases[] = {{"close", NetStatus::Closed, "connection closed (1000 bye)"}, {"drop", NetStatus::Error, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WebSocket socket = Connected();
        WebSocketMessage m = Exchange(socket, c.command);
        EXPECT_EQ(m.status, c.status);
        EXPECT_NE(m.error.find(c.error), std::string::npos) << m.error;
        EXPECT_FALSE(m.error.empty());
        EXPECT_EQ(socket.state(), WebSocketState::Closed);
        // Later operations say so at once instead of waiting on a dead connection.
        EXPECT_EQ(Wait(world, socket.Receive()).status, NetStatus::Closed);
        EXPECT_EQ(Wait(world, socket.Send("more")).status, NetStatus::Closed);
        EXPECT_FALSE(Wait(world, socket.Close()).ok());
    }
}

TEST_F(WebSocketTest, CloseSendsAFrameWithoutStatusAndEndsAPendingReceive) {
    WebSocket socket = Connected();
    // The server does not answer this message, so the receive below stays pending until the close
    // ends it.
    ASSERT_TRUE(Wait(world, socket.Send("silent")).ok());
    NetOperation<WebSocketMessage> pending = socket.Receive(1024);
    StepFrames(world, 3);
    EXPECT_FALSE(pending.isDone());
    // Close returns at once with the handshake still to come, hence the Closing state. Sends are
    // refused from here on, while the pending receive is completed with Closed and not left
    // hanging.
    NetOperation<NetResult> closed = socket.Close();
    EXPECT_EQ(socket.state(), WebSocketState::Closing);
    EXPECT_EQ(Wait(world, socket.Send("late")).status, NetStatus::Closed);
    EXPECT_TRUE(Wait(world, closed).ok()) << closed.result().error;
    WebSocketMessage ended = Wait(world, pending);
    EXPECT_EQ(ended.status, NetStatus::Closed) << ended.error;
    EXPECT_EQ(socket.state(), WebSocketState::Closed);
    EXPECT_TRUE(server.WaitForEvent("ws-closed 0"));  // no status code: the peer reads 1005

    // Closing a socket that never connected fails and leaves its state at None, not Closed.
    WebSocket never(world);
    EXPECT_FALSE(Wait(world, never.Close()).ok());
    EXPECT_EQ(never.state(), WebSocketState::None);
}

TEST_F(WebSocketTest, AMessageOverTheLimitFailsTheConnection) {
    WebSocketOptions small;
    small.maxMessageBytes = 1000;
    WebSocket socket = Connected(small);
    // The limit is inclusive: 1000 bytes pass and 1001 fail.
    EXPECT_EQ(Exchange(socket, "big 1000").text.size(), 1000u);
    WebSocketMessage m = Exchange(socket, "big 1001");
    EXPECT_EQ(m.status, NetStatus::Error);
    EXPECT_NE(m.error.find("message too big"), std::string::npos) << m.error;
    EXPECT_EQ(socket.state(), WebSocketState::Closed);
    // 1009 is the WebSocket close code for a message that is too big, so the server learns the
    // reason too.
    EXPECT_TRUE(server.WaitForEvent("ws-closed 1009"));
}

TEST_F(WebSocketTest, OneSendAndOneReceiveAtATime) {
    WebSocket socket = Connected();
    // No step runs between the two sends, so the first is still pending when the second is made.
    // The second fails without disturbing the first.
    NetOperation<NetResult> first = socket.Send("one");
    const NetResult& second = Wait(world, socket.Send("two"));
    EXPECT_NE(second.error.find("already pending"), std::string::npos) << second.error;
    EXPECT_TRUE(Wait(world, first).ok());

    NetOperation<WebSocketMessage> reading = socket.Receive();
    const WebSocketMessage& again = Wait(world, socket.Receive());
    EXPECT_NE(again.error.find("already pending"), std::string::npos) << again.error;
    // The refused receive left the earlier one intact, and it gets the echo of "one".
    EXPECT_EQ(Wait(world, reading).text, "one");
    // A limit of zero bytes is an error, not an empty read.
    EXPECT_EQ(Wait(world, socket.Receive(0)).status, NetStatus::Error);
    EXPECT_EQ(Wait(world, Connected().Connect(server.Url("ws", "/"))).status, NetStatus::Error);  // once per socket
}

TEST_F(WebSocketTest, DestroyingASocketWithOperationsPendingIsSafe) {
    LoopbackServer silent(LoopbackServer::Mode::Silent);
    // The operations are created inside the block but must outlive their sockets, so the optionals
    // are declared out here.
    std::optional<NetOperation<NetResult>> connecting;
    std::optional<NetOperation<WebSocketMessage>> receiving;
    {
        // One socket is destroyed in the middle of connecting, the other with a receive pending.
        WebSocket hanging(world);
        connecting.emplace(hanging.Connect(silent.Url("ws", "/")));
        WebSocket open = Connected();
        ASSERT_TRUE(Wait(world, open.Send("silent")).ok());
        receiving.emplace(open.Receive());
        StepFrames(world, 2);
    }
    StepFrames(world, 20);
    // The open connection was closed properly; the results nobody can read any more never came.
    EXPECT_TRUE(server.WaitForEvent("ws-closed 0"));
    StepFrames(world, 5);
    // Still pending and ended with an error are both acceptable; only a successful connect would
    // be wrong.
    EXPECT_FALSE(connecting->isDone() && connecting->result().ok());

    // The owner object going away mid-exchange takes its task along; the frame goes on.
    Client* client = world.CreateObject("client")->AddComponent<Client>();
    client->socket.emplace(world);
    (void)client->StartTask(client->Talk(silent.Url("ws", "/"), server.Url("http", "/ok")));
    StepFrames(world, 3);
    world.Destroy(&client->gameObject());
    // Gives late network activity a chance to arrive after the waiting task is gone.
    StepFrames(world, 10);
    EXPECT_EQ(world.Find("client"), nullptr);
}

TEST_F(WebSocketTest, DestroyingTheWorldMidOperationJoinsPromptly) {
    LoopbackServer silent(LoopbackServer::Mode::Silent);
    // Held by pointer so that the test picks the moment of destruction, while the sockets and
    // operations made from this world live on.
    auto doomed = std::make_unique<World>();
    std::optional<WebSocket> outlives;
    outlives.emplace(*doomed);
    (void)outlives->Connect(silent.Url("ws", "/"));
    WebSocket open(*doomed);
    ASSERT_TRUE(Wait(*doomed, open.Connect(server.Url("ws", "/"))).ok());
    ASSERT_TRUE(Wait(*doomed, open.Send("silent")).ok());
    NetOperation<WebSocketMessage> receiving = open.Receive();
    NetOperation<HttpResponse> get = HttpGet(*doomed, silent.Url("http", "/ok"));
    StepFrames(*doomed, 3);

    // The connect, the receive and the GET all wait for answers that do not come, so the world
    // must end them itself for its destructor to return in time.
    auto start = std::chrono::steady_clock::now();
    doomed.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The handles stay readable after the world is gone and report not done, with no result made
    // up for them.
    EXPECT_FALSE(receiving.isDone());
    EXPECT_FALSE(get.isDone());
    // A socket that outlived its world answers at once instead of touching it.
    const NetOperation<NetResult> late = outlives->Send("x");
    EXPECT_TRUE(late.isDone());
    EXPECT_FALSE(late.result().ok());
    // Destroying a socket after its world must work as well.
    outlives.reset();
}

TEST_F(WebSocketTest, BracketedIPv6LoopbackWorksForSocketsAndRequests) {
    std::unique_ptr<LoopbackServer> v6;
    try {
        v6 = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Normal, "::1");
    } catch (const std::exception& e) {
        // Binding ::1 throws on a machine without IPv6, which says nothing about the client, so
        // the test is skipped there.
        GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
    }
    WebSocket socket(world);
    const NetResult connected = Wait(world, socket.Connect(v6->Url("ws", "/v6")));
    ASSERT_TRUE(connected.ok()) << connected.error;
    EXPECT_EQ(Exchange(socket, "over six").text, "over six");
    EXPECT_EQ(Wait(world, HttpGet(world, v6->Url("http", "/ok"))).body, "hello");
    EXPECT_TRUE(v6->WaitForEvent("http /ok [::1]:" + std::to_string(v6->port())));
}

TEST_F(WebSocketTest, AWorldStartsItsNetworkThreadOnFirstUseOnly) {
    // The fixture's server already runs its own thread and is part of this baseline, so the
    // changes below come from w alone.
    const std::size_t before = ThreadCount();
    auto w = std::make_unique<World>();
    WebSocket idle(*w);
    w->Step(frameTime);
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(Wait(*w, idle.Send("x")).status, NetStatus::Error);  // not connected: no thread either
    EXPECT_EQ(ThreadCount(), before);
    (void)Wait(*w, idle.Connect(server.Url("ws", "/")));
    EXPECT_EQ(ThreadCount(), before + 1);
    w.reset();
    // Destroying the world must join its network thread, not just signal it, or the count could
    // still be one higher here.
    EXPECT_EQ(ThreadCount(), before);
}
