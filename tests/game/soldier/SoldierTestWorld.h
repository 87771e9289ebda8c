#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/platform/Platform.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierEngine.h"
#include "src/soldier/SoldierTemplate.h"
#include "src/weapons/Gun.h"

namespace kestrune::test {

// A small match without its manager running: a flat ground, spawn points, the player table and
// soldiers made from the real template, stepped at a fixed frame time with scripted input.
class SoldierTestWorld {
public:
    static constexpr float dt = 0.02f;

    engine::World world;
    engine::ScriptedInput input;
    NetworkManager* master = nullptr;
    Map* map = nullptr;

    SoldierTestWorld() {
        UseFreshSettings();
        engine::Log::SetEcho(false);
        engine::Random::InitState(7);
        // The manager's own start is not what these tests are about: keep it from running.
        engine::GameObject* masterObject = world.CreateObject("NetworkMaster");
        masterObject->SetActive(false);
        master = masterObject->AddComponent<NetworkManager>();
        master->isSinglePlayer = true;
        map = world.CreateObject("Map")->AddComponent<Map>();
        master->map = map;
        engine::GameObject* ground = world.CreateObject("Ground");
        ground->tag = "Ground";
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
        SetSpawnPoints({{0, 0, 0}});
    }

    // A private settings file per test process, emptied for every world.
    static void UseFreshSettings() {
        static const std::filesystem::path dir = [] {
            auto d = std::filesystem::temp_directory_path() / ("kestrune-soldier-tests-" + std::to_string(::getpid()));
            std::filesystem::create_directories(d);
            return d;
        }();
        engine::Platform::SetDataDir(dir.string());
        std::filesystem::remove(MyPlayerPrefs::FilePath());
    }

    static const SoldierAssets& Assets() {
        static const SoldierAssets assets = [] {
            auto loaded = LoadSoldierAssets(KESTRUNE_ASSETS);
            EXPECT_TRUE(loaded) << loaded.error;
            return loaded ? *loaded.value : SoldierAssets{};
        }();
        return assets;
    }

    void SetSpawnPoints(const std::vector<engine::Vector3>& points) {
        for (auto& p : map->spawnpoints)
            if (p) engine::Destroy(p.get());
        map->spawnpoints.clear();
        for (engine::Vector3 p : points) {
            engine::GameObject* o = world.CreateObject("SpawnPoint");
            o->transform().SetPosition(p);
            map->spawnpoints.push_back(o);
        }
    }

    // The scene's own soldier, started as the match manager starts it offline.
    SoldierAnimator* LocalPlayer(int id = 0) {
        engine::GameObject* o = BuildSoldier(world, Assets(), true);
        SoldierAnimator* s = o->GetComponent<SoldierAnimator>();
        s->masterController = master;
        master->player = s;
        Step();  // creation, with no id yet
        s->playerId = id;
        master->playerId = id;
        master->playerInformation[id].player = s;
        s->StartGame();
        Step();  // the respawn's weapon arrives
        return s;
    }

    // An offline bot, set up the way the match manager sets one up.
    SoldierAnimator* Bot(int id, engine::Vector3 at = {}) {
        engine::GameObject* o = world.Instantiate(MakeSoldierTemplate(std::make_shared<SoldierAssets>(Assets())));
        SoldierAnimator* s = o->GetComponent<SoldierAnimator>();
        master->SetUpLocalBot(*s, id);
        s->transform().SetPosition(at);
        return s;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.input().BeginFrame(input.NextFrame(), dt);
            world.Step(dt);
        }
    }

    // Horizontal velocity in the soldier's own frame.
    static engine::Vector3 LocalVelocity(SoldierAnimator* s) {
        return s->transform().InverseTransformDirection(s->rb->velocity());
    }
};

}  // namespace kestrune::test
