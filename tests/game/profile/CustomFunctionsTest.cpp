/*
 * Checks the profile helpers for translation, the protocol version, UTF-8 repair and the
 * clipboard. Translation and repair run as tables of inputs and expected results. The language
 * comes from the stored "language" preference, so the translation test writes it before a lookup
 * and empties it at the end.
 */
#include <gtest/gtest.h>

#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

struct TranslateCase {
    const char* language;
    const char* input;
    const char* expected;
};

TEST(CustomFunctions, TranslateTextFollowsTheLanguageAndMatchesKeysExactly) {
    testing::ResetTestSettings();
    // Unknown keys come back unchanged, and so does text under an unknown language name. Case and
    // spaces count: "bot" is translated but "Bot" is not, and " coins!" needs its leading space.
    const TranslateCase cases[] = {
        {"English", "Level", "Level"},
        {"", "Level", "Level"},
        {"chinese", "Level", "Level"},
        {"Chinese", "Level", "等级"},
        {"Chinese", " coins!", "金币！"},
        {"Chinese", "coins!", "coins!"},
        {"Chinese", "Kestrune", "凯斯特鲁恩"},
        {"Chinese", "TDM (Hard)", "团战（困难）"},
        {"Chinese", "Bot", "Bot"},
        {"Chinese", "bot", "电脑"},
        {"Chinese", "No perk", "No perk"},
        {"Chinese", "Streak: ", "签到："},
        {"Chinese", "Streak:", "Streak:"},
        {"Chinese", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / '" + c.input + "'");
        MyPlayerPrefs::SetString("language", c.language);
        EXPECT_EQ(CustomFunctions::TranslateText(c.input), c.expected);
    }
    MyPlayerPrefs::SetString("language", "");
}

TEST(CustomFunctions, ServerVersionIsTheProtocolVersion) { EXPECT_EQ(CustomFunctions::GetServerVersion(), "2.5"); }

TEST(CustomFunctions, ConvertToUtf8ReplacesEveryBrokenSequence) {
    // EF BF BD encodes U+FFFD. C0 and F5 can never start a character, so they and the byte after
    // them are replaced separately, while a truncated E4 B8 gives a single replacement.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"凯斯特鲁恩", "凯斯特鲁恩"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // outside the basic plane
        {"a\xED\xA0\x80z", "a\xEF\xBF\xBDz"},      // an encoded surrogate half
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"ab\xE4\xB8", "ab\xEF\xBF\xBD"},          // truncated tail
        {"\x80x", "\xEF\xBF\xBDx"},                // stray continuation byte
        {"\xF5\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(::testing::PrintToString(in));
        EXPECT_EQ(CustomFunctions::ConvertToUtf8(in), out);
    }
}

TEST(CustomFunctions, ClipboardRoundTrip) {
    CustomFunctions::CopyToClipboard("ws://127.0.0.1:8000");
    EXPECT_EQ(CustomFunctions::PasteFromClipboard(), "ws://127.0.0.1:8000");
}

}  // namespace
}  // namespace kestrune
