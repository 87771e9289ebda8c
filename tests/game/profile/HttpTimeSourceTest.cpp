#include "src/profile/HttpTimeSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/scene/World.h"
#include "tests/engine/net/LoopbackServer.h"

namespace kestrune {
namespace {

// Steps the world until the reply came, bounded in frames and wall time.
std::optional<std::optional<std::string>> Ask(engine::World& world, HttpTimeSource& source, const std::string& url) {
    std::optional<std::optional<std::string>> got;
    source.Get(url, [&](std::optional<std::string> body) { got = std::move(body); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // An empty world steps in microseconds: pace the frames so a loaded machine's slow reply still
    // arrives within the wall-time bound.
    for (int i = 0; i < 10000 && !got && std::chrono::steady_clock::now() < limit; ++i) {
        world.Step(0.01f);
        if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

TEST(HttpTimeSource, RepliesWithTheBodyOrWithNothingWhenTheRequestFails) {
    engine::testing::LoopbackServer server;
    engine::World world;
    world.MakeCurrent();
    HttpTimeSource source(world);

    EXPECT_EQ(Ask(world, source, server.Url("http", "/ok")), std::optional<std::optional<std::string>>("hello"));
    // A page that is no clock still answers with its text; parsing it is the profile's business.
    EXPECT_EQ(Ask(world, source, server.Url("http", "/missing")), std::optional<std::optional<std::string>>("nope"));
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(engine::testing::LoopbackServer::RefusedPort()) + "/server_time";
    const auto failed = Ask(world, source, refused);
    ASSERT_TRUE(failed.has_value());  // it did reply
    EXPECT_FALSE(failed->has_value());
}

}  // namespace
}  // namespace kestrune
