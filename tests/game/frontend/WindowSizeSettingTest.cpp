/*
 * Checks that a stored window size is there for the next run, and that a size with a zero or
 * negative side leaves the last good one in place.
 */
#include <gtest/gtest.h>

#include "src/frontend/WindowSizeSetting.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

TEST(WindowSizeSetting, TheSizeARunEndsWithIsTheNextRunsAndEmptySizesAreNotKept) {
    testing::ResetTestSettings();
    EXPECT_EQ(StoredWindowSize(), (engine::WindowSize{0, 0})) << "a fresh install keeps no size";
    StoreWindowSize({1000, 560});
    EXPECT_EQ(MyPlayerPrefs::GetInt("windowWidth"), 1000);
    EXPECT_EQ(MyPlayerPrefs::GetInt("windowHeight"), 560);
    for (engine::WindowSize empty :
         {engine::WindowSize{0, 0}, engine::WindowSize{800, 0}, engine::WindowSize{-5, 600}}) {
        StoreWindowSize(empty);
        EXPECT_EQ(StoredWindowSize(), (engine::WindowSize{1000, 560})) << empty.width << " x " << empty.height;
    }
    // Read back from the file, as the next run does.
    EXPECT_EQ(MyPlayerPrefs::LoadData().intDict.size(), 2u);
    testing::ResetTestSettings();
}

}  // namespace
}  // namespace kestrune
