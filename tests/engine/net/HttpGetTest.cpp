/*
 * Runs HTTP GET requests against a loopback server and checks what comes back, which limits apply
 * and when a callback runs. A reply with any status code counts as Ok; Error is for requests that
 * got no usable reply. Completion is tied to the world, so the tests advance it through the
 * helpers before they look at a result.
 */
#include "engine/net/Http.h"
#include "tests/engine/net/LoopbackServer.h"
#include "tests/engine/net/NetTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::testing;
using namespace std::chrono_literals;

namespace {

class HttpGetTest : public NetTest {
protected:
    LoopbackServer server;
};

}  // namespace

TEST_F(HttpGetTest, RepliesFailuresAndLimits) {
    // Accepts connections but never answers, so only the timeout can end that request.
    LoopbackServer silent(LoopbackServer::Mode::Silent);
    struct Case {
        std::string url;
        NetStatus status;
        int statusCode;
        // The exact body when the status is Ok, otherwise a text that the error must contain.
        std::string bodyOrError;
    };
    // The last URL carries a line break that would add a header line of its own to the request, so
    // it has to be refused as invalid.
    const Case cases[] = {
        {server.Url("http", "/ok"), NetStatus::Ok, 200, "hello"},
        {server.Url("http", "/missing"), NetStatus::Ok, 404, "nope"},  // a reply like any other
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::RefusedPort()) + "/ok", NetStatus::Error, 0, "refused"},
        {silent.Url("http", "/ok"), NetStatus::Error, 0, "request timed out"},
        {server.Url("http", "/big"), NetStatus::Error, 0, "body too large"},
        {server.Url("ws", "/ok"), NetStatus::Error, 0, "invalid URL"},
        {"http://127.0.0.1/a\r\nHost: elsewhere", NetStatus::Error, 0, "invalid URL"},
    };
    HttpOptions options;
    // Short, because the silent case waits for all of it.
    options.timeout = 300ms;
    // Below the 5000 bytes that the server sends for /big, and far above the other bodies.
    options.maxBodyBytes = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpResponse& r = Wait(world, HttpGet(world, c.url, options));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.statusCode, c.statusCode);
        if (c.status == NetStatus::Ok) {
            EXPECT_EQ(r.body, c.bodyOrError);
        } else {
            EXPECT_NE(r.error.find(c.bodyOrError), std::string::npos) << r.error;
            EXPECT_TRUE(r.body.empty());
        }
    }
    // The server records the Host header after the target, so this checks that the port is part of
    // it.
    EXPECT_TRUE(server.WaitForEvent("http /ok 127.0.0.1:" + std::to_string(server.port())));
}

TEST_F(HttpGetTest, CallbackRunsOnceAtACompletionPointUnlessCancelled) {
    int calls = 0;
    std::string body;
    // The handle has to be kept: dropping it cancels the request, as the second half of this test
    // shows.
    HttpRequest request = HttpGet(world, server.Url("http", "/ok"), [&](const HttpResponse& r) {
        ++calls;
        body = r.body;
    });
    EXPECT_TRUE(request.isPending());
    EXPECT_EQ(calls, 0);  // never inside the call itself
    ASSERT_TRUE(StepUntil(world, [&] { return calls > 0; }));
    // Further frames give a second call the chance to show up.
    StepFrames(world, 5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(body, "hello");
    EXPECT_FALSE(request.isPending());

    // Cancelled or dropped: the callback never runs and what it captured is released at once.
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    HttpRequest cancelled =
        HttpGet(world, server.Url("http", "/ok"), [witness, &calls](const HttpResponse&) { ++calls; });
    {
        HttpRequest dropped =
            HttpGet(world, server.Url("http", "/missing"), [&calls](const HttpResponse&) { ++calls; });
    }
    // Leaves the callback's copy as the last owner, so watch expires exactly when the callback is
    // destroyed.
    witness.reset();
    cancelled.Cancel();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(cancelled.isPending());
    // Leaves time for both replies to arrive; the count must stay at the one call from before.
    StepFrames(world, 50);
    EXPECT_EQ(calls, 1);
}
