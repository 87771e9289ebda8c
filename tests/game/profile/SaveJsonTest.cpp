/*
 * Checks the conversion between binary save files and JSON in both directions. Each fixture is
 * dumped and compared with its stored JSON, then written back and compared with the original
 * bytes, so an error in either direction shows up. Two further tests cover float values that plain
 * JSON numbers handle badly, and input that has to be refused with a message. ToolShape and
 * ExpectSameValues bridge the two JSON layouts, so that only values, types and member order count.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "src/tools/SaveJson.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

using Json = nlohmann::ordered_json;
using testing::NrbfFixture;
using testing::ReadBytes;

// The fixtures' JSON prints a class with its "$type" and a dictionary as [key, value] pairs; the
// tool prints members only and a dictionary as an object. Same values, other shape.
Json ToolShape(const Json& j) {
    if (j.is_object()) {
        Json out = Json::object();
        for (const auto& [key, value] : j.items()) {
            if (key == "$type") continue;
            // Dictionaries are picked out by member name, because an array of pairs looks like any
            // other array. A new dictionary member must be added here, or it falls through to the
            // array branch and no longer matches the tool's object.
            const bool dictionary =
                key == "intDict" || key == "floatDict" || key == "stringDict" || key == "weaponsUnlocked";
            if (!dictionary) {
                out[key] = ToolShape(value);
                continue;
            }
            // JSON object keys must be strings, so a number key is turned into its text: [[3,
            // true]] becomes {"3": true}.
            Json map = Json::object();
            for (const auto& pair : value)
                map[pair[0].is_string() ? pair[0].get<std::string>() : pair[0].dump()] = ToolShape(pair[1]);
            out[key] = map;
        }
        return out;
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (const auto& e : j) out.push_back(ToolShape(e));
        return out;
    }
    return j;
}

// Floats are compared as the 32-bit values they stand for, not as text.
void ExpectSameValues(const Json& actual, const Json& expected, const std::string& path = "") {
    SCOPED_TRACE(path);
    // One float side is enough to land here, so 1 and 1.0 count as equal. Two integers go on to
    // the exact comparison below.
    if (expected.is_number() && actual.is_number() && (expected.is_number_float() || actual.is_number_float())) {
        // Narrowing makes 0.1 and 0.10000000149011612 equal, as both round to the same 32-bit
        // float.
        EXPECT_EQ(static_cast<float>(actual.get<double>()), static_cast<float>(expected.get<double>()));
        return;
    }
    ASSERT_EQ(actual.type(), expected.type()) << actual.dump() << " vs " << expected.dump();
    if (expected.is_object()) {
        // Equal sizes are required before the walk, since the iterator over the actual members has
        // no end check of its own. A failed ASSERT leaves only this call; the callers go on with
        // their next member.
        ASSERT_EQ(actual.size(), expected.size());
        // ordered_json keeps members in the order they were parsed, so stepping through both
        // objects together checks the order as well as the values.
        auto a = actual.items().begin();
        for (const auto& [key, value] : expected.items()) {
            EXPECT_EQ(a.key(), key) << "members in file order";
            ExpectSameValues(a.value(), value, path + "." + key);
            ++a;
        }
    } else if (expected.is_array()) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ExpectSameValues(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(actual, expected);
    }
}

// The name is the stem shared by the .sav and .json fixtures. Dump needs only the bytes, but Write
// has to be told which kind of file to build.
struct FixtureCase {
    const char* name;
    SaveJson::Kind kind;
};

TEST(SaveJson, DumpShowsEachFixturesValuesAndWriteRebuildsTheFile) {
    const FixtureCase cases[] = {
        {"prefs-empty", SaveJson::Kind::Settings},     {"prefs-typical", SaveJson::Kind::Settings},
        {"prefs-many", SaveJson::Kind::Settings},      {"save-fresh", SaveJson::Kind::Profile},
        {"save-two-weapons", SaveJson::Kind::Profile}, {"legacy-basic", SaveJson::Kind::Legacy},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadBytes(NrbfFixture(std::string(c.name) + ".sav"));
        std::string error;
        auto dump = SaveJson::Dump(bytes, error);
        ASSERT_TRUE(dump) << error;
        ExpectSameValues(Json::parse(*dump),
                         ToolShape(Json::parse(ReadBytes(NrbfFixture(std::string(c.name) + ".json")))));

        auto written = SaveJson::Write(c.kind, *dump, error);
        ASSERT_TRUE(written) << error;
        // Holds for every fixture, including the one whose bytes are not compared below: whatever
        // Write changes in the layout, the values must read back the same.
        EXPECT_EQ(SaveJson::Dump(*written, error), dump);
        // Entries written one by one are what the runtime's own collections hold, so the file is
        // the fixture again; only the two-weapon file's oversized perk list cannot come back.
        if (std::string_view(c.name) != "save-two-weapons") {
            EXPECT_EQ(*written, bytes);
        }
    }
}

// JSON has no literal for NaN or the infinities, so they travel as strings. The dump is searched
// as text because a numeric comparison would miss two things: -0.0 equals 0.0, and 0.1 equals its
// longer spelling once narrowed to a float.
TEST(SaveJson, SpecialFloatsAreStrings) {
    std::string error;
    auto bytes = SaveJson::Write(
        SaveJson::Kind::Settings,
        R"({"floatDict": {"n": "NaN", "i": "Infinity", "m": "-Infinity", "z": -0.0, "t": 0.1}})", error);
    ASSERT_TRUE(bytes) << error;
    auto dump = SaveJson::Dump(*bytes, error);
    ASSERT_TRUE(dump);
    EXPECT_NE(dump->find(R"("n": "NaN")"), std::string::npos);
    EXPECT_NE(dump->find(R"("i": "Infinity")"), std::string::npos);
    EXPECT_NE(dump->find(R"("m": "-Infinity")"), std::string::npos);
    EXPECT_NE(dump->find(R"("z": -0.0)"), std::string::npos);
    EXPECT_NE(dump->find(R"("t": 0.1)"), std::string::npos) << "shortest form of the float, not of its double";
}

TEST(SaveJson, BadInputIsReportedNotWritten) {
    struct Bad {
        SaveJson::Kind kind;
        const char* json;
    };
    // Each entry breaks one rule. 2147483648 is one more than a signed 32-bit integer holds, and
    // 9223372036854775808 one more than a signed 64-bit one. The [["a", 1]] case is the fixtures'
    // pair layout, which Write does not take, and "intdict" differs from the real member only in
    // case.
    const Bad cases[] = {
        {SaveJson::Kind::Settings, "{"},
        {SaveJson::Kind::Settings, R"({"intDict": {"a": 1.5}})"},
        {SaveJson::Kind::Settings, R"({"intDict": {"a": 2147483648}})"},
        {SaveJson::Kind::Settings, R"({"intDict": [["a", 1]]})"},
        {SaveJson::Kind::Settings, R"({"intdict": {}})"},
        {SaveJson::Kind::Profile, R"({"weaponsUnlocked": {"x1": {}}})"},
        {SaveJson::Kind::Profile, R"({"perksUnlocked": [1, "2"]})"},
        {SaveJson::Kind::Profile, R"({"lastDailySignin": 9223372036854775808})"},
        {SaveJson::Kind::Legacy, R"({"purchasedPrimaryWeapons": [1]})"},
        {SaveJson::Kind::Legacy, R"({"timePlayed": "soon"})"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.json);
        // Declared inside the loop so that a message left by an earlier case can't satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(SaveJson::Write(c.kind, c.json, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(SaveJson::Dump("garbage", error));
    EXPECT_FALSE(error.empty());
    const std::string typical = ReadBytes(NrbfFixture("prefs-typical.sav"));
    // A file short of just its last byte must be refused, not dumped as far as it goes.
    EXPECT_FALSE(SaveJson::Dump(typical.substr(0, typical.size() - 1), error));
}

}  // namespace
}  // namespace kestrune
