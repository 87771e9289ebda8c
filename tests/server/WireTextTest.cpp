/*
 * Pins down the text helpers for numbers, percent escapes and player text, mostly with tables of
 * input and expected result. The writing side must always give something a reader can parse, while
 * the parsing side refuses a doubtful field as a whole and does not return part of it. Cleaning,
 * by contrast, drops what is bad and keeps the rest.
 */
#include "server/protocol/WireText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune::server {
namespace {

TEST(WireText, DecimalsAreTruncatedAndWrittenWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Cutting goes towards zero, so -0.78 gives -0.7, and a value cut to nothing loses its sign.
    // Values past the limit are clamped first, which turns -1e30 into -9999 at no decimals;
    // infinity and NaN become 0 instead.
    const Case cases[] = {
        {12.3459, 3, "12.345"}, {-0.78, 1, "-0.7"}, {270, 2, "270"},      {0, 3, "0"},
        {-0.0001, 3, "0"},      {-0.0, 3, "0"},     {12.345, 3, "12.345"}, {7.125, 3, "7.125"},
        {270.25, 2, "270.25"},  {-10.5, 1, "-10.5"}, {1.10, 3, "1.1"},      {123456.0, 3, "9999.999"},
        {-1e30, 0, "-9999"},    {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
        {std::numeric_limits<double>::infinity(), 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDecimal(c.value, c.decimals, 9999.999), c.text);
    }
}

TEST(WireText, NumbersParseOnlyWhenTheWholeFieldIsANumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"12.345", true, 12.345}, {"-0.5", true, -0.5}, {"270", true, 270}, {"0", true, 0},
        {"1E-05", true, 1e-5},    {"", false, 0},       {"1.", true, 1},    {"1,5", false, 0},
        {"inf", false, 0},        {"nan", false, 0},    {"1e999", false, 0}, {" 1", false, 0},
        {"+1", false, 0},         {"0x10", false, 0},   {"1-", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = ParseDecimal(c.text);
        // Must be an ASSERT: it leaves the test before an empty result could be dereferenced
        // below.
        ASSERT_EQ(value.has_value(), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(*value, c.value);
        }
    }
    EXPECT_EQ(ParseInteger("-12"), -12);
    EXPECT_FALSE(ParseInteger("1.0"));
    // Too many digits for 64 bits: refused, not wrapped.
    EXPECT_FALSE(ParseInteger("99999999999999999999999"));
}

TEST(WireText, PercentDecodingTakesEscapesAndRefusesBrokenOnes) {
    EXPECT_EQ(PercentDecode("Ann%20B"), "Ann B");
    EXPECT_EQ(PercentDecode("%E5%90%8D"), "\xE5\x90\x8D");
    EXPECT_EQ(PercentDecode("plain"), "plain");
    EXPECT_FALSE(PercentDecode("bad%2"));
    EXPECT_FALSE(PercentDecode("bad%zz"));
    EXPECT_FALSE(PercentDecode("%"));
}

TEST(WireText, CleaningDropsSeparatorsControlsAndBrokenUtf8AndCutsOnCharacters) {
    EXPECT_EQ(CleanText("a|b=c+d&e", 64), "abcde");
    EXPECT_EQ(CleanText("tab\there\nnew", 64), "tabherenew");
    // The literal is split because "\x80f" would read the f as another hex digit.
    EXPECT_EQ(CleanText("ok\xFF\xC0\x80" "fine", 64), "okfine");          // invalid and overlong bytes
    EXPECT_EQ(CleanText("\xED\xA0\x80x", 64), "x");                        // a surrogate
    EXPECT_EQ(CleanText("\xE5\x90\x8D\xE5\xAD\x97", 5), "\xE5\x90\x8D");  // never half a character
    EXPECT_EQ(CleanText("abc", 2), "ab");
    // The second character would end at byte 6, so a cut at 4 falls back to byte 3.
    EXPECT_EQ(CutUtf8("\xE5\x90\x8D\xE5\xAD\x97", 4), "\xE5\x90\x8D");
}

}  // namespace
}  // namespace kestrune::server
