/*
 * Times two weapon paths, a shotgun shot and an explosion, against a scene of 26 soldiers built
 * without a running match. Each benchmark constructs its own Crowd before the timing loop, so
 * loading, spawning and settling stay out of the measured time. Inside the loop the world is not
 * stepped: the gun or explosion is called directly, after the state it uses up has been put back.
 * If the soldier assets fail to load, the crowd stays empty and the benchmark skips with an error.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/soldier/SoldierTemplate.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace {

using engine::Vector3;
using kestrune::SoldierAnimator;

// An offline match's soldiers without the match running: the local player and 25 bots standing in
// a ring on a floor, each holding its weapon.
struct Crowd {
    engine::World world;
    kestrune::NetworkManager* master = nullptr;
    std::vector<SoldierAnimator*> soldiers;

    Crowd() {
        engine::Log::SetEcho(false);
        const std::string dir = (std::filesystem::temp_directory_path() / "kestrune-bench-weapons").string();
        engine::Platform::EnsureFolder(dir);
        engine::Platform::SetDataDir(dir);
        // A fixed seed makes the setup draw the same random numbers on each run, so results can be
        // compared.
        engine::Random::InitState(3);
        engine::GameObject* masterObject = world.CreateObject("NetworkMaster");
        // The object is switched off before the manager is added, so the manager serves as a
        // holder of match data that the soldiers can look up.
        masterObject->SetActive(false);
        master = masterObject->AddComponent<kestrune::NetworkManager>();
        master->isSinglePlayer = true;
        auto* map = world.CreateObject("Map")->AddComponent<kestrune::Map>();
        map->spawnpoints.push_back(world.CreateObject("SpawnPoint"));
        master->map = map;
        engine::GameObject* ground = world.CreateObject("Ground");
        ground->tag = "Ground";
        // The box is 1 unit high and centred at -0.5, which puts its top face at y = 0, the height
        // at which the soldiers are placed below.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
        auto assets = kestrune::LoadSoldierAssets();
        if (!assets) return;
        for (int id = 0; id < 26; ++id) {
            engine::GameObject* o = kestrune::BuildSoldier(world, *assets.value, id == 0);
            auto* s = o->GetComponent<SoldierAnimator>();
            s->masterController = master;
            master->playerInformation[id].player = s;
            if (id == 0) {
                master->player = s;
            } else {
                // A bot's id and team are set before its creation runs, as the match manager does.
                s->isLocalBot = s->useBotControls = true;
                s->playerId = id;
                s->playerTeam = id % 2;
            }
            soldiers.push_back(s);
        }
        // The first frame lets the new soldiers' creation run. The local player gets its id and
        // starts its game after that, and then the bots respawn.
        Step(1);
        master->playerId = 0;
        soldiers[0]->playerId = 0;
        soldiers[0]->StartGame();
        for (int id = 1; id < 26; ++id) soldiers[static_cast<std::size_t>(id)]->RespawnPlayer();
        // 80 frames of 1/60 s give the soldiers about 1.3 simulated seconds to settle.
        Step(80);
        // A ring of 6 units around the player, within a grenade's reach of its centre.
        for (int id = 0; id < 26; ++id) {
            const float a = static_cast<float>(id) * 0.25f;
            // Bot 1 has angle 0.25 and stands at about (1.48, 0, 5.81). Bot 25 has angle 6.25,
            // just short of a full turn (6.283), so the ring almost closes without two bots
            // sharing a place.
            const Vector3 at = id == 0 ? Vector3::zero() : Vector3{6 * std::sin(a), 0, 6 * std::cos(a)};
            SoldierAnimator* s = soldiers[static_cast<std::size_t>(id)];
            s->rb->SetPosition(at);
            // Clears any speed left from spawning, which would carry the soldier off its place in
            // the steps that follow.
            s->rb->SetVelocity(Vector3::zero());
            s->transform().SetRotation(engine::Quaternion::identity());
        }
        Step(2);
    }
    // Advances by a fixed 1/60 s with empty input, so the setup does not depend on the machine's
    // speed.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.input().BeginFrame(engine::RawInput{}, 1.0f / 60.0f);
            world.Step(1.0f / 60.0f);
        }
    }
};

Vector3 HeadOf(SoldierAnimator* s) {
    for (kestrune::Hitbox* h : s->gameObject().GetComponentsInChildren<kestrune::Hitbox>())
        if (h->isHead) return h->transform().position();
    return s->transform().position();
}

// One shotgun shot at a bot's head: 8 ray casts through the crowd and the classification of what
// each meets (hit zone, damage, kill test).
void ShotgunShot(benchmark::State& state) {
    Crowd crowd;
    SoldierAnimator* player = crowd.soldiers.empty() ? nullptr : crowd.soldiers[0];
    if (!player) {
        state.SkipWithError("no soldiers");
        return;
    }
    player->SetGun(player->weapons[9], false);
    crowd.Step(3);
    kestrune::Gun* gun = player->instantiatedGun.get();
    SoldierAnimator* target = crowd.soldiers[1];
    const Vector3 head = HeadOf(target);
    // The muzzle stands 3 units from the head along -z and 0.1 above it, and looks along (0, -0.1,
    // 3), straight at the head. The head position is read once, which is enough because no frame
    // runs during the loop.
    gun->aimAnchor->transform().SetPosition(head + Vector3{0, 0.1f, -3});
    gun->aimAnchor->transform().SetRotation(engine::Quaternion::LookRotation(head - (head + Vector3{0, 0.1f, -3})));
    for (auto _ : state) {
        // Restores the health, delay and rounds a shot may change, so each iteration starts from
        // the same state.
        target->health = 1e5f;
        gun->shootDelay = 0;
        gun->magBullets = 2;
        gun->ShootAmmo(true);
    }
    // kIsRate divides the total by the elapsed time and gives rays per second, while the hits are
    // divided by the iterations by hand.
    state.counters["rays"] = benchmark::Counter(static_cast<double>(gun->raysCast), benchmark::Counter::kIsRate);
    state.counters["hits per shot"] = static_cast<double>(gun->raysHit) / static_cast<double>(state.iterations());
}
BENCHMARK(ShotgunShot)->Unit(benchmark::kMicrosecond);

// One grenade going off in the middle of 26 soldiers: the overlap query, the choice of victims, the
// fall-off and the kill test.
void GrenadeExplosionAmong26(benchmark::State& state) {
    Crowd crowd;
    if (crowd.soldiers.empty()) {
        state.SkipWithError("no soldiers");
        return;
    }
    engine::GameObject* blast =
        crowd.world.Instantiate(kestrune::MakeExplosionTemplate(100), {0, 0.5f, 0}, engine::Quaternion::identity());
    auto* explosion = blast->GetComponent<kestrune::Explosion>();
    // The owner is set before the first Start, which the loop calls by hand to set off the same
    // explosion object again and again.
    explosion->owner = crowd.soldiers[0];
    for (auto _ : state) {
        for (SoldierAnimator* s : crowd.soldiers) s->health = 1e5f;
        explosion->Start();
    }
    // Health is refilled before each blast, so this counts the victims of the last one and not a
    // sum over all iterations.
    int hurt = 0;
    for (SoldierAnimator* s : crowd.soldiers) hurt += s->health < 1e5f ? 1 : 0;
    state.counters["soldiers hurt"] = hurt;
}
BENCHMARK(GrenadeExplosionAmong26)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
