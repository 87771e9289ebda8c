// The project's flight and tank scripts played on a whole headless match, as `kestrune --headless
// --offline --input` runs them: the player gets into a plane on Village, flies and fires, or into the
// tank on Warehouse, drives and fires, and the run's summary shows the boarding.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/input/InputScript.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RunDrivers.h"
#include "engine/platform/Runner.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/assets/AssetFile.h"
#include "src/match/Map.h"
#include "src/match/MatchSummary.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

// The script without its pictures: a headless run has no window to take them from.
engine::InputScript ScriptWithoutPictures(const std::string& name) {
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/input/" + name);
    std::stringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("screenshot") == std::string::npos) kept << line << '\n';
    engine::InputScriptResult parsed = engine::ParseInputScript(kept.str(), name);
    EXPECT_TRUE(parsed) << parsed.error;
    // A function that returns a value cannot use ASSERT, so a parse failure is recorded by the
    // EXPECT above and the caller still gets an empty script to run.
    return parsed ? *parsed.script : engine::InputScript{};
}
engine::InputScript FlightScript() { return ScriptWithoutPictures("fly-plane-fire.txt"); }

TEST(PlaneFlightRun, ThePlayerBoardsAPlaneOnVillageFliesAndFiresAndTheSummaryCountsIt) {
    engine::Log::SetEcho(false);
    testing::ResetTestSettings();
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
    LaunchOptions o;
    o.headless = true;
    o.offline = true;
    o.bots = 5;
    o.map = 4;  // Village
    o.seed = 29;

    engine::World world;
    RegisterGame(world);
    const int scene = PrepareLaunch(world, o);
    ASSERT_EQ(scene, 1);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    // The clock turns the launch options' frame time into fixed frames, and the script driver
    // wraps it. RunLoop is therefore handed only the script driver, and both have to stay alive
    // until the loop returns.
    engine::FixedFrameDriver clock(o.frameTime);
    engine::ScriptFrameDriver script(FlightScript(), world, clock, 1200);
    MatchTracker tracker;
    // These locals are filled by the frame hook through reference captures and read after the
    // loop. The plane is held as a raw pointer, so the checks below rely on it still being in the
    // world when the run ends.
    PlaneController* flown = nullptr;
    float highest = 0;
    engine::RunLimits limits;
    limits.seconds = 6.9;
    limits.afterFrame = [&] {
        tracker.Sample(world);
        NetworkManager* nm = FindNetworkManager(world);
        // Manager and player are looked up again each frame, and a null one just skips the frame,
        // so the hook is valid before either of them exists.
        SoldierAnimator* me = nm ? nm->player.get() : nullptr;
        if (me && me->isPlane && me->nearbyPlane) {
            flown = me->nearbyPlane.get();
            highest = std::max(highest, flown->transform().position().y);
        }
        // The hook never asks for an early end, so the 6.9 seconds above bound the run.
        return true;
    };
    engine::RunLoop(world, script, limits);
    EXPECT_TRUE(script.failure().empty()) << script.failure();

    NetworkManager* nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
    SoldierAnimator* me = nm->player.get();
    ASSERT_NE(me, nullptr);
    // The pointer is set only in a frame where the player was riding, so this has to stop the test
    // before the speed check below dereferences it.
    ASSERT_NE(flown, nullptr) << "the player never got into a plane";
    EXPECT_TRUE(me->isPlane) << "still flying at the end";
    EXPECT_GT(highest, 8) << "the nose came up";
    EXPECT_GT(flown->planeSetUp.currentSpeed, 40);
    EXPECT_GE(me->counters.shotsFired, 8);
    EXPECT_EQ(me->counters.vehiclesDestroyed, 0);

    const nlohmann::json summary = nlohmann::json::parse(MatchSummaryJson(world, tracker, {}));
    bool seen = false;
    for (const auto& p : summary["match"]["players"]) {
        // Five bots share the match and may have boarded things themselves, so only the human's
        // entry is compared.
        if (p["bot"].get<bool>()) continue;
        seen = true;
        EXPECT_EQ(p["vehiclesBoarded"].get<int>(), 1);
        EXPECT_EQ(p["vehiclesDestroyed"].get<int>(), 0);
    }
    // Without this flag, a summary holding no human player would pass, because the loop's checks
    // would simply not run.
    EXPECT_TRUE(seen);
    // Settings and device type outlive the test's own objects, so they are put back for whichever
    // test runs next.
    testing::ResetTestSettings();
    engine::Platform::Reset();
}

