/*
 * Checks that the launch data stored with a recording bring the same match back, and that the
 * summary of a match tells what happened in it. Three tests hand the text from RecordingGameData,
 * whole or altered, to ReadRecordingGameData and look at the options, seeds and files that come
 * out, or at the error. Another plays an offline match in two stretches, with one MatchTracker
 * sampling after each frame, and reads the JSON made from it. The last only parses command lines,
 * so it needs no fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/RunRecording.h"
#include "src/assets/AssetFile.h"
#include "src/match/Map.h"
#include "src/match/MatchSummary.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class RunRecording : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        testing::ResetTestSettings();
    }
    // Settings, asset root and platform are shared by the whole process, so they are put back here
    // and do not leak into the next test.
    void TearDown() override {
        testing::ResetTestSettings();
        SetAssetRoot(KESTRUNE_ASSETS);
        engine::Platform::Reset();
    }
};

TEST_F(RunRecording, TheGameDataCarryTheMatchOptionsSeedsAndSettingsFiles) {
    MyPlayerPrefs::SetString("playerName", "Zoë");
    LaunchOptions recorded;
    recorded.offline = true;
    recorded.bots = 4;
    recorded.map = 2;
    recorded.alliance = 2;
    recorded.botPlayer = true;
    recorded.frameTime = 0.02f;
    // Both runs name a summary file. The recorded name has to lose to the replay's own, which is
    // why the two differ.
    recorded.summary = "recorded.json";
    const std::string data = RecordingGameData(recorded, 1234, 34);

    LaunchOptions replayRun;
    replayRun.headless = true;
    replayRun.summary = "replay.json";
    std::string error;
    auto start = ReadRecordingGameData(data, replayRun, error);
    ASSERT_TRUE(start) << error;
    EXPECT_TRUE(start->options.offline);
    EXPECT_EQ(start->options.bots, 4);
    EXPECT_EQ(start->options.map, 2);
    EXPECT_EQ(start->options.alliance, 2);
    // No difficulty was set for the recorded run, and it has to come back unset, not as some
    // default.
    EXPECT_FALSE(start->options.difficulty);
    EXPECT_TRUE(start->options.botPlayer);
    EXPECT_FLOAT_EQ(start->options.frameTime, 0.02f);
    // The replay's own run options stay its own.
    EXPECT_TRUE(start->options.headless);
    EXPECT_EQ(start->options.summary, "replay.json");
    EXPECT_EQ(start->seed, 1234u);
    EXPECT_EQ(start->matchSeed, 34u);
    // An assertion that stops the test, as the folder prepared below is filled from these files.
    ASSERT_EQ(start->files.count("myPlayerPrefs.sav"), 1u);

    // The replay's folder gets the same settings file, byte for byte.
    std::string used;
    bool temporary = false;
    // With no folder named, the call picks one itself, reports it in `used` and sets `temporary`.
    // Removing it is left to the caller, as done below.
    ASSERT_TRUE(PrepareReplayDataDir(*start, "", used, temporary, error)) << error;
    EXPECT_TRUE(temporary);
    std::ifstream a(MyPlayerPrefs::FilePath(), std::ios::binary),
        b(fs::path(used) / "myPlayerPrefs.sav", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(a)), {}), copy((std::istreambuf_iterator<char>(b)), {});
    EXPECT_EQ(original, copy);
    fs::remove_all(used);

    // A folder that already holds settings is left alone.
    const fs::path mine = fs::temp_directory_path() / "kestrune-replay-mine";
    fs::create_directories(mine);
    std::ofstream(mine / "myPlayerPrefs.sav") << "mine";
    // Same start data, but now a named folder with a settings file in it: the call has to fail,
    // and the four bytes "mine" must still be there afterwards.
    EXPECT_FALSE(PrepareReplayDataDir(*start, mine.string(), used, temporary, error));
    EXPECT_NE(error.find("already holds myPlayerPrefs.sav"), std::string::npos) << error;
    std::ifstream kept(mine / "myPlayerPrefs.sav");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "mine");
    fs::remove_all(mine);
}

TEST_F(RunRecording, AClassicRunReplaysAsOneAndOlderRecordingsAsBefore) {
    LaunchOptions recorded;
    recorded.classic = true;
    std::string error;
    LaunchOptions replayRun;
    auto start = ReadRecordingGameData(RecordingGameData(recorded, 1, 2), replayRun, error);
    ASSERT_TRUE(start) << error;
    EXPECT_TRUE(start->options.classic);

    // Made before the classic scene: no such key, and nothing classic about the replay.
    auto data = nlohmann::json::parse(RecordingGameData(LaunchOptions{}, 1, 2));
    // Without this check a renamed key would make the erase below do nothing, and the test would
    // pass without trying an older recording.
    ASSERT_TRUE(data["options"].contains("classic"));
    data["options"].erase("classic");
    // Set on the replay's own options, so that the missing key is seen to switch it off and not
    // merely to leave a false value as it was.
    replayRun.classic = true;
    start = ReadRecordingGameData(data.dump(), replayRun, error);
    ASSERT_TRUE(start) << error;
    EXPECT_FALSE(start->options.classic);
}

TEST_F(RunRecording, CraftedGameDataAreRefusedAndWriteNothing) {
    const std::string good = RecordingGameData(LaunchOptions{}, 1, 1);
    nlohmann::json j = nlohmann::json::parse(good);
    // Each copy gets exactly one fault, so the error it yields can only come from that fault.
    nlohmann::json escaping = j, oddHex = j, noSeed = j, badOption = j;
    // The content is well formed, which leaves the file name as the only reason to refuse it.
    escaping["files"]["../../outside.sav"] = "00";
    // Three hex digits do not make whole bytes.
    oddHex["files"]["localdata.sav"] = "abc";
    noSeed.erase("seed");
    badOption["options"]["bots"] = "many";
    const struct {
        const char* what;
        std::string data;
        const char* error;
    } cases[] = {
        {"not JSON", "{", "its launch data are not JSON"},
        {"a path outside the folder", escaping.dump(), "it holds an unexpected file \"../../outside.sav\""},
        {"damaged file bytes", oddHex.dump(), "its file localdata.sav is damaged"},
        {"no seed", noSeed.dump(), "its seeds are missing"},
        {"a wrong option", badOption.dump(), "its launch options are damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ReadRecordingGameData(c.data, LaunchOptions{}, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(RunRecording, TheSummaryCountsWalkingButNotARespawn) {
    engine::World world;
    RegisterGame(world);
    LaunchOptions o;
    o.headless = true;
    o.offline = true;
    o.bots = 3;
    o.seed = 5u;
    const int scene = PrepareLaunch(world, o);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    engine::FixedFrameDriver driver(1.0f / 60.0f);
    MatchTracker tracker;
    engine::RunLimits limits;
    limits.seconds = 3;
    // Returning true lets the loop run on to its time limit. The same limits object, and so the
    // same sampling, serves the second stretch too.
    limits.afterFrame = [&] {
        tracker.Sample(world);
        return true;
    };
    driver.script.Press(engine::KeyCode::W);
    engine::RunLoop(world, driver, limits);
    NetworkManager* nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
    SoldierAnimator* me = nm->player.get();
    ASSERT_NE(me, nullptr);
    const double walked = tracker.DistanceWalked(nm->playerId);
    EXPECT_GT(walked, 1.0);

    // A death and the respawn that moves the soldier far away add nothing to the distance.
    me->health = 0;
    // Long enough for the death and the respawn to happen, with W released so that no walking is
    // added meanwhile.
    limits.seconds = 8;
    driver.script.Release(engine::KeyCode::W);
    engine::RunLoop(world, driver, limits);
    EXPECT_EQ(me->counters.deaths, 1);
    EXPECT_EQ(me->counters.respawns, 1);
    // The tolerance leaves room for a small movement, while a jump to a far spawn point would
    // exceed it.
    EXPECT_NEAR(tracker.DistanceWalked(nm->playerId), walked, 0.5);

    RunFacts facts;
    facts.build = "test";
    facts.seed = 5;
    // The two stretches together: 3 + 8 = 11 seconds at 60 frames a second, 660 frames.
    facts.frames = 11 * 60;
    const nlohmann::json s = nlohmann::json::parse(MatchSummaryJson(world, tracker, facts));
    EXPECT_EQ(s["scene"]["index"], 1);
    EXPECT_EQ(s["match"]["map"]["name"], nm->map->mapName);
    // Three bots and the local player; split over two teams, that gives the 2 players per team
    // expected below.
    ASSERT_EQ(s["match"]["players"].size(), 4u);
    const auto& mine = s["match"]["players"][0];
    EXPECT_EQ(mine["id"], nm->playerId);
    EXPECT_EQ(mine["name"], "Player");
    EXPECT_EQ(mine["team"], 1);
    EXPECT_EQ(mine["bot"], false);
    EXPECT_EQ(mine["deaths"], 1);
    EXPECT_EQ(mine["respawns"], 1);
    EXPECT_EQ(s["match"]["players"][1]["bot"], true);
    EXPECT_EQ(s["match"]["teams"][0]["deaths"], 1);
    EXPECT_EQ(s["match"]["teams"][0]["players"], 2);
    EXPECT_FALSE(s["match"].contains("online"));
}

TEST(ReplayOptions, ReplayTakesTheMatchFromTheRecording) {
    auto ok = ParseLaunchOptions({"--headless", "--replay", "r.krec", "--summary", "s.json", "--seconds", "3"});
    ASSERT_TRUE(ok.options);
    EXPECT_EQ(ok.options->replay, "r.krec");
    EXPECT_EQ(ok.options->summary, "s.json");
    auto script = ParseLaunchOptions({"--offline", "--input", "walk.txt", "--record", "r.krec"});
    ASSERT_TRUE(script.options);
    EXPECT_EQ(script.options->input, "walk.txt");
    // The match comes from the recording, so each option that would choose it, feed it input or
    // record it anew is refused beside --replay.
    for (const char* other : {"--offline", "--record", "--input", "--seed", "--bots"}) {
        SCOPED_TRACE(other);
        std::vector<std::string> args = {"--replay", "r.krec", other};
        // Every option here but --offline takes a value. It gets a fitting one, a number for
        // --bots and --seed, so that the refusal is due to the combination and not to a missing or
        // malformed value.
        if (std::string(other) != "--offline")
            args.push_back(std::string(other) == "--bots" || std::string(other) == "--seed" ? "3" : "x");
        auto out = ParseLaunchOptions(args);
        EXPECT_FALSE(out.options);
        EXPECT_EQ(out.exitCode, 2);
    }
}

}  // namespace
}  // namespace kestrune
