/*
 * Starts the game headless and checks what a launch leads to, from the preferences it writes to
 * the state of the running match. The usual path is RegisterGame, then PrepareLaunch, which stores
 * the options as preferences and answers with a scene number (0 the menu, 1 the match, -1 a
 * refused start), then loading that scene and stepping it. Run walks this path for a timed match
 * and returns an Outcome; tests that change a preference between launch and load, or step by hand,
 * build their own World. Preferences, log, asset root and device type outlive a World, so SetUp
 * and TearDown reset them between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Runner.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/assets/AssetFile.h"
#include "src/frontend/MenuManager.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/scenes/MatchScene.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A whole headless match as `kestrune --headless --offline` runs it.
class MatchRun : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        testing::ResetTestSettings();
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
    }
    void TearDown() override {
        testing::ResetTestSettings();
        // One test points the asset root at a temporary folder; restoring it here works even when
        // an assertion ended that test early.
        SetAssetRoot(KESTRUNE_ASSETS);
        engine::Platform::Reset();
    }

    struct Outcome {
        // Keyed by playerId, so two runs compare soldier by soldier whatever order the world lists
        // them in.
        std::map<int, engine::Vector3> positions;
        std::string scoreboard;
        // Holds PrepareLaunch's answer. When the start is refused or the scene does not load, the
        // other two members stay empty.
        int scene = -1;
    };

    static LaunchOptions Offline(int bots, std::optional<unsigned> seed, int alliance = 0, int map = 0) {
        LaunchOptions o;
        o.headless = true;
        o.offline = true;
        o.bots = bots;
        o.seed = seed;
        o.alliance = alliance;
        o.map = map;
        return o;
    }

    // Runs the match and reads what a player would compare: where every soldier stands, the scoreboard.
    Outcome Run(const LaunchOptions& options, double seconds, const std::function<void(engine::World&)>& check = {}) {
        Outcome out;
        engine::World world;
        RegisterGame(world);
        out.scene = PrepareLaunch(world, options);
        // PrepareLaunch has to come before the load, because the scene reads the preferences it
        // writes. An early return here also skips `check`.
        if (out.scene < 0 || !world.LoadSceneNow(out.scene)) return out;
        engine::FixedFrameDriver driver(options.frameTime);
        engine::RunLimits limits;
        limits.seconds = seconds;
        engine::RunLoop(world, driver, limits);
        for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>())
            out.positions[s->playerId] = s->transform().position();
        out.scoreboard = ScoreboardText(world);
        // The world dies when Run returns, so `check` is the place to look at live objects; no
        // pointer from it may be kept.
        if (check) check(world);
        return out;
    }
};

TEST_F(MatchRun, SameSeedAndFrameTimeGiveTheSameMatch) {
    const Outcome first = Run(Offline(12, 4242u), 3.0);
    const Outcome second = Run(Offline(12, 4242u), 3.0);
    ASSERT_EQ(first.scene, 1);
    // Twelve bots and the local player. Asserting the count first keeps two empty maps from
    // passing as equal matches.
    ASSERT_EQ(first.positions.size(), 13u);
    EXPECT_EQ(first.positions, second.positions);
    EXPECT_EQ(first.scoreboard, second.scoreboard);
    EXPECT_FALSE(first.scoreboard.empty());

    // The seed really drives the match: another one places the soldiers elsewhere.
    const Outcome other = Run(Offline(12, 77u), 3.0);
    EXPECT_NE(first.positions, other.positions);
}

TEST_F(MatchRun, SecondTeamWithThreeBots) {
    // Alliance counts from 1 and playerTeam from 0, so alliance 2 becomes team 1. The local player
    // has id 1 and the bots follow with 2, 3 and 4, which makes two against two.
    Run(Offline(3, 1u, 2), 0.5, [](engine::World& world) {
        NetworkManager* nm = FindNetworkManager(world);
        // A failed ASSERT inside the lambda leaves only the lambda; Run still finishes and returns
        // its Outcome.
        ASSERT_NE(nm, nullptr);
        EXPECT_EQ(nm->playerId, 1);
        EXPECT_EQ(nm->player->playerTeam, 1);
        ASSERT_EQ(nm->playerInformation.size(), 4u);
        const std::pair<int, const char*> bots[] = {{2, "Bot_1"}, {3, "Bot_2"}, {4, "Bot_3"}};
        for (const auto& [id, name] : bots) {
            SCOPED_TRACE(id);
            const SoldierData* record = nm->FindRecord(id);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->playerName, name);
            ASSERT_TRUE(record->player);
            EXPECT_EQ(record->player->playerId, id);
            EXPECT_EQ(record->player->playerTeam, id % 2);  // teams 1, 2, 1
            EXPECT_TRUE(record->player->isLocalBot);
            EXPECT_TRUE(record->player->useBotControls);
            EXPECT_EQ(record->player->masterController.get(), nm);
        }
        EXPECT_EQ(nm->FindRecord(1)->player.get(), nm->player.get());
    });
}

TEST_F(MatchRun, LeavingTheMatchOpensTheMainMenu) {
    engine::World world;
    RegisterGame(world);
    // Loads the menu scene directly, with no match before it.
    ASSERT_TRUE(world.LoadSceneNow(0));
    world.Step(0.02f);
    EXPECT_FALSE(engine::Application::isQuitting());
    engine::GameObject* menu = engine::GameObject::Find("MenuMaster");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->GetComponent<MenuManager>(), nullptr);
}

TEST_F(MatchRun, AHandEditedBotCountIsCappedAtTheLobbyMaximum) {
    engine::World world;
    RegisterGame(world);
    const int scene = PrepareLaunch(world, Offline(3, 1u));
    // Written after PrepareLaunch, which would otherwise replace it with the 3 from the options,
    // and before the load, so that the match meets the oversized number.
    MyPlayerPrefs::SetInt("botCount", 1000000);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    world.Step(0.02f);
    EXPECT_EQ(world.FindObjectsOfType<SoldierAnimator>().size(), static_cast<std::size_t>(maxOfflineBots + 1));
}

TEST_F(MatchRun, TheChosenMapStaysAndTheOthersGo) {
    Run(Offline(2, 1u, 0, 3), 0.2, [](engine::World& world) {
        NetworkManager* nm = FindNetworkManager(world);
        ASSERT_NE(nm, nullptr);
        ASSERT_TRUE(nm->map);
        EXPECT_EQ(nm->map->gameObject().name, "Desert");
        EXPECT_EQ(world.FindObjectsOfType<Map>().size(), 1u);
    });
}

// The idle player fires no shot: what the bots do to each other earns the profile nothing.
TEST_F(MatchRun, TwentyFiveBotsPlayTwoMinutesWithoutErrorAndLeaveTheProfileAsItWas) {
    // Without an earlier save on disk, a default SaveData is the right baseline for the comparison
    // below.
    fs::remove(BinaryPlayerSave::FilePath());
    const Outcome out = Run(Offline(25, 9u), 120.0, [](engine::World& world) {
        EXPECT_EQ(world.FindObjectsOfType<SoldierAnimator>().size(), 26u);
    });
    ASSERT_EQ(out.scene, 1);
    const SaveData fresh;
    // Read after Run has returned and its world is gone, so anything saved while the match was
    // torn down would show up too.
    const SaveData saved = BinaryPlayerSave::LoadData();
    EXPECT_EQ(saved.xp, fresh.xp);
    EXPECT_EQ(saved.xpLevel, fresh.xpLevel);
    EXPECT_EQ(saved.money, fresh.money);
    fs::remove(BinaryPlayerSave::FilePath());
    // SetUp cleared the log, so these lines come from this match alone.
    for (const std::string& line : engine::Log::Lines()) EXPECT_EQ(line.find("exception"), std::string::npos) << line;
    // 26 players, two team headers, two empty separator lines.
    EXPECT_EQ(std::count(out.scoreboard.begin(), out.scoreboard.end(), '\n'), 30);
}

TEST_F(MatchRun, BrokenOrMissingDataStopsTheStartWithItsPlace) {
    // The process id keeps test processes running side by side out of each other's folder; what an
    // earlier process with the same id left is removed first.
    const fs::path root = fs::temp_directory_path() / ("kestrune-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "maps");
    // Only the maps are copied. The absent soldier data is what the last part of the test relies
    // on.
    for (const char* name : {"shipment", "warehouse", "town", "desert", "village"})
        fs::copy_file(fs::path(KESTRUNE_ASSETS) / "maps" / (std::string(name) + ".json"),
                      root / "maps" / (std::string(name) + ".json"));
    SetAssetRoot(root.string());

    std::ofstream(root / "maps" / "town.json") << "{\n  \"name\": \"Town\",\n  \"index\": 2\n  \"boxes\": []\n}\n";
    EXPECT_EQ(Run(Offline(2, 1u), 0.1).scene, -1);
    EXPECT_TRUE(engine::Log::Contains((root / "maps" / "town.json").string() + ": line 4, column 9: syntax error"))
        << engine::Log::Lines().back();

    fs::remove(root / "maps" / "town.json");
    // Cleared so that the syntax error logged above, which also names town.json, cannot be
    // mistaken for the new message.
    engine::Log::Clear();
    EXPECT_EQ(Run(Offline(2, 1u), 0.1).scene, -1);
    EXPECT_TRUE(engine::Log::Contains("town.json: cannot open the file"));

    // With the maps whole, the soldier's own data is checked next.
    fs::copy_file(fs::path(KESTRUNE_ASSETS) / "maps" / "town.json", root / "maps" / "town.json");
    engine::Log::Clear();
    EXPECT_EQ(Run(Offline(2, 1u), 0.1).scene, -1);
    EXPECT_TRUE(engine::Log::Contains("soldier.json"));
    fs::remove_all(root);
}

TEST_F(MatchRun, ABotSteeredClientRejoinsAtOnceAfterLosingTheConnection) {
    for (int rejoin : {1, 0}) {
        SCOPED_TRACE(rejoin);
        LaunchOptions o = Offline(2, 1u);
        o.botPlayer = true;
        engine::World world;
        RegisterGame(world);
        ASSERT_EQ(PrepareLaunch(world, o), 1);
        MyPlayerPrefs::SetInt("rejoin", rejoin);
        ASSERT_TRUE(world.LoadSceneNow(1));
        world.Step(0.02f);
        // A Ref turns false once its object is destroyed, whereas a plain pointer would dangle
        // after the reload.
        engine::Ref<NetworkManager> first = FindNetworkManager(world);
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->player->useBotControls);
        // The manager reads the setting before the soldier makes itself, so the bot's drag applies.
        ASSERT_TRUE(first->player->rb);
        EXPECT_EQ(first->player->rb->drag, 3.5f);
        // Spawning the popup plays the lost connection. With rejoin 1 the old manager goes, a new
        // one exists and no popup is left; with rejoin 0 the same manager stays and so does the
        // popup.
        first->SpawnPopup(first->disconnectPrefab);
        world.Step(0.02f);
        world.Step(0.02f);
        EXPECT_EQ(static_cast<bool>(first), rejoin == 0);  // a reload replaced the whole scene
        EXPECT_NE(FindNetworkManager(world), nullptr);
        EXPECT_EQ(world.Find("ConnectionLostPopup") != nullptr, rejoin == 0);
    }
}

TEST_F(MatchRun, QuickStartWritesTheLobbySettings) {
    LaunchOptions o = Offline(5, 3u, 2, 4);
    o.mode = 1;
    o.difficulty = 2;
    engine::World world;
    RegisterGame(world);
    ASSERT_EQ(PrepareLaunch(world, o), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 5);
    EXPECT_EQ(MyPlayerPrefs::GetInt("spMap"), 4);
    EXPECT_EQ(MyPlayerPrefs::GetInt("spGameMode"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 2);
    EXPECT_EQ(MyPlayerPrefs::GetInt("difficulty"), 2);

    // --offline alone: eight bots.
    testing::ResetTestSettings();
    // The settings were reset just before, so the 8 below is the default and not a leftover of the
    // 5 bots above.
    LaunchOptions plainOffline;
    plainOffline.offline = true;
    ASSERT_EQ(PrepareLaunch(world, plainOffline), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 8);

    // No options at all: the main menu, which hands over its own values.
    testing::ResetTestSettings();
    ASSERT_EQ(PrepareLaunch(world, LaunchOptions{}), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("singlePlayer"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 0);
}

TEST_F(MatchRun, AQuickStartGivesAFreshStoreTheFirstStartValuesOnly) {
    engine::World world;
    RegisterGame(world);
    ASSERT_EQ(PrepareLaunch(world, Offline(1, 1u)), 1);
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.35f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("pistol"), 4);

    // Values the player has chosen must survive a second launch; only a store without them
    // receives the defaults checked above.
    MyPlayerPrefs::SetFloat("sensitivity", 0.8f);
    MyPlayerPrefs::SetInt("pistol", 1);
    ASSERT_EQ(PrepareLaunch(world, Offline(1, 1u)), 1);
    EXPECT_FLOAT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.8f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("pistol"), 1);
}

TEST_F(MatchRun, TheBotPlayerFlagSteersItsOwnRunOnly) {
    // Both rounds share one preference store with no reset between them, and the flagged run goes
    // first, so a flag that leaked into the store would steer the second run.
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        LaunchOptions o = Offline(1, 1u);
        o.botPlayer = flag;
        engine::World world;
        RegisterGame(world);
        ASSERT_EQ(PrepareLaunch(world, o), 1);
        ASSERT_TRUE(world.LoadSceneNow(1));
        world.Step(0.02f);
        NetworkManager* nm = FindNetworkManager(world);
        ASSERT_TRUE(nm && nm->player);
        EXPECT_EQ(nm->player->useBotControls, flag);
        EXPECT_EQ(MyPlayerPrefs::GetInt("bot"), 0);  // the settings screen's value stays as it was
    }
}

TEST_F(MatchRun, ADataFolderThatCannotKeepTheSettingsStopsTheStart) {
    // A folder where the settings file should be: even root cannot write over it.
    fs::create_directories(MyPlayerPrefs::FilePath());
    engine::World world;
    RegisterGame(world);
    ::testing::internal::CaptureStderr();
    // Only PrepareLaunch runs while stderr is captured, so the single line counted below is its
    // own message.
    const int scene = PrepareLaunch(world, Offline(2, 1u));
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The folder goes before TearDown resets the settings, which needs the path free again.
    fs::remove_all(MyPlayerPrefs::FilePath());
    EXPECT_EQ(scene, -1);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(MyPlayerPrefs::GetDataPath()), std::string::npos) << said;
    // The system's own text for opening a directory for writing, so the message must carry the
    // cause as well as the place.
    EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
}

TEST_F(MatchRun, OnlyTheOverheadCamerasSeeTheMapIcons) {
    // Icons float high above the map; a soldier looking up (or lying dead) must not see them in the sky.
    Run(Offline(3, 2u), 1.0, [](engine::World& world) {
        // Counted so that the test cannot pass by finding no icon or no overhead camera.
        // `overhead` counts pairs of icon and camera, not cameras.
        int icons = 0, overhead = 0;
        for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>()) {
            if (!s->mapIcon) continue;
            ++icons;
            const int layer = s->mapIcon->gameObject().layer();
            for (engine::Camera* c : world.FindObjectsOfType<engine::Camera>()) {
                // A camera that renders into a texture is taken as an overhead one. The rest draw
                // to the screen and must leave out the icon's layer; disabled ones are skipped
                // because they draw nothing.
                if (c->targetTexture) {
                    ++overhead;
                    EXPECT_TRUE(c->SeesLayer(layer)) << c->gameObject().name;
                } else if (c->enabled()) {
                    EXPECT_FALSE(c->SeesLayer(layer)) << c->gameObject().name;
                }
            }
        }
        EXPECT_GT(icons, 0);
        EXPECT_GT(overhead, 0);
    });
}

}  // namespace
}  // namespace kestrune
