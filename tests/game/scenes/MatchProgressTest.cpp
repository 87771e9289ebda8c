#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/LaunchOptions.h"
#include "src/assets/AssetFile.h"
#include "src/match/NetworkManager.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/tools/SaveJson.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

// An offline match as `kestrune --headless --offline` starts it, in which the local player's own
// weapon kills a bot: the experience lands in the profile file.
class MatchProgress : public ::testing::Test {
protected:
    engine::World world;

    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        testing::ResetTestSettings();
        std::filesystem::remove(BinaryPlayerSave::FilePath());
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
    }
    void TearDown() override {
        std::filesystem::remove(BinaryPlayerSave::FilePath());
        testing::ResetTestSettings();
        engine::Platform::Reset();
    }

    // What `kestrune-save dump` prints for the profile file: the tool itself where it is built
    // beside the tests, else the same conversion in-process.
    std::string Dump() {
        const std::filesystem::path tool = std::filesystem::path(KESTRUNE_BINARY_DIR) / "src/tools/kestrune-save";
        if (std::filesystem::exists(tool)) {
            std::string command = "'";
            command += tool.string();
            command += "' dump '";
            command += BinaryPlayerSave::FilePath();
            command += "'";
            std::string printed;
            if (FILE* pipe = ::popen(command.c_str(), "r")) {
                char buffer[4096];
                for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) printed.append(buffer, n);
                EXPECT_EQ(::pclose(pipe), 0) << command;
            }
            return printed;
        }
        std::ifstream in(BinaryPlayerSave::FilePath(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto json = SaveJson::Dump(bytes, error);
        EXPECT_TRUE(json) << error;
        return json.value_or("");
    }

    // Starts the match with one bot and has the player's gun shoot the
    // enemy bot in the body until it dies. Returns the match manager.
    NetworkManager* PlayAndKill(int difficulty) {
        LaunchOptions o;
        o.headless = true;
        o.offline = true;
        o.bots = 1;
        o.seed = 1u;
        o.difficulty = difficulty;
        RegisterGame(world);
        EXPECT_EQ(PrepareLaunch(world, o), 1);
        EXPECT_TRUE(world.LoadSceneNow(1));
        NetworkManager* nm = nullptr;
        // Offline there is no countdown; two seconds see every soldier spawned and armed.
        for (int frame = 0; frame < 120; ++frame) world.Step(1.0f / 60);
        nm = FindNetworkManager(world);
        EXPECT_TRUE(nm && nm->gameTimer >= 0);
        if (!nm || !nm->player) return nm;
        SoldierAnimator* enemy = nullptr;
        for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>())
            if (!s->isPlayer && s->playerTeam != nm->player->playerTeam) enemy = s;
        EXPECT_NE(enemy, nullptr);
        if (!enemy) return nm;
        // The bot may have climbed into a tank beside its spawn: the kill here is one on foot.
        if (enemy->isVehicle) {
            enemy->RideVehicle();
            enemy->stopMovements = true;
            for (int frame = 0; frame < 5; ++frame) world.Step(1.0f / 60);
        }
        for (int shot = 0; shot < 40 && enemy->health > 0; ++shot) {
            Gun* gun = nm->player->instantiatedGun.get();
            if (!gun || !gun->aimAnchor) break;
            engine::Vector3 body = enemy->transform().position() + engine::Vector3{0, 1.1f, 0};
            for (Hitbox* h : enemy->gameObject().GetComponentsInChildren<Hitbox>())
                if (h->isBody) body = h->transform().position();
            const engine::Vector3 from = body + engine::Vector3{0, 0, -1.5f};
            gun->spread = 0;
            gun->shootDelay = 0;
            gun->magBullets = std::max(gun->magBullets, 1);
            gun->aimAnchor->transform().SetPosition(from);
            gun->aimAnchor->transform().SetRotation(engine::Quaternion::LookRotation(body - from));
            gun->ShootAmmo(true);
        }
        EXPECT_LE(enemy->health, 0);
        EXPECT_EQ(nm->player->counters.kills, 1);
        for (int frame = 0; frame < 5; ++frame) world.Step(1.0f / 60);
        return nm;
    }
};

TEST_F(MatchProgress, TheLoadoutArmsThePlayerAndAKillIsSavedAsExperience) {
    // What the loadout screen stores: the SKS with its silencer.
    MyPlayerPrefs::SetInt("mainGun", 6);
    MyPlayerPrefs::SetInt("gun6Attachment", 4);
    NetworkManager* nm = PlayAndKill(2);
    ASSERT_TRUE(nm && nm->player && nm->player->instantiatedGun);
    const Gun* held = nm->player->instantiatedGun.get();
    EXPECT_EQ(held->gunId, 6);
    ASSERT_TRUE(held->silencer);
    EXPECT_TRUE(held->silencer->activeSelf());
    const SaveData saved = BinaryPlayerSave::LoadData();
    EXPECT_EQ(saved.xp, 3);  // difficulty 2 + 1, body hits earn nothing more
    EXPECT_NE(Dump().find("\"xp\": 3,"), std::string::npos);
}

TEST_F(MatchProgress, AKillAtTheLevelBoundaryLevelsUpInTheMatchAndTheNextSceneGrantsTheUnlocks) {
    SaveData start;
    start.xp = 25;  // exactly the threshold: no level yet
    ASSERT_TRUE(BinaryPlayerSave::SaveData(start));
    NetworkManager* nm = PlayAndKill(0);
    ASSERT_NE(nm, nullptr);
    const SaveData saved = BinaryPlayerSave::LoadData();
    EXPECT_EQ(saved.xpLevel, 2);
    EXPECT_EQ(saved.xp, 1);  // a kill at difficulty 0 earns 1
    const std::string dump = Dump();
    EXPECT_NE(dump.find("\"money\": 400,"), std::string::npos) << dump;
    // The HUD says so.
    engine::GameObject* line = world.Find("LevelUpText");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->GetComponent<engine::Text>()->enabled());
    EXPECT_NE(line->GetComponent<engine::Text>()->text.find("Level 2"), std::string::npos);
    // Akm (level 2) comes with the next scene start.
    EXPECT_FALSE(saved.weaponsUnlocked.ContainsKey(3));
    world.LoadScene(1);
    world.Step(1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_TRUE(BinaryPlayerSave::LoadData().weaponsUnlocked.ContainsKey(3));
}

}  // namespace
}  // namespace kestrune
