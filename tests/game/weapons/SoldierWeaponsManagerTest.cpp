/*
 * Checks that MakeWeaponTemplates puts each template at the index equal to its spec's id, and that
 * a Gun made from one carries the spec's values. Spec builds the input for both tests, and
 * World::Instantiate turns a template into an object whose Gun is read. The second test lowers
 * that Gun's counts and expects ResetMagazines to restore them.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "src/weapons/Gun.h"
#include "src/weapons/SoldierWeaponsManager.h"

namespace kestrune {
namespace {

WeaponSpec Spec(int id, const char* name, bool isAuto, bool isMelee, bool isGrenade, bool scoped, int magSize,
                int totalBullets) {
    WeaponSpec s;
    s.id = id;
    s.name = name;
    s.isAuto = isAuto;
    s.isMelee = isMelee;
    s.isGrenade = isGrenade;
    s.scoped = scoped;
    s.magSize = magSize;
    s.totalBullets = totalBullets;
    // Melee is tested first, so a spec with both flags set would get "knife".
    s.model.kind = isMelee ? "knife" : isGrenade ? "grenade" : "rifle";
    return s;
}

TEST(SoldierWeapons, TemplateIndexIsTheWeaponIdAndGapsStayEmpty) {
    // The ids run 5, 0, 2, so templates stored by list position would fail below.
    const std::vector<WeaponSpec> specs = {
        Spec(5, "Grenade", false, false, true, false, 1, 0),
        Spec(0, "Rifle", true, false, false, false, 30, 90),
        Spec(2, "Knife", false, true, false, false, 0, 0),
    };
    const auto templates = MakeWeaponTemplates(specs);
    // The highest id sets the size: 5 gives indices 0 to 5, six slots.
    ASSERT_EQ(templates.size(), 6u);
    for (int id : {1, 3, 4}) EXPECT_FALSE(templates[static_cast<std::size_t>(id)]) << id;
    engine::World world;
    for (const WeaponSpec& s : specs) {
        SCOPED_TRACE(s.name);
        engine::GameObject* o = world.Instantiate(templates[static_cast<std::size_t>(s.id)]);
        ASSERT_NE(o, nullptr);
        Gun* gun = o->GetComponent<Gun>();
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->gunId, s.id);
        EXPECT_EQ(gun->isMelee, s.isMelee);
        EXPECT_EQ(gun->isGrenade, s.isGrenade);
        EXPECT_EQ(gun->magBullets, s.magSize);  // a fresh weapon comes loaded
    }
}

TEST(SoldierWeapons, ResetMagazinesRefillsToTheCountsAtCreation) {
    engine::World world;
    const auto templates =
        MakeWeaponTemplates(std::vector<WeaponSpec>{Spec(0, "Rifle", true, false, false, false, 30, 90)});
    Gun* gun = world.Instantiate(templates[0])->GetComponent<Gun>();
    gun->magBullets = 3;
    gun->totalBullets = 10;
    gun->ResetMagazines();
    EXPECT_EQ(gun->magBullets, 30);
    EXPECT_EQ(gun->totalBullets, 90);
}

}  // namespace
}  // namespace kestrune
