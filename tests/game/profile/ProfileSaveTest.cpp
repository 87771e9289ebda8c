/*
 * Covers the player profile from bytes to files. SaveData and BinaryData are decoded from
 * fixtures, compared with JSON descriptions and encoded again byte for byte, and hand-built record
 * graphs show which variations are read and which are refused. The last group runs
 * BinaryPlayerSave in temporary folders and pins its order of choice: an existing current file
 * wins even if unreadable, then a legacy file is migrated, then a fresh profile is used. Loading
 * does not write the profile, and saving keeps an unreadable one aside.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/serial/NrbfReader.h"
#include "engine/serial/NrbfWriter.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/LegacyBinarySave.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

using testing::NrbfFixture;
using testing::ReadBytes;
using testing::WriteBytes;

// Reads the JSON twin of a .sav fixture; the two share a base name and must be changed together.
nlohmann::json Expected(const std::string& name) {
    return nlohmann::json::parse(ReadBytes(NrbfFixture(name + ".json")));
}

// Weapons are compared pair by pair in stored order, so a profile with the right weapons in
// another order fails. Sizes are asserted first because the loop indexes the JSON by position.
void ExpectProfile(const SaveData& data, const nlohmann::json& expected) {
    ASSERT_EQ(data.weaponsUnlocked.size(), expected["weaponsUnlocked"].size());
    std::size_t i = 0;
    for (const auto& [id, weapon] : data.weaponsUnlocked) {
        const auto& pair = expected["weaponsUnlocked"][i++];
        EXPECT_EQ(id, pair[0].get<int>());
        EXPECT_EQ(weapon.gunId, pair[1]["gunId"].get<int>());
        EXPECT_EQ(weapon.attachments, pair[1]["attachments"].get<std::vector<std::int32_t>>());
        EXPECT_EQ(weapon.gunSkins, pair[1]["gunSkins"].get<std::vector<std::int32_t>>());
    }
    EXPECT_EQ(data.perksUnlocked, expected["perksUnlocked"].get<std::vector<std::int32_t>>());
    EXPECT_EQ(data.lastVideoWatchTime, expected["lastVideoWatchTime"].get<std::int64_t>());
    EXPECT_EQ(data.lastDailySignin, expected["lastDailySignin"].get<std::int64_t>());
    EXPECT_EQ(data.consecutiveSigninDays, expected["consecutiveSigninDays"].get<std::int64_t>());
    EXPECT_EQ(data.availableVideos, expected["availableVideos"].get<int>());
    EXPECT_EQ(data.money, expected["money"].get<int>());
    EXPECT_EQ(data.xp, expected["xp"].get<int>());
    EXPECT_EQ(data.upgradeXp, expected["upgradeXp"].get<int>());
    EXPECT_EQ(data.xpLevel, expected["xpLevel"].get<int>());
}

TEST(SaveData, FixturesReadToTheirValues) {
    for (const char* name : {"save-fresh", "save-two-weapons"}) {
        SCOPED_TRACE(name);
        auto data = SaveData::Decode(ReadBytes(NrbfFixture(std::string(name) + ".sav")));
        ASSERT_TRUE(data.ok()) << data.error().ToString();
        ExpectProfile(*data, Expected(name));
    }
    // The fresh fixture and a default-constructed SaveData are the same profile, so changing a
    // default value in the class breaks this line.
    EXPECT_EQ(*SaveData::Decode(ReadBytes(NrbfFixture("save-fresh.sav"))), SaveData());
}

TEST(SaveData, WritesWhatTheRuntimeWrites) {
    const std::string fresh = ReadBytes(NrbfFixture("save-fresh.sav"));
    // A default profile must encode to exactly the fixture's bytes, not just to something Decode
    // understands.
    EXPECT_EQ(SaveData().Encode(), fresh);

    // The two-weapon file's perk list was built with more capacity than its items need, and a
    // list keeps only its items. The rewrite is that same file with the list as it is after
    // adding its three items one by one: capacity 4, version 3.
    const std::string twoWeapons = ReadBytes(NrbfFixture("save-two-weapons.sav"));
    auto doc = engine::ReadNrbf(twoWeapons);
    ASSERT_TRUE(doc.ok());
    const engine::NrbfNode& root = doc->nodes[doc->root];
    // This is a reference into doc->nodes, so the edits below change the document in place. No
    // node is added meanwhile, which would risk moving the storage under it.
    engine::NrbfNode& list = doc->nodes[doc->Member(root, "perksUnlocked")->node];
    // values[0] is the list's item array. It becomes the three perks 0, 1 and 2 and one unused
    // slot holding zero, the size a list gets from its first added item.
    doc->nodes[list.values[0].node].values = {engine::NrbfValue::Int32(0), engine::NrbfValue::Int32(1),
                                              engine::NrbfValue::Int32(2), engine::NrbfValue::Int32(0)};
    // values[2] is the version counter, which goes up once for each added item. The size between
    // them is already 3 and stays.
    list.values[2] = engine::NrbfValue::Int32(3);
    EXPECT_EQ(SaveData::Decode(twoWeapons)->Encode(), engine::WriteNrbf(*doc));
}

TEST(SaveData, GeneratedProfilesRoundTrip) {
    SaveData full;
    // These are the catalogue's ids. The attachment count is id % 6, so the profile mixes empty
    // and filled lists: id 6 gets none, id 11 gets 1 to 5, and id 15 gets 1 to 3 and is the one
    // weapon with a skin.
    for (std::int32_t id : {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        std::vector<std::int32_t> attachments;
        for (std::int32_t a = 1; a <= id % 6; ++a) attachments.push_back(a);
        full.weaponsUnlocked.Set(
            id, ShopWeapon(id, attachments, id == 15 ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{}));
    }
    // Capacity doubles from 4 to 8 to 16, so the ninth perk leaves seven unused slots in the
    // array. The leading 8 shows that perks are not sorted.
    full.perksUnlocked = {8, 0, 1, 2, 3, 4, 5, 6, 7};  // more than a power of two: capacity 16
    // The extremes of both integer widths would expose a field written too narrow or read without
    // its sign.
    full.lastVideoWatchTime = INT64_MAX;
    full.lastDailySignin = INT64_MIN;
    full.consecutiveSigninDays = 10;
    full.money = INT32_MIN;
    full.xp = INT32_MAX;

    SaveData cases[] = {SaveData(), full};
    for (const SaveData& data : cases) {
        auto back = SaveData::Decode(data.Encode());
        ASSERT_TRUE(back.ok()) << back.error().ToString();
        EXPECT_EQ(*back, data);
        // Encoding the decoded copy must give the same bytes, so saving a profile repeatedly does
        // not make the file drift.
        EXPECT_EQ(back->Encode(), data.Encode());
    }
}

TEST(SaveData, ProfilesOfTheWrongShapeAreRefused) {
    const std::string good = ReadBytes(NrbfFixture("save-two-weapons.sav"));
    // Replaces the first match in a copy of the valid file. Both strings have the same length in
    // each use, so the rest of the file keeps its layout and the refusal is due to the changed
    // name.
    auto patched = [&](std::string_view from, std::string_view to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // A list whose _items member refers back to the root: a reference cycle.
    auto doc = engine::ReadNrbf(good);
    ASSERT_TRUE(doc.ok());
    // Decoding must refuse the list because its items are not an integer array, and must return at
    // all instead of following the references round.
    doc->nodes[doc->Member(doc->nodes[doc->root], "perksUnlocked")->node].values[0].node = doc->root;
    const std::string cases[] = {
        ReadBytes(NrbfFixture("prefs-typical.sav")),
        patched("ShopWeapon\x03", "ShopWeapoX\x03"),  // the weapon class of another name
        patched("\x05_size", "\x05_sizX"),            // a list without its size
        engine::WriteNrbf(*doc),
    };
    for (const std::string& bytes : cases) EXPECT_FALSE(SaveData::Decode(bytes).ok());
}

// Shortens the description of one class member. The primitive matters for numbers and arrays of
// numbers, and the class name for members of a named class type; the defaults leave out what does
// not apply.
engine::NrbfMemberType Member(engine::NrbfBinaryType type,
                              engine::NrbfPrimitive primitive = engine::NrbfPrimitive::None,
                              std::string className = {}) {
    engine::NrbfMemberType m;
    m.binaryType = type;
    m.primitive = primitive;
    m.className = std::move(className);
    return m;
}

// Another serialiser: another library name and version, members of the system collections in
// another order, another bucket count, a list with spare capacity and a root class written
// without member types (its numbers then come as typed primitive records).
TEST(SaveData, FilesOfOtherSerialisersReadByShape) {
    using engine::NrbfBinaryType;
    using engine::NrbfPrimitive;
    using engine::NrbfValue;
    const std::string library = "Game, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null";
    const std::string int32 =
        "[System.Int32, mscorlib, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]";
    const std::string listName = "System.Collections.Generic.List`1[" + int32 + "]";
    engine::NrbfBuilder b;
    // Builds a list whose array is larger than its contents. Unused slots hold 99, so a reader
    // that goes by the array length instead of _size brings a 99 into the result and fails the
    // final comparison. The capacity must not be below the number of items, or resize would cut
    // real ones off.
    auto list = [&](std::vector<std::int32_t> items, std::size_t capacity) {
        std::vector<NrbfValue> elements;
        for (std::int32_t v : items) elements.push_back(NrbfValue::Int32(v));
        elements.resize(capacity, NrbfValue::Int32(99));
        NrbfValue array = b.PrimitiveArray(NrbfPrimitive::Int32, std::move(elements));
        // The members are named in the order version, size, items, the reverse of the fixture's
        // layout used above, so the values must be found by name.
        return b.Class(listName, "", {"_version", "_size", "_items"},
                       {Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32),
                        Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32),
                        Member(NrbfBinaryType::PrimitiveArray, NrbfPrimitive::Int32)},
                       {NrbfValue::Int32(12), NrbfValue::Int32(static_cast<std::int32_t>(items.size())), array});
    };
    // Two attachments in 16 slots: the array holds 4, 1 and fourteen times 99, and only 4 and 1
    // may arrive. The order 4 before 1 must survive as well.
    NrbfValue weapon =
        b.Class("ShopWeapon", library, {"gunSkins", "attachments", "gunId"},
                {Member(NrbfBinaryType::SystemClass, {}, listName), Member(NrbfBinaryType::SystemClass, {}, listName),
                 Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32)},
                {list({}, 0), list({4, 1}, 16), NrbfValue::Int32(6)});
    const std::string pairName =
        "System.Collections.Generic.KeyValuePair`2[" + int32 + ",[ShopWeapon, " + library + "]]";
    // The value comes before the key and is declared as a plain object, so the reader has to
    // recognise the weapon from the record it refers to, not from the declared type.
    engine::NrbfClassInfo pairInfo{
        pairName,
        "",
        {"value", "key"},
        {Member(NrbfBinaryType::Object), Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32)},
        true};
    NrbfValue pair = NrbfValue::Object(b.document.AddClass(pairInfo, {weapon, NrbfValue::Int32(6)}, true));
    NrbfValue pairs = NrbfValue::Object(b.document.AddArray(Member(NrbfBinaryType::SystemClass, {}, pairName), {pair}));
    // The pairs come first and the comparer is null. The bucket count of 17 for a single entry
    // must not influence how many weapons are read.
    NrbfValue weapons =
        b.Class("System.Collections.Generic.Dictionary`2[" + int32 + ",[ShopWeapon, " + library + "]]", "",
                {"KeyValuePairs", "HashSize", "Version", "Comparer"},
                {Member(NrbfBinaryType::SystemClass, {}, pairName + "[]"),
                 Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32),
                 Member(NrbfBinaryType::Primitive, NrbfPrimitive::Int32), Member(NrbfBinaryType::Object)},
                {pairs, NrbfValue::Int32(17), NrbfValue::Int32(1), NrbfValue::Null()});
    // The empty type list goes with the false flag at the end. Without declared types, the width
    // of each number is known from the value's own record.
    engine::NrbfClassInfo rootInfo{"SaveData",
                                   library,
                                   {"xpLevel", "upgradeXp", "xp", "money", "availableVideos", "consecutiveSigninDays",
                                    "lastDailySignin", "lastVideoWatchTime", "perksUnlocked", "weaponsUnlocked"},
                                   {},
                                   false};
    // The values follow the order of the names above. All eight numbers differ, so two members
    // swapped by the reader would show in the comparison.
    b.document.root =
        b.document.AddClass(rootInfo, {NrbfValue::Int32(7), NrbfValue::Int32(300), NrbfValue::Int32(5),
                                       NrbfValue::Int32(999), NrbfValue::Int32(1), NrbfValue::Int64(2),
                                       NrbfValue::Int64(1700000000), NrbfValue::Int64(-1), list({3, 0}, 5), weapons});

    auto data = SaveData::Decode(engine::WriteNrbf(b.document));
    ASSERT_TRUE(data.ok()) << data.error().ToString();
    SaveData expected;
    // The expected profile is built through the normal class, with no trace of the foreign order,
    // spare slots or library name.
    expected.weaponsUnlocked.Set(6, ShopWeapon(6, {4, 1}, {}));
    expected.perksUnlocked = {3, 0};
    expected.lastVideoWatchTime = -1;
    expected.lastDailySignin = 1700000000;
    expected.consecutiveSigninDays = 2;
    expected.availableVideos = 1;
    expected.money = 999;
    expected.xp = 5;
    expected.upgradeXp = 300;
    expected.xpLevel = 7;
    EXPECT_EQ(*data, expected);
}

TEST(BinaryData, LegacyFixtureReadsToItsValues) {
    auto data = BinaryData::Decode(ReadBytes(NrbfFixture("legacy-basic.sav")));
    ASSERT_TRUE(data.ok()) << data.error().ToString();
    const auto expected = Expected("legacy-basic");
    EXPECT_EQ(data->xp, expected["xp"]);
    EXPECT_EQ(data->money, expected["money"]);
    EXPECT_EQ(data->moneySpent, expected["moneySpent"]);
    EXPECT_EQ(data->deaths, expected["deaths"]);
    EXPECT_EQ(data->timePlayed, expected["timePlayed"].get<float>());
    // The purchases are packed as vectors of bool, so they are compared as a whole with the JSON
    // list.
    EXPECT_EQ(data->purchasedPrimaryWeapons, expected["purchasedPrimaryWeapons"].get<std::vector<bool>>());
    // An empty array must come back as empty and not as a decoding failure.
    EXPECT_TRUE(data->purchasedSecondaryWeapons.empty());
    EXPECT_EQ(data->gunLevels, expected["gunLevels"].get<std::vector<std::vector<std::int32_t>>>());
    // The legacy format is written back identically too, nested gun levels included.
    EXPECT_EQ(data->Encode(), ReadBytes(NrbfFixture("legacy-basic.sav")));
}

// A migrated player gets back what was spent: 40 + 500 = 540. Two billion held and two billion
// spent would be 4,000,000,000, above the 32-bit limit of 2,147,483,647, so the sum stops at that
// limit instead of turning negative.
TEST(LegacyBinarySave, MigrationRefundsSpentCoinsWithoutWrapping) {
    BinaryData legacy;
    legacy.money = 40;
    legacy.moneySpent = 500;
    legacy.xp = 12;
    legacy.xpLevel = 6;
    SaveData migrated = LegacyBinarySave::Migrate(legacy);
    EXPECT_EQ(migrated.money, 540);
    EXPECT_EQ(migrated.xpLevel, 6);
    legacy.money = legacy.moneySpent = 2'000'000'000;
    EXPECT_EQ(LegacyBinarySave::Migrate(legacy).money, INT32_MAX);
}

// The current and the legacy profile lie side by side in the persistent folder, while the settings
// lie in the data folder. A test chooses the loading path by which of the first two it creates.
class BinaryPlayerSaveTest : public testing::ProfileFolders {
protected:
    std::filesystem::path ProfileFile() const { return persistent / "localdata.sav"; }
    std::filesystem::path LegacyFile() const { return persistent / "playerdata.sav"; }
    std::filesystem::path SettingsFile() const { return data / "myPlayerPrefs.sav"; }
};

TEST_F(BinaryPlayerSaveTest, FirstStartWithAChineseSystemLanguagePicksChinese) {
    for (auto language : {engine::SystemLanguage::ChineseTraditional, engine::SystemLanguage::ChineseSimplified}) {
        // The settings written in the previous round would hide whether this language sets them,
        // so each round begins without the file.
        std::filesystem::remove(SettingsFile());
        engine::Platform::SetSystemLanguage(language);
        SaveData loaded = BinaryPlayerSave::LoadData();
        EXPECT_EQ(loaded, SaveData());
        EXPECT_EQ(loaded.money, 250);
        EXPECT_EQ(loaded.availableVideos, 3);
        // Loading a profile has a side effect on the settings here: it stores the language and
        // region 1, although the returned profile is a plain fresh one.
        EXPECT_EQ(MyPlayerPrefs::GetString("language"), "Chinese");
        EXPECT_EQ(MyPlayerPrefs::GetInt("region"), 1);
        EXPECT_FALSE(std::filesystem::exists(ProfileFile())) << "loading never writes the profile";
    }
    std::filesystem::remove(SettingsFile());
    engine::Platform::SetSystemLanguage(engine::SystemLanguage::English);
    BinaryPlayerSave::LoadData();
    // With English nothing is stored, so the settings file is not even created.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(BinaryPlayerSaveTest, LegacyProfileIsMigratedWhileNoCurrentFileExists) {
    std::filesystem::copy_file(NrbfFixture("legacy-basic.sav"), LegacyFile());
    SaveData loaded = BinaryPlayerSave::LoadData();
    // The fixture holds the same numbers as the migration test above, 40 coins plus 500 spent.
    EXPECT_EQ(loaded.money, 540);
    EXPECT_EQ(loaded.xp, 12);
    EXPECT_EQ(loaded.xpLevel, 6);
    // Purchases are not carried over as weapons; the refunded coins stand in for them, and the
    // grants at scene start fill the list again.
    EXPECT_TRUE(loaded.weaponsUnlocked.empty());
    EXPECT_TRUE(loaded.perksUnlocked.empty());
    EXPECT_EQ(loaded.availableVideos, 3);

    // A value the migration could not produce: reading the legacy file again would give 540
    // instead of 1.
    loaded.money = 1;
    ASSERT_TRUE(BinaryPlayerSave::SaveData(loaded));
    EXPECT_EQ(BinaryPlayerSave::LoadData().money, 1) << "the legacy file is not read again";
    EXPECT_TRUE(std::filesystem::exists(LegacyFile()));
}

TEST_F(BinaryPlayerSaveTest, UnreadableLegacyFileGivesAFreshProfile) {
    // The first 300 bytes are a file cut off in the middle, and nothing of what they still contain
    // may reach the profile.
    WriteBytes(LegacyFile(), ReadBytes(NrbfFixture("legacy-basic.sav")).substr(0, 300));
    EXPECT_EQ(BinaryPlayerSave::LoadData(), SaveData());
}

// Whether the current file exists decides the path, not whether it can be read. With the legacy
// file and a Chinese system both in place, a garbage profile still gives default values and not
// the migrated 540 coins, and the settings stay unwritten.
TEST_F(BinaryPlayerSaveTest, ExistingFileSkipsLanguageAndMigration) {
    std::filesystem::copy_file(NrbfFixture("legacy-basic.sav"), LegacyFile());
    engine::Platform::SetSystemLanguage(engine::SystemLanguage::ChineseSimplified);
    for (const std::string& current : {ReadBytes(NrbfFixture("save-two-weapons.sav")), std::string("garbage")}) {
        WriteBytes(ProfileFile(), current);
        SaveData loaded = BinaryPlayerSave::LoadData();
        if (current == "garbage")
            EXPECT_EQ(loaded, SaveData()) << "no migration over an unreadable profile";
        else
            EXPECT_EQ(loaded.weaponsUnlocked.size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    }
}

TEST_F(BinaryPlayerSaveTest, UnreadableProfileIsKeptAsideBeforeItIsOverwritten) {
    // The beginning of a real profile, as an interrupted write could leave it. It starts like a
    // valid file, so the damage shows only further in.
    const std::string damaged = ReadBytes(NrbfFixture("save-two-weapons.sav")).substr(0, 2000);
    WriteBytes(ProfileFile(), damaged);
    SaveData fresh = BinaryPlayerSave::LoadData();
    EXPECT_EQ(fresh, SaveData());
    // The copy is made by the save and not by the load, which is why the old bytes are looked for
    // after this call.
    ASSERT_TRUE(BinaryPlayerSave::SaveData(fresh));
    EXPECT_EQ(ReadBytes(ProfileFile().string() + ".corrupt"), damaged);
    EXPECT_EQ(LinesContaining(".corrupt"), 1);
    // The fresh profile now reads back normally, so the copy beside it does not get in the way of
    // later loads.
    EXPECT_EQ(BinaryPlayerSave::LoadData(), fresh);
}

TEST_F(BinaryPlayerSaveTest, TwoWeaponsSaveAndLoadInOrder) {
    SaveData data;
    // Id 4 goes in before 0, so finding 4 first after loading proves that insertion order is
    // stored rather than sorted ids.
    data.weaponsUnlocked.Set(4, ShopWeapon(4));
    data.weaponsUnlocked.Set(0, ShopWeapon(0, {1, 4}, {}));
    ASSERT_TRUE(BinaryPlayerSave::SaveData(data));
    SaveData loaded = BinaryPlayerSave::LoadData();
    EXPECT_EQ(loaded, data);
    EXPECT_EQ(loaded.weaponsUnlocked.begin()->first, 4);
    // No temporary file remains after a successful save, and with no earlier profile there is
    // nothing to keep aside.
    EXPECT_FALSE(std::filesystem::exists(ProfileFile().string() + ".tmp"));
    EXPECT_EQ(LinesContaining(".corrupt"), 0);
}

}  // namespace
}  // namespace kestrune
