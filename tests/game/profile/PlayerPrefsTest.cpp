/*
 * Tests the settings store at two levels: PlayerPrefsData, which turns three typed dictionaries
 * into bytes and back, and MyPlayerPrefs, which keeps them in a file. The codec is checked against
 * fixture files and must reproduce them byte for byte. The file tests run in the fixture's folders
 * and look at the disk directly, since a get has to follow outside changes, a set must not lose
 * other values, and an unreadable or unwritable file must not cost the player the old contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/SaveData.h"
#include "tests/game/profile/ProfileTestSupport.h"

namespace kestrune {
namespace {

using testing::NrbfFixture;
using testing::ReadBytes;
using testing::WriteBytes;

// Compares entries by position, so order is checked as well as content. The JSON holds arrays of
// key and value pairs for this reason, as a plain object would not keep the order. The size check
// comes first and keeps pairs[i] in range.
template <class V>
void ExpectMap(const Dictionary<std::string, V>& map, const nlohmann::json& pairs) {
    ASSERT_EQ(map.size(), pairs.size());
    std::size_t i = 0;
    for (const auto& [key, value] : map) {
        SCOPED_TRACE(key);
        EXPECT_EQ(key, pairs[i][0].get<std::string>());
        if constexpr (std::is_same_v<V, float>)
            EXPECT_EQ(value, pairs[i][1].get<float>());
        else
            EXPECT_EQ(value, pairs[i][1].get<V>());
        ++i;
    }
}

TEST(PlayerPrefsData, FixturesReadToTheirValuesAndWriteBackIdentically) {
    for (const char* name : {"prefs-empty", "prefs-typical", "prefs-many"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadBytes(NrbfFixture(std::string(name) + ".sav"));
        const auto expected = nlohmann::json::parse(ReadBytes(NrbfFixture(std::string(name) + ".json")));
        auto data = PlayerPrefsData::Decode(bytes);
        ASSERT_TRUE(data.ok()) << data.error().ToString();
        ExpectMap(data->intDict, expected["intDict"]);
        ExpectMap(data->floatDict, expected["floatDict"]);
        ExpectMap(data->stringDict, expected["stringDict"]);
        // Decoding followed by encoding must give the same bytes, so a change to the layout or
        // entry order shows up here even if the values still read correctly.
        EXPECT_EQ(data->Encode(), bytes);
    }
}

TEST(PlayerPrefsData, RoundTripKeepsOrderAndText) {
    PlayerPrefsData data;
    data.SetString("messages_chinese", "服务器 \xF0\x9F\x98\x80 \xF0\xA0\x80\x8B");  // beyond the basic plane
    data.SetString("", "empty key");
    // A prefix byte carries seven bits of the length: two bytes reach 16383 and three reach
    // 2097151, so 70000 needs the third.
    data.SetString("long", std::string(70000, 'x'));  // a three-byte length prefix
    data.SetInt("b", INT32_MIN);
    data.SetInt("a", INT32_MAX);
    data.SetFloat("z", -0.0f);
    data.SetFloat("y", std::numeric_limits<float>::infinity());
    data.SetFloat("x", 1e-45f);
    auto back = PlayerPrefsData::Decode(data.Encode());
    ASSERT_TRUE(back.ok()) << back.error().ToString();
    EXPECT_EQ(*back, data);
    // "b" was set before "a", so finding it first shows that insertion order survives and that the
    // keys are not sorted.
    EXPECT_EQ(back->intDict.begin()->first, "b");
    // Negative zero compares equal to zero, so the comparison above cannot notice a lost sign.
    EXPECT_TRUE(std::signbit(back->GetFloat("z")));
}

TEST(PlayerPrefsData, FilesThatAreNotSettingsAreRefused) {
    const std::string typical = ReadBytes(NrbfFixture("prefs-typical.sav"));
    std::string renamed = typical;
    // The new name has the same 15 characters, so the length stored before it still fits and the
    // name is the one thing wrong with the file.
    renamed.replace(renamed.find("PlayerPrefsData"), 15, "PlayerPrefsDatb");
    const std::string cases[] = {
        "",
        "plain text, not a serialised object",
        ReadBytes(NrbfFixture("save-two-weapons.sav")),  // another record type
        renamed,                                         // a class of another name
        typical.substr(0, typical.size() / 2),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        EXPECT_FALSE(PlayerPrefsData::Decode(bytes).ok());
    }
}

class MyPlayerPrefsTest : public testing::ProfileFolders {
protected:
    // The desktop location; on a handheld device the store uses the persistent folder instead.
    std::filesystem::path SettingsFile() const { return data / "myPlayerPrefs.sav"; }
};

TEST_F(MyPlayerPrefsTest, AbsentKeysReadAsDefaultsWithoutCreatingTheFile) {
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetFloat("sensitivity"), 0.0f);
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(MyPlayerPrefsTest, TypesAreSeparateNameSpacesAndTheLastWriteWins) {
    ASSERT_TRUE(MyPlayerPrefs::SetInt("shared", 7));
    EXPECT_EQ(MyPlayerPrefs::GetFloat("shared"), 0.0f);
    EXPECT_EQ(MyPlayerPrefs::GetString("shared"), "");
    MyPlayerPrefs::SetFloat("shared", 7.5f);
    MyPlayerPrefs::SetString("shared", "seven");
    MyPlayerPrefs::SetInt("shared", 8);
    MyPlayerPrefs::SetInt("Shared", 9);  // keys are case-sensitive
    EXPECT_EQ(MyPlayerPrefs::GetInt("shared"), 8);
    EXPECT_EQ(MyPlayerPrefs::GetFloat("shared"), 7.5f);
    EXPECT_EQ(MyPlayerPrefs::GetString("shared"), "seven");
    PlayerPrefsData stored = MyPlayerPrefs::LoadData();
    // The two entries are "shared" and "Shared". Setting "shared" to 7 and then to 8 replaced the
    // value without adding an entry.
    EXPECT_EQ(stored.intDict.size(), 2u);
    // Writing goes through a temporary file beside the settings, which must be gone after a
    // successful save.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile().string() + ".tmp"));
}

TEST_F(MyPlayerPrefsTest, DesktopUsesTheDataFolderAndHandheldThePersistentOne) {
    MyPlayerPrefs::SetInt("k", 1);
    EXPECT_TRUE(std::filesystem::exists(data / "myPlayerPrefs.sav"));
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    // The two folders hold independent files: the 1 stored on the desktop is not carried over, so
    // the key reads as absent.
    EXPECT_EQ(MyPlayerPrefs::GetInt("k"), 0);
    MyPlayerPrefs::SetInt("k", 2);
    EXPECT_TRUE(std::filesystem::exists(persistent / "myPlayerPrefs.sav"));
    EXPECT_EQ(MyPlayerPrefs::GetInt("k"), 2);
}

// An unreadable file reads as empty, and the next write keeps it aside instead of destroying the
// settings it may still hold.
TEST_F(MyPlayerPrefsTest, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    const std::string foreign = ReadBytes(NrbfFixture("save-fresh.sav"));
    const std::string typical = ReadBytes(NrbfFixture("prefs-typical.sav"));
    // Three ways to be unreadable: no serialised data at all, a valid file holding another record,
    // and a settings file cut off after 100 bytes.
    for (const std::string& bad : {std::string("garbage"), foreign, typical.substr(0, 100)}) {
        SCOPED_TRACE(bad.size());
        // The log lines are counted in each round, so those of the previous round must go first.
        engine::Log::Clear();
        WriteBytes(SettingsFile(), bad);
        EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 0);
        EXPECT_EQ(ReadBytes(SettingsFile()), bad) << "reading leaves the file alone";
        ASSERT_TRUE(MyPlayerPrefs::SetInt("botCount", 5));
        PlayerPrefsData stored = MyPlayerPrefs::LoadData();
        // The new file starts from empty settings, so the key just set is its only entry and
        // nothing is salvaged from the unreadable bytes.
        EXPECT_EQ(stored.intDict.size(), 1u);
        EXPECT_EQ(stored.floatDict.size() + stored.stringDict.size(), 0u);
        // All rounds use the same ".corrupt" name, so a later unreadable file must replace the
        // copy kept from the round before.
        EXPECT_EQ(ReadBytes(SettingsFile().string() + ".corrupt"), bad);
        EXPECT_EQ(LinesContaining(".corrupt"), 1);
        MyPlayerPrefs::SetInt("botCount", 6);
        EXPECT_EQ(LinesContaining(".corrupt"), 1) << "a readable file is replaced without a copy";
    }
}

TEST_F(MyPlayerPrefsTest, SaveDataKeepsAnUnreadableFileToo) {
    WriteBytes(SettingsFile(), "garbage");
    PlayerPrefsData data;
    data.SetString("playerName", "Ann");
    // Saves a whole record directly instead of through a setter, so the copy has to be made on
    // this path too.
    ASSERT_TRUE(MyPlayerPrefs::SaveData(data));
    EXPECT_EQ(ReadBytes(SettingsFile().string() + ".corrupt"), "garbage");
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "Ann");
}

TEST_F(MyPlayerPrefsTest, FailedWriteIsReportedAndLeavesTheOldFile) {
    MyPlayerPrefs::SetInt("alliance", 1);
    const std::string before = ReadBytes(SettingsFile());
    // The temporary file cannot be created when a folder sits at its name.
    std::filesystem::create_directory(SettingsFile().string() + ".tmp");
    EXPECT_FALSE(MyPlayerPrefs::SetInt("alliance", 2));
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
    // A failed set must not leave the new value visible in memory: the get still answers with what
    // is on disk.
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 1);
    EXPECT_EQ(LinesContaining("could not write"), 1);
}

// Gets decode again only when the file changed, so the tests change it the ways another program
// would: replaced, rewritten in place at the same size, removed.
TEST_F(MyPlayerPrefsTest, EveryGetSeesTheFileAsItIsOnDisk) {
    ASSERT_TRUE(MyPlayerPrefs::SetInt("botCount", 5));
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 5);
    PlayerPrefsData other;
    other.SetInt("botCount", 7);
    WriteBytes(SettingsFile(), other.Encode());
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 7);

    // The same size, the same inode: only the times tell.
    other.SetInt("botCount", 8);
    const auto before = std::filesystem::last_write_time(SettingsFile());
    {
        // Opening for both input and output does not truncate, so the bytes are overwritten in
        // place. Integers are stored at a fixed width, so 8 takes the same room as 7. The inner
        // scope closes the stream, and so flushes it, before the time is set.
        std::fstream out(SettingsFile(), std::ios::binary | std::ios::in | std::ios::out);
        out << other.Encode();
    }
    // Moves the time on by a full second, so the change is visible even where file times are
    // coarse and both writes fall into the same tick.
    std::filesystem::last_write_time(SettingsFile(), before + std::chrono::seconds(1));
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 8);

    // A set is still load-modify-save: what another program wrote stays.
    other.SetString("playerName", "Ann");
    WriteBytes(SettingsFile(), other.Encode());
    ASSERT_TRUE(MyPlayerPrefs::SetInt("spMap", 2));
    // Decodes the file's bytes directly, so the check does not lean on anything MyPlayerPrefs
    // remembers.
    PlayerPrefsData stored = PlayerPrefsData::Decode(ReadBytes(SettingsFile())).value();
    EXPECT_EQ(stored.GetString("playerName"), "Ann");
    EXPECT_EQ(stored.GetInt("botCount"), 8);
    EXPECT_EQ(stored.GetInt("spMap"), 2);

    // A removed file must also drop the remembered values, and the get must not bring the file
    // back.
    std::filesystem::remove(SettingsFile());
    EXPECT_EQ(MyPlayerPrefs::GetInt("botCount"), 0);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    WriteBytes(SettingsFile(), "garbage");
    EXPECT_EQ(MyPlayerPrefs::GetString("playerName"), "");
}

TEST_F(MyPlayerPrefsTest, SettingTheValueAlreadyThereLeavesTheFileUntouched) {
    ASSERT_TRUE(MyPlayerPrefs::SetInt("alliance", 1));
    ASSERT_TRUE(MyPlayerPrefs::SetFloat("mobileui0x", 12.5f));
    ASSERT_TRUE(MyPlayerPrefs::SetString("playerName", "Ann"));
    // A save replaces the file with a newly created one, so its inode number changes. An unchanged
    // number therefore means that no save took place, which comparing contents could not show.
    const auto inode = [&] {
        struct stat st {};
        ::stat(SettingsFile().c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    const std::string bytes = ReadBytes(SettingsFile());
    EXPECT_TRUE(MyPlayerPrefs::SetInt("alliance", 1));
    EXPECT_TRUE(MyPlayerPrefs::SetFloat("mobileui0x", 12.5f));
    EXPECT_TRUE(MyPlayerPrefs::SetString("playerName", "Ann"));
    EXPECT_EQ(inode(), before) << "no rewrite";
    EXPECT_EQ(ReadBytes(SettingsFile()), bytes);

    // A value of another type under the same key, or another float that compares equal, is a change.
    struct Case {
        // The setters run in table order against the same file. The negative zero row relies on
        // the row before it having stored 0.0 under "zero".
        std::function<bool()> set;
        const char* what;
    } changes[] = {
        {[] { return MyPlayerPrefs::SetFloat("alliance", 1.0f); }, "a float beside the int"},
        {[] { return MyPlayerPrefs::SetFloat("mobileui0x", 12.75f); }, "another float"},
        {[] { return MyPlayerPrefs::SetFloat("zero", 0.0f); }, "a new key with the default value"},
        {[] { return MyPlayerPrefs::SetFloat("zero", -0.0f); }, "negative zero"},
        {[] { return MyPlayerPrefs::SetString("playerName", "Bob"); }, "another text"},
    };
    for (const Case& change : changes) {
        SCOPED_TRACE(change.what);
        const auto last = inode();
        ASSERT_TRUE(change.set());
        // The replacement is created while the old file still exists, so the two cannot share a
        // number.
        EXPECT_NE(inode(), last);
    }
    // Zero and negative zero compare equal, so the sign bit is what proves that the second write
    // was not skipped.
    EXPECT_TRUE(std::signbit(MyPlayerPrefs::GetFloat("zero")));
    EXPECT_EQ(MyPlayerPrefs::GetFloat("alliance"), 1.0f);
    EXPECT_EQ(MyPlayerPrefs::GetInt("alliance"), 1);
}

}  // namespace
}  // namespace kestrune
