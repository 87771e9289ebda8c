/*
 * Checks that creating the profile component writes a missing save file at once, and that added
 * experience reaches the file without a frame or a shutdown in between.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/PlayerDatas.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

TEST(PlayerDatas, TheProfileIsWrittenOnTheFirstStartAndExperienceIsSavedAtOnce) {
    testing::ResetTestSettings();
    // Without this, a file left by an earlier run would hide whether the component wrote one.
    std::filesystem::remove(BinaryPlayerSave::FilePath());
    {
        engine::World world;
        auto* datas = world.CreateObject("Profile")->AddComponent<PlayerDatas>();
        EXPECT_TRUE(std::filesystem::exists(BinaryPlayerSave::FilePath()));
        const int before = datas->myData.xp;
        datas->AddMatchExperience(5);
        EXPECT_EQ(BinaryPlayerSave::LoadData().xp, before + 5);
    }
    // A second world stands in for a restart.
    engine::World again;
    auto* reloaded = again.CreateObject("Profile")->AddComponent<PlayerDatas>();
    EXPECT_EQ(reloaded->myData.xp, BinaryPlayerSave::LoadData().xp);
    std::filesystem::remove(BinaryPlayerSave::FilePath());
}

}  // namespace
}  // namespace kestrune