TEST(TankDriveRun, ThePlayerBoardsTheTankOnWarehouseDrivesTurnsTheHeadAndFiresTwoShellsOfThree) {
    engine::Log::SetEcho(false);
    testing::ResetTestSettings();
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
    LaunchOptions o;
    o.headless = true;
    o.offline = true;
    // With no bots in the match, the single player is the only one who can take the tank or fire
    // at it.
    o.bots = 0;
    o.map = 1;  // Warehouse
    o.seed = 6;

    engine::World world;
    RegisterGame(world);
    const int scene = PrepareLaunch(world, o);
    ASSERT_EQ(scene, 1);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    engine::FixedFrameDriver clock(o.frameTime);
    engine::ScriptFrameDriver script(ScriptWithoutPictures("drive-tank-fire.txt"), world, clock, 1200);
    MatchTracker tracker;
    TankController* driven = nullptr;
    engine::Vector3 boardedAt;
    engine::Quaternion headAtBoarding;
    float farthest = 0, headTurn = 0;
    engine::RunLimits limits;
    limits.seconds = 7.9;
    limits.afterFrame = [&] {
        tracker.Sample(world);
        NetworkManager* nm = FindNetworkManager(world);
        SoldierAnimator* me = nm ? nm->player.get() : nullptr;
        // isVehicle is true in planes as well as tanks, so isPlane has to be ruled out before
        // nearbyTank is taken as the thing being driven.
        if (me && me->isVehicle && !me->isPlane && me->nearbyTank) {
            // The baseline is taken once, in the first frame aboard. Taking it every frame would
            // compare the tank with itself and leave both maxima at 0.
            if (!driven) {
                driven = me->nearbyTank.get();
                boardedAt = driven->transform().position();
                headAtBoarding = driven->tankSetUp.tankHead->transform().rotation();
            }
            // The largest straight-line distance from the boarding point is kept rather than the
            // final one, so a tank that drives out and comes back still counts as driven. The
            // head's angle is kept as a maximum for the same reason.
            farthest = std::max(farthest, engine::Vector3::Distance(boardedAt, driven->transform().position()));
            headTurn = std::max(headTurn, engine::Quaternion::Angle(
                                              headAtBoarding, driven->tankSetUp.tankHead->transform().rotation()));
        }
        return true;
    };
    engine::RunLoop(world, script, limits);
    EXPECT_TRUE(script.failure().empty()) << script.failure();

    NetworkManager* nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
    SoldierAnimator* me = nm->player.get();
    ASSERT_NE(me, nullptr);
    // The message depends on the hook having seen the player aboard at least once. If it never
    // did, both maxima are still 0 and the checks on them would say nothing about driving.
    ASSERT_NE(driven, nullptr) << "the player never got into the tank";
    EXPECT_TRUE(me->isVehicle) << "still in the tank at the end";
    EXPECT_GT(farthest, 1.0f) << "the tank was driven";
    EXPECT_GT(headTurn, 5.0f) << "the mouse swung the head";
    // The count is exact, not a minimum: a third shell would mean the reload time no longer holds
    // back a click.
    EXPECT_EQ(me->counters.shotsFired, 2) << "the click within the reload time fires nothing";
    EXPECT_EQ(me->counters.vehiclesDestroyed, 0);

    const nlohmann::json summary = nlohmann::json::parse(MatchSummaryJson(world, tracker, {}));
    bool seen = false;
    for (const auto& p : summary["match"]["players"]) {
        if (p["bot"].get<bool>()) continue;
        seen = true;
        EXPECT_EQ(p["vehiclesBoarded"].get<int>(), 1);
        // The summary must agree with the live counter checked above, so a shot lost between the
        // soldier and the JSON shows up here.
        EXPECT_EQ(p["shotsFired"].get<int>(), 2);
    }
    EXPECT_TRUE(seen);
    testing::ResetTestSettings();
    engine::Platform::Reset();
}

}  // namespace
}  // namespace kestrune
