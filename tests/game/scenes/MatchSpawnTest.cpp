#include <sstream>

#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "src/match/Map.h"
#include "src/scenes/MapAsset.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

// The map blocks a soldier standing at `feet` would be inside: its capsule (0.3 wide, 1.8 tall)
// sampled by spheres from the ankles to the head.
std::vector<std::string> BlocksAround(engine::Vector3 feet) {
    std::vector<std::string> inside;
    for (float h : {0.35f, 0.9f, 1.5f})
        for (engine::Collider* c : engine::Physics::OverlapSphere(feet + engine::Vector3{0, h, 0}, 0.28f))
            if (c->gameObject().GetComponent<MapBlock>()) inside.push_back(c->gameObject().name);
    return inside;
}

// A full match (the local player and 25 bots) on every map: each soldier starts on open ground,
// none inside a team-mate or an enemy.
TEST_F(MatchScene, AFullMatchStartsEverySoldierApartAndInTheOpen) {
    for (int mapNumber = 0; mapNumber < 5; ++mapNumber)
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("map " + std::to_string(mapNumber) + ", seed " + std::to_string(seed));
            engine::World scene;
            ASSERT_NE(LoadInto(scene, Offline(maxOfflineBots, seed, mapNumber)), nullptr);
            StepWorld(scene);  // the set-up runs and places everyone
            NetworkManager* manager = FindNetworkManager(scene);
            ASSERT_NE(manager, nullptr);
            ASSERT_TRUE(manager->map);
            ASSERT_EQ(manager->mapId, mapNumber);
            std::vector<std::pair<int, engine::Vector3>> starts;
            for (const auto& [id, record] : manager->playerInformation)
                if (record.player) starts.emplace_back(id, record.player->transform().position());
            ASSERT_EQ(starts.size(), 26u);
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const auto& [id, at] = starts[i];
                for (std::size_t j = i + 1; j < starts.size(); ++j)
                    EXPECT_GE(engine::Vector3::Distance(at, starts[j].second), 1.0f)
                        << "soldiers " << id << " and " << starts[j].first << " start together";
                for (const std::string& block : BlocksAround(at))
                    ADD_FAILURE() << "soldier " << id << " starts inside " << block;
            }
        }
}

}  // namespace
}  // namespace kestrune::test
