/*
 * Checks the adverts the server answers with, first from the built-in configuration and then from
 * a JSON one. A unit id selects the kind and duration, and a running pick number selects the
 * advert; the answer is JSON text that the tests parse again. Configurations with wrong values
 * must be refused with an error that names the cause.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "server/ServerConfig.h"
#include "server/protocol/HouseAdverts.h"

namespace kestrune::server {
namespace {

TEST(HouseAdverts, EachUnitGetsTheAdvertsInTurnAndAnUnknownUnitNone) {
    const AdvertConfig config = DefaultAdverts();
    std::set<std::string> pictures;
    // Picks from 0 to one below the number of adverts go once round the list, so the pictures
    // gathered here show that no advert is left out of the turn.
    for (std::uint64_t pick = 0; pick < config.adverts.size(); ++pick) {
        auto answer = AdvertAnswer(config, "kestrune-rewarded", pick);
        // Stops the test before an empty answer is dereferenced.
        ASSERT_TRUE(answer);
        const auto json = nlohmann::json::parse(*answer);
        EXPECT_EQ(json.at("kind"), "rewarded");
        EXPECT_EQ(json.at("duration"), 6.0);
        EXPECT_FALSE(json.at("title").get<std::string>().empty());
        EXPECT_FALSE(json.at("titleChinese").get<std::string>().empty());
        EXPECT_EQ(json.at("reward").at("type"), "coins");
        pictures.insert(json.at("picture").get<std::string>());
    }
    // Every map and both modes.
    EXPECT_EQ(pictures, (std::set<std::string>{"map0", "map1", "map2", "map3", "map4", "mode0", "mode1"}));
    // The same adverts serve both kinds of unit; what differs is that an interstitial answer has
    // no reward member at all, not an empty one.
    const auto interstitial = nlohmann::json::parse(*AdvertAnswer(config, "kestrune-interstitial", 3));
    EXPECT_EQ(interstitial.at("kind"), "interstitial");
    EXPECT_FALSE(interstitial.contains("reward"));
    // Unit ids must match exactly: a prefix, another letter case or a trailing slash finds
    // nothing.
    for (const char* unit : {"", "kestrune", "KESTRUNE-REWARDED", "kestrune-rewarded/"})
        EXPECT_FALSE(AdvertAnswer(config, unit, 0)) << unit;
}

TEST(HouseAdverts, TheConfigurationNamesUnitsAndAdvertsAndRefusesWrongOnes) {
    auto parsed = ParseConfig(R"({"adverts": {"units": [{"id": "u1", "kind": "interstitial", "duration": 2}],
        "adverts": [{"title": "T", "text": "X", "picture": "map3"}]}})",
                              DefaultConfig());
    ASSERT_TRUE(parsed) << parsed.error();
    const AdvertConfig& adverts = parsed->adverts;
    // The listed units replace the built-in ones instead of being added to them, which is also why
    // kestrune-rewarded has no answer below.
    ASSERT_EQ(adverts.units.size(), 1u);
    EXPECT_EQ(adverts.units[0].duration, 2);
    EXPECT_FALSE(AdvertAnswer(adverts, "kestrune-rewarded", 0));
    // Pick 5 with a single advert wraps round to that advert, so a caller can keep counting up
    // without knowing the length of the list.
    const auto answer = nlohmann::json::parse(*AdvertAnswer(adverts, "u1", 5));
    EXPECT_EQ(answer.at("title"), "T");
    EXPECT_EQ(answer.at("picture"), "map3");

    // Each wrong configuration is paired with a word its error message must contain. A reworded
    // message has to keep that word, or this test fails.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"adverts": {"units": [{"id": "u", "kind": "banner"}]}})", "kind"},
        {R"({"adverts": {"units": [{"id": "u", "kind": "rewarded", "duration": 0}]}})", "duration"},
        {R"({"adverts": {"units": [{"id": "", "kind": "rewarded"}]}})", "id"},
        {R"({"adverts": {"adverts": [{"title": "T"}]}})", "text"},
        {R"({"adverts": 3})", "object"},
    };
    for (const auto& [text, why] : bad) {
        auto refused = ParseConfig(text, DefaultConfig());
        ASSERT_FALSE(refused) << text;
        EXPECT_NE(refused.error().find(why), std::string::npos) << refused.error();
    }
}

}  // namespace
}  // namespace kestrune::server
