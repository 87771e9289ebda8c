#pragma once

#include "engine/log/Log.h"
#include "engine/net/NetOperation.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine::testing {

inline constexpr float frameTime = 1.0f / 60.0f;

// Steps frames of the world until done() holds, or a wall-clock limit passes: between frames a short
// sleep gives the network thread its turn. Bounded in frames and in time.
template <class F>
bool StepUntil(World& world, F done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (int frame = 0; frame < 20000 && std::chrono::steady_clock::now() < end; ++frame) {
        world.Step(frameTime);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

template <class T>
T Wait(World& world, const NetOperation<T>& op) {
    EXPECT_TRUE(StepUntil(world, [&] { return op.isDone(); })) << "the operation did not complete in time";
    return op.result();
}

// Steps a few frames, for things that must not happen.
inline void StepFrames(World& world, int frames) {
    for (int i = 0; i < frames; ++i) {
        world.Step(frameTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    World world;
};

}  // namespace engine::testing
