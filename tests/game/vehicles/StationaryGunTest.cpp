/*
 * Checks who gets a stationary gun, when he loses it again, and where the maps place such guns.
 * The fixture loads an offline match and keeps the map's gun and the local player; its tests move
 * a soldier with Put, let frames run with Settle, then compare the gun's user, the weapon in the
 * player's hands and the model on the tripod. Two tests do without the fixture: one builds every
 * map from its data, the other sets a lone gun in a small world with single player switched off.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "src/match/Map.h"
#include "src/scenes/MapAsset.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/StationaryGun.h"
#include "src/weapons/Gun.h"
#include "tests/game/scenes/MatchSceneFixture.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Vector3;

// The offline match on the first map, whose data places a stationary gun; the soldiers are held
// still and put where each step wants them.
class StationaryGunMatch : public MatchScene {
protected:
    StationaryGun* gun = nullptr;
    SoldierAnimator* me = nullptr;

    void SetUp() override {
        MatchScene::SetUp();
        Load(Offline(1));
        Step(5);
        ASSERT_TRUE(nm->map);
        ASSERT_EQ(nm->map->stationaryGuns.size(), 1u) << "the map data lists one stationary gun";
        gun = nm->map->stationaryGuns[0].get();
        ASSERT_NE(gun, nullptr);
        me = nm->player.get();
        ASSERT_NE(me, nullptr);
        for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>()) {
            s->stopMovements = true;
            if (s != me) Put(s, {-18, 0.05f, 18});  // the far corner of the map
        }
        // Eight units is farther than any distance the tests walk to, so each test starts with the
        // player's own weapon in hand, which the asserts below confirm.
        Put(me, Behind(8));
        Settle();
        ASSERT_NE(me->instantiatedGun.get(), nullptr);
        ASSERT_NE(me->instantiatedGun->gunId, kStationaryGunWeaponId);
        // Loading may already have logged weapon changes; from here on, "set gun" lines belong to
        // the test itself.
        engine::Log::Clear();
    }

    // A point `d` units behind the gun, where its user stands, on the ground.
    Vector3 Behind(float d) const {
        // The user stands against the gun's forward axis: with the gun at the origin facing +Z,
        // Behind(1.6f) gives z = -1.6.
        const Vector3 at = gun->transform().position() - gun->transform().forward() * d;
        return {at.x, at.y + 0.05f, at.z};
    }
    // Body and transform are moved together so that they agree on the place, and the velocity is
    // cleared so that earlier motion does not carry him off it.
    void Put(SoldierAnimator* s, Vector3 at) {
        if (s->rb) {
            s->rb->SetPosition(at);
            s->rb->SetVelocity({});
        }
        s->transform().SetPosition(at);
    }
    // Long enough for a weapon swap to finish.
    void Settle() { Step(90); }
    // Here -1 means empty hands, whereas a -1 in the walk table below stands for the primary.
    int Held() const { return me->instantiatedGun ? me->instantiatedGun->gunId : -1; }
    bool ModelShown() const { return gun->transform().GetChild(0)->gameObject().activeSelf(); }
};

TEST_F(StationaryGunMatch, TakenWithinReachKeptUntilAMetreBeyondItAndThePrimaryComesBack) {
    const int primary = me->gunPrefab;
    struct Step {
        float distance;
        bool user;
        int held;  // -1: the primary
    };
    // The order of the rows matters, since the outcome depends on who held the gun before. At 2.1
    // he gets nothing, yet at 2.6 he keeps what he took at 1.6; after losing it at 2.8, 2.1 is
    // again too far to take it.
    const Step walk[] = {{2.1f, false, -1},
                         {1.6f, true, kStationaryGunWeaponId},
                         {2.6f, true, kStationaryGunWeaponId},
                         {2.8f, false, -1},
                         {2.1f, false, -1},
                         {1.0f, true, kStationaryGunWeaponId}};
    for (const Step& s : walk) {
        SCOPED_TRACE("at " + std::to_string(s.distance));
        Put(me, Behind(s.distance));
        Settle();
        EXPECT_EQ(gun->toolsUser.get() == me, s.user);
        EXPECT_EQ(Held(), s.held < 0 ? primary : s.held);
        EXPECT_EQ(ModelShown(), !s.user) << "the gun on the tripod is the one in his hands";
    }
    // The takes at 1.6 and 1.0 make two lines; staying in reach at 2.6 must not add a third.
    int setGunLines = 0;
    for (const std::string& line : engine::Log::Lines()) setGunLines += line == "set gun";
    EXPECT_EQ(setGunLines, 2) << "once per take";
}

TEST_F(StationaryGunMatch, HoldingTheMountedGunAlreadyHeTakesThisOneWithoutASwap) {
    me->SetGun(me->weapons[kStationaryGunWeaponId], false);
    Settle();
    ASSERT_EQ(Held(), kStationaryGunWeaponId);
    // The pointer is kept because the id could not tell a swap: a fresh copy of the mounted gun
    // would have the same one.
    const Gun* before = me->instantiatedGun.get();
    Put(me, Behind(1.2f));
    Settle();
    EXPECT_EQ(gun->toolsUser.get(), me);
    EXPECT_EQ(me->instantiatedGun.get(), before) << "the same weapon object: no swap";
    EXPECT_FALSE(engine::Log::Contains("set gun"));
    EXPECT_FALSE(ModelShown());
}

// The bot stands at 0.9, well inside the 1.6 at which the player is given the gun, so distance
// cannot be why he is refused.
TEST_F(StationaryGunMatch, OfflineABotStandingAtItNeverTakesIt) {
    SoldierAnimator* bot = nullptr;
    for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>())
        if (s != me) bot = s;
    ASSERT_NE(bot, nullptr);
    Put(bot, Behind(0.9f));
    Settle();
    EXPECT_EQ(gun->toolsUser.get(), nullptr);
    EXPECT_TRUE(ModelShown());
}

TEST(StationaryGunPlaces, EveryMapBuildsItsGunsAtTheirPlacesInTheOpenAndAwayFromTheSpawnPoints) {
    auto maps = LoadMatchMaps();
    ASSERT_TRUE(maps) << maps.error;
    std::size_t total = 0;
    for (const MapData& data : *maps.value) {
        SCOPED_TRACE(data.name);
        engine::World world;
        engine::GameObject* root = BuildMapObject(world, data);
        Map* map = root->GetComponent<Map>();
        // Must hold before the loop below, which uses one index for both lists.
        ASSERT_EQ(map->stationaryGuns.size(), data.stationaryGuns.size());
        total += data.stationaryGuns.size();
        // No frame is stepped in this test, so the new transforms are handed to physics before the
        // overlap queries.
        engine::Physics::SyncTransforms();
        for (std::size_t i = 0; i < data.stationaryGuns.size(); ++i) {
            const StationaryGun* gun = map->stationaryGuns[i].get();
            ASSERT_NE(gun, nullptr);
            const Vector3 at = gun->transform().position();
            EXPECT_LT(Vector3::Distance(at, data.origin + data.stationaryGuns[i].position), 1e-3f);
            // Brings the yaw into the range the Euler reading uses: -90 becomes 270, and 90
            // becomes 450 and then 90 again.
            EXPECT_NEAR(gun->transform().eulerAngles().y, std::fmod(data.stationaryGuns[i].yaw + 360, 360.0f), 0.01f);
            EXPECT_TRUE(gun->transform().GetChild(0)->gameObject().activeSelf());
            // Where its user stands, behind it, there is room for a soldier.
            const Vector3 user = at - gun->transform().forward() * 0.9f;
            // The two spheres span heights 0.2 to 0.8 and 0.9 to 1.5; only colliders on a MapBlock
            // count as obstructions.
            for (float h : {0.5f, 1.2f})
                for (engine::Collider* c : engine::Physics::OverlapSphere(user + Vector3{0, h, 0}, 0.3f))
                    if (c->gameObject().GetComponent<MapBlock>()) ADD_FAILURE() << "inside " << c->gameObject().name;
            // A soldier spawning is never handed the mounted gun before he has moved.
            for (const MapPlace& spawn : data.spawnpoints)
                EXPECT_GT(Vector3::Distance(data.origin + spawn.position, at), kStationaryGunReleaseReach + 1);
        }
    }
    // Without this the test would pass even if no map listed a gun.
    EXPECT_GE(total, 1u);
}

TEST(StationaryGunOnline, ARemoteSoldierTakesItOnlyItsModelIsHiddenHisWeaponComesWithHisRecord) {
    SoldierTestWorld w;
    w.master->isSinglePlayer = false;
    StationaryGun* gun = BuildStationaryGun(w.world, nullptr, {0, 0, 10}, 0);
    // He starts 20 units from the gun, so the weapon noted below is his own.
    SoldierAnimator* remote = w.Bot(3, {0, 0, 30});
    remote->stopMovements = true;
    w.Step(60);
    const int held = remote->instantiatedGun ? remote->instantiatedGun->gunId : -1;
    ASSERT_NE(held, kStationaryGunWeaponId);
    // This is 0.8 behind the gun, which faces +Z from z = 10.
    if (remote->rb) remote->rb->SetPosition({0, 0.05f, 9.2f});
    remote->transform().SetPosition({0, 0.05f, 9.2f});
    w.Step(60);
    EXPECT_EQ(gun->toolsUser.get(), remote);
    EXPECT_FALSE(gun->transform().GetChild(0)->gameObject().activeSelf());
    EXPECT_EQ(remote->instantiatedGun ? remote->instantiatedGun->gunId : -1, held) << "no swap on this device";
    EXPECT_FALSE(engine::Log::Contains("set gun"));

    engine::Destroy(&remote->gameObject());
    w.Step(2);
    EXPECT_EQ(gun->toolsUser.get(), nullptr) << "a soldier who left the match no longer holds it";
    EXPECT_TRUE(gun->transform().GetChild(0)->gameObject().activeSelf());
}

}  // namespace
}  // namespace kestrune::test
