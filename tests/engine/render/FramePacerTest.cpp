#include "engine/render/FramePacer.h"

#include <gtest/gtest.h>

using namespace engine;

// Frames whose present did not wait for the display (busy for a small share of its interval) are
// topped up to the interval once that is clear; frames that the display paces, or that are slow on
// their own, are never held back; the setting that lifts the cap and an unknown rate are kept to.
TEST(FramePacer, WaitsOnlyWhereVerticalSyncIsNotHonoured) {
    struct Case {
        const char* what;
        double hz;
        double busy;  // seconds a frame keeps the loop busy
        bool enabled;
        double wait;  // asked for after the first second
    } cases[] = {
        {"vsync ignored at 60 Hz", 60, 0.002, true, 1.0 / 60 - 0.002},
        {"vsync ignored at 144 Hz", 144, 0.001, true, 1.0 / 144 - 0.001},
        {"unknown rate: 60", 0, 0.004, true, 1.0 / 60 - 0.004},
        {"present waits for the display", 60, 1.0 / 60, true, 0},
        {"slow frames", 60, 0.05, true, 0},
        {"cap lifted", 60, 0.002, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(c.hz);
        pacer.enabled = c.enabled;
        double wait = 0;
        for (int frame = 0; frame < 60; ++frame) wait = pacer.WaitAfter(c.busy);
        EXPECT_NEAR(wait, c.wait, 1e-9);
        EXPECT_EQ(pacer.capping(), c.wait > 0);
    }
}

// A window whose vertical sync starts to hold (a driver that honours it after a mode change) stops
// waiting within a few frames.
TEST(FramePacer, StopsWaitingOnceTheDisplayPacesTheFrames) {
    FramePacer pacer(60);
    for (int frame = 0; frame < 60; ++frame) pacer.WaitAfter(0.001);
    ASSERT_TRUE(pacer.capping());
    int frames = 0;
    while (pacer.capping() && frames < 60) {
        pacer.WaitAfter(1.0 / 60);
        ++frames;
    }
    EXPECT_FALSE(pacer.capping());
    EXPECT_LT(frames, 30);
}
