// The project's flight script played on a whole headless match, as `kestrune --headless --offline
// --input` runs it: the player gets into a plane on Village, flies and fires, and the run's summary
// shows the boarding.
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
#include "src/match/Map.h"
#include "src/match/MatchSummary.h"
#include "src/match/NetworkManager.h"
#include "src/scenes/AssetFile.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

// The script without its pictures: a headless run has no window to take them from.
engine::InputScript FlightScript() {
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/input/fly-plane-fire.txt");
    std::stringstream kept;
    for (std::string line; std::getline(in, line);)
        if (line.find("screenshot") == std::string::npos) kept << line << '\n';
    engine::InputScriptResult parsed = engine::ParseInputScript(kept.str(), "fly-plane-fire.txt");
    EXPECT_TRUE(parsed) << parsed.error;
    return parsed ? *parsed.script : engine::InputScript{};
}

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
    engine::FixedFrameDriver clock(o.frameTime);
    engine::ScriptFrameDriver script(FlightScript(), world, clock, 1200);
    MatchTracker tracker;
    PlaneController* flown = nullptr;
    float highest = 0;
    engine::RunLimits limits;
    limits.seconds = 6.9;
    limits.afterFrame = [&] {
        tracker.Sample(world);
        NetworkManager* nm = FindNetworkManager(world);
        SoldierAnimator* me = nm ? nm->player.get() : nullptr;
        if (me && me->isPlane && me->nearbyPlane) {
            flown = me->nearbyPlane.get();
            highest = std::max(highest, flown->transform().position().y);
        }
        return true;
    };
    engine::RunLoop(world, script, limits);
    EXPECT_TRUE(script.failure().empty()) << script.failure();

    NetworkManager* nm = FindNetworkManager(world);
    ASSERT_NE(nm, nullptr);
    SoldierAnimator* me = nm->player.get();
    ASSERT_NE(me, nullptr);
    ASSERT_NE(flown, nullptr) << "the player never got into a plane";
    EXPECT_TRUE(me->isPlane) << "still flying at the end";
    EXPECT_GT(highest, 8) << "the nose came up";
    EXPECT_GT(flown->planeSetUp.currentSpeed, 40);
    EXPECT_GE(me->counters.shotsFired, 8);
    EXPECT_EQ(me->counters.vehiclesDestroyed, 0);

    const nlohmann::json summary = nlohmann::json::parse(MatchSummaryJson(world, tracker, {}));
    bool seen = false;
    for (const auto& p : summary["match"]["players"]) {
        if (p["bot"].get<bool>()) continue;
        seen = true;
        EXPECT_EQ(p["vehiclesBoarded"].get<int>(), 1);
        EXPECT_EQ(p["vehiclesDestroyed"].get<int>(), 0);
    }
    EXPECT_TRUE(seen);
    testing::ResetTestSettings();
    engine::Platform::Reset();
}

}  // namespace
}  // namespace kestrune
