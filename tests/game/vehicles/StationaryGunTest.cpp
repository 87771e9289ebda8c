#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "src/match/Map.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/StationaryGun.h"
#include "src/weapons/Gun.h"
#include "tests/game/scenes/MatchSceneFixture.h"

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
            if (s != me) Put(s, Behind(40));
        }
        Put(me, Behind(8));
        Settle();
        ASSERT_NE(me->instantiatedGun.get(), nullptr);
        ASSERT_NE(me->instantiatedGun->gunId, kStationaryGunWeaponId);
        engine::Log::Clear();
    }

    // A point `d` units behind the gun, where its user stands, on the ground.
    Vector3 Behind(float d) const {
        const Vector3 at = gun->transform().position() - gun->transform().forward() * d;
        return {at.x, at.y + 0.05f, at.z};
    }
    void Put(SoldierAnimator* s, Vector3 at) {
        if (s->rb) {
            s->rb->SetPosition(at);
            s->rb->SetVelocity({});
        }
        s->transform().SetPosition(at);
    }
    // Long enough for a weapon swap to finish.
    void Settle() { Step(90); }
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
    int setGunLines = 0;
    for (const std::string& line : engine::Log::Lines()) setGunLines += line == "set gun";
    EXPECT_EQ(setGunLines, 2) << "once per take";
}

TEST_F(StationaryGunMatch, HoldingTheMountedGunAlreadyHeTakesThisOneWithoutASwap) {
    me->SetGun(me->weapons[kStationaryGunWeaponId], false);
    Settle();
    ASSERT_EQ(Held(), kStationaryGunWeaponId);
    const Gun* before = me->instantiatedGun.get();
    Put(me, Behind(1.2f));
    Settle();
    EXPECT_EQ(gun->toolsUser.get(), me);
    EXPECT_EQ(me->instantiatedGun.get(), before) << "the same weapon object: no swap";
    EXPECT_FALSE(engine::Log::Contains("set gun"));
    EXPECT_FALSE(ModelShown());
}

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

}  // namespace
}  // namespace kestrune::test
