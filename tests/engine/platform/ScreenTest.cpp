/*
 * Runs ChooseWindowSize over a table of display sizes and remembered window sizes, including
 * missing and damaged ones, and checks both the exact result and that a known display is never
 * exceeded.
 */
#include "engine/platform/Screen.h"

#include <gtest/gtest.h>

#include <climits>

using namespace engine;

TEST(Screen, WindowSizeFitsTheDisplayAndComesBackAsItWasLeft) {
    struct Case {
        const char* name;
        // A size of {} is 0 x 0: an unknown display, or nothing remembered. Worked first run on
        // 1920 x 1050: four fifths are 1536 x 840, and 16:9 within that is limited by the height,
        // 840 * 16 / 9 = 1493.
        WindowSize usable, remembered, expected;
    } cases[] = {
        {"full HD, first run: 16:9 on four fifths", {1920, 1050}, {}, {1493, 840}},
        {"small display, first run", {1024, 600}, {}, {819, 460}},
        {"720p display, first run", {1280, 720}, {}, {1024, 576}},
        {"portrait display, first run", {800, 1280}, {}, {640, 360}},
        {"remembered size that fits", {1920, 1050}, {1000, 700}, {1000, 700}},
        {"remembered on a larger display: not grown", {2560, 1400}, {1000, 700}, {1000, 700}},
        {"remembered larger than the display: shrunk", {1024, 600}, {1280, 720}, {1024, 600}},
        {"remembered tiny: raised to the minimum", {1920, 1050}, {100, 50}, {640, 360}},
        {"display below the minimum: all of it", {600, 320}, {}, {600, 320}},
        {"remembered with one side missing: ignored", {1024, 600}, {1280, 0}, {819, 460}},
        {"damaged setting", {1024, 600}, {INT_MAX, INT_MIN}, {819, 460}},
        {"damaged setting, huge", {1024, 600}, {INT_MAX, INT_MAX}, {1024, 600}},
        {"unknown display", {}, {}, {1280, 720}},
        {"unknown display, remembered", {0, 0}, {900, 500}, {900, 500}},
        {"unknown display, damaged setting", {0, 0}, {INT_MAX, 1}, {16384, 360}},
    };
    for (const Case& c : cases) {
        WindowSize got = ChooseWindowSize(c.usable, c.remembered);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.width << " x " << got.height;
        // An unknown display has width 0 and sets no upper bound, so the comparison would fail for
        // every valid window.
        if (c.usable.width > 0) {
            EXPECT_LE(got.width, c.usable.width) << c.name;
            EXPECT_LE(got.height, c.usable.height) << c.name;
        }
    }
}
