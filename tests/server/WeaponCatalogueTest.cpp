#include "server/protocol/WeaponCatalogue.h"

#include <gtest/gtest.h>

namespace kestrune::server {
namespace {

TEST(WeaponCatalogue, TheGamesCatalogueGivesEachWeaponItsCeilingPerShot) {
    auto ceilings = LoadDamagePerShot(KESTRUNE_ASSETS "/weapons.json");
    ASSERT_TRUE(ceilings) << ceilings.error();
    const auto& c = *ceilings;
    ASSERT_EQ(c.size(), 17u);
    EXPECT_NEAR(c[0], 22 * 1.97 * 1.12, 0.01);      // M4, one pellet
    EXPECT_NEAR(c[2], 60 * 1.97 * 1.12, 0.02);      // the knife
    EXPECT_NEAR(c[9], 8 * 14 * 1.97 * 1.12, 0.05);  // the shotgun's eight pellets
    EXPECT_EQ(c[5], 0);                             // the grenade's harm is its explosion's, applied by the victim
}

TEST(WeaponCatalogue, AnUnreadableCatalogueIsAnError) {
    for (const char* text : {"", "[]", R"({"weapons": [{"damage": 3}]})", R"({"weapons": [{"id": 40}]})",
                             R"({"weapons": [{"id": 1, "damage": "x"}]})", R"({"weapons": [{"id": 1, "damage": -1}]})",
                             R"({"weapons": [{"id": 1, "extraBurstBullets": 1e80}]})"})
        EXPECT_FALSE(ReadDamagePerShot(text)) << text;
    EXPECT_FALSE(LoadDamagePerShot("/nonexistent/weapons.json"));
}

}  // namespace
}  // namespace kestrune::server
