/*
 * Pins how numbers are turned into wire text and back. Tables of cases run through the formatters
 * and parsers, including NaN, infinity, signed zero and values past the range of the result type.
 * A fixture then repeats a small set of these checks, plus one whole state line, after the
 * process-wide locale has been switched to a comma decimal, and puts the locale back afterwards.
 * The checks compare exact text or exact values, except for the round trip, which allows a
 * relative error.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

#include "protocol/StateLine.h"
#include "protocol/WireNumbers.h"

namespace kestrune::protocol {
namespace {

// The value is scaled by a power of ten, cut to a 32-bit integer and scaled back. 12.3459 with 3
// digits becomes 12345 and then 12.345, while 1e20 stops at 2147483647 before the division by
// 1000. NaN gives 0.
TEST(WireNumbers, FormatFloatTruncatesTowardZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float input;
        int digits;
        float expected;
    } cases[] = {
        {12.3459f, 3, 12.345f},
        {-0.78f, 1, -0.7f},
        {270.259f, 2, 270.25f},
        {-10.54f, 1, -10.5f},
        {7.9f, 0, 7.0f},
        {-0.0004f, 3, 0.0f},
        {1e20f, 3, 2147483647.0f / 1000.0f},
        {-1e20f, 3, -2147483648.0f / 1000.0f},
        {nan, 3, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input << " to " << c.digits << " digits");
        // An exact float comparison, so the result must be the very float the literal in the table
        // names. Since -0 equals 0, the -0.0004 row does not tell the two apart.
        EXPECT_EQ(FormatFloat(c.input, c.digits), c.expected);
    }
}

// Digits past the seventh are rounded away and filled with zeros, so 12345678 is written 12345680,
// and tiny or huge values are spelled out without an exponent. Negative zero loses its sign;
// infinity and NaN become 0, which keeps the field a readable number.
TEST(WireNumbers, ClientDecimalsAreWrittenPlainWithSevenSignificantDigits) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {12.345f, "12.345"},
        {-0.5f, "-0.5"},
        {270.0f, "270"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.1f + 0.2f, "0.3"},
        {1234567.0f, "1234567"},
        {12345678.0f, "12345680"},
        {0.0001f, "0.0001"},
        {1e-7f, "0.0000001"},
        {1.5e10f, "15000000000"},
        {-3.25f, "-3.25"},
        {std::numeric_limits<float>::infinity(), "0"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDecimal(c.value), c.text);
    }
}

// Clamping comes before truncation: -1e30 with 0 decimals is first held at -9999.999 and then cut
// to -9999. Infinity is not clamped to the limit but written as 0, like NaN. Values that already
// have the wanted decimals, such as 12.345, must not lose their last digit to binary rounding, and
// a result cut to zero carries no minus sign.
TEST(WireNumbers, ServerDecimalsAreTruncatedClampedAndWrittenWithoutTrailingZeros) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {12.3459, 3, "12.345"},
        {-0.78, 1, "-0.7"},
        {270, 2, "270"},
        {0, 3, "0"},
        {-0.0001, 3, "0"},
        {-0.0, 3, "0"},
        {12.345, 3, "12.345"},
        {7.125, 3, "7.125"},
        {270.25, 2, "270.25"},
        {-10.5, 1, "-10.5"},
        {1.10, 3, "1.1"},
        {123456.0, 3, "9999.999"},
        {-1e30, 0, "-9999"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0"},
        {std::numeric_limits<double>::infinity(), 2, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatClamped(c.value, c.decimals, 9999.999), c.text);
    }
}

// The inputs sit at the edges of float. The largest one is written with the digits 3402823,
// rounded down from 3.40282347e38, so its text still lies inside the float range and can be
// parsed.
TEST(WireNumbers, EveryWrittenDecimalReadsBackWithinSevenDigits) {
    const float values[] = {1e-45f,
                            1.17549435e-38f,
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            123456.789f,
                            -0.000123456f,
                            99999995.0f};
    for (float v : values) {
        SCOPED_TRACE(v);
        const std::string text = FormatDecimal(v);
        // Rules out an exponent letter, a plus sign and a grouping character in the text.
        EXPECT_EQ(text.find_first_not_of("-.0123456789"), std::string::npos) << text;
        const auto back = ParseFloat(text);
        ASSERT_TRUE(back) << text;
        // For the smallest input the allowed error itself underflows to zero, so that value has to
        // come back exactly.
        EXPECT_LE(std::fabs(*back - v), std::fabs(v) * 1e-6f) << text;
        EXPECT_TRUE(ParseDecimal(text)) << text;
    }
}

// One grammar for both ends; only the width of the result differs.
TEST(WireNumbers, ParsersTakeWholeFiniteNumbersOnly) {
    const struct {
        const char* text;
        std::optional<double> expected;
        // Set to false where the number fits a double but not a float, so that the two parsers
        // must disagree.
        bool fitsFloat = true;
    } decimals[] = {
        {"12.345", 12.345},
        {"-0.5", -0.5},
        {"270", 270},
        {"0", 0},
        {"1E-05", 1e-5},
        {"1e3", 1000},
        {"1.", 1},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1,5", std::nullopt},
        {"12.3x", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"0x10", std::nullopt},
        {"1-", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"1e300", 1e300, false},
    };
    for (const auto& c : decimals) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDecimal(c.text), c.expected);
        if (c.fitsFloat) {
            // The expected float is the double rounded once, so ParseFloat must land on that same
            // nearest float.
            const std::optional<float> expected =
                c.expected ? std::optional<float>(static_cast<float>(*c.expected)) : std::nullopt;
            EXPECT_EQ(ParseFloat(c.text), expected);
        } else {
            EXPECT_EQ(ParseFloat(c.text), std::nullopt);  // past the float range: not a value
        }
    }
    const struct {
        const char* text;
        std::optional<long long> expected;
        // False for 2147483648, one past the largest int: ParseInteger returns it and ParseInt
        // must refuse it rather than wrap. The row of 23 nines is too big for both.
        bool fitsInt = true;
    } integers[] = {
        {"95", 95},
        {"-65", -65},
        {"0", 0},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483648", 2147483648LL, false},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInteger(c.text), c.expected);
        const std::optional<int> narrow =
            c.expected && c.fitsInt ? std::optional<int>(static_cast<int>(*c.expected)) : std::nullopt;
        EXPECT_EQ(ParseInt(c.text), narrow);
    }
}

// Bad text gives 0 instead of an error, so a caller cannot tell it from a real key 0. The range
// ends at 7fffffff; 80000000 would no longer fit a positive int and counts as bad text.
TEST(WireNumbers, RecordKeysAreHexadecimalAndAnythingElseIsKeyZero) {
    const struct {
        const char* text;
        int key;
    } cases[] = {
        {"a", 10}, {"A", 10},  {"10", 16},      {"ff", 255}, {"7fffffff", 2147483647}, {"g", 0}, {"", 0},
        {"-1", 0}, {"0x1", 0}, {"80000000", 0}, {" a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHexKey(c.text), c.key);
    }
}

// A German-style numpunct: ',' as decimal point and '.' between thousands.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3, not the digit: groups of three, so a stream using this facet
    // would print 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// Keeps the global C++ and C locales as they were, whatever the test sets.
class WireNumbersUnderLocale : public ::testing::Test {
protected:
    // Both members are initialised before the test body runs, so they hold the locales from before
    // any change.
    std::locale saved = std::locale();
    // A null locale name only queries. The result is copied because a later setlocale call may
    // overwrite the buffer it points to.
    std::string savedC = std::setlocale(LC_ALL, nullptr);
    void TearDown() override {
        std::locale::global(saved);
        // Comes after the C++ locale because setting a named global C++ locale also sets the C
        // one; this order lets the saved C locale have the last word.
        std::setlocale(LC_ALL, savedC.c_str());
    }

    // Call it after the locale has been switched. -1234567 would show up thousands separators, and
    // "12,345" must stay unreadable even where the comma is the decimal point.
    static void ExpectPointDecimals() {
        EXPECT_EQ(FormatDecimal(12.345f), "12.345");
        EXPECT_EQ(FormatDecimal(-1234567.0f), "-1234567");
        EXPECT_EQ(FormatClamped(12.345, 3, 100), "12.345");
        EXPECT_EQ(ParseFloat("12.345"), 12.345f);
        EXPECT_EQ(ParseDecimal("12.345"), 12.345);
        EXPECT_EQ(ParseFloat("12,345"), std::nullopt);
        ClientState s;
        s.position[0] = 12.3459f;
        s.angles[1] = 270.259f;
        // The position keeps three decimals and the second angle two, so 12.3459 and 270.259
        // arrive as 12.345 and 270.25.
        EXPECT_EQ(BuildStateLine(s), "12.345=0=0=0=270.25=0=0=0=0=00=0=0=0|-1==0=0=0=0");
    }
};

TEST_F(WireNumbersUnderLocale, CommaNumpunctImbuedGloballyChangesNothing) {
    // The locale takes ownership of the facet and deletes it, so nothing here has to.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    ExpectPointDecimals();
}

TEST_F(WireNumbersUnderLocale, GermanSystemLocaleChangesNothing) {
    // Returns null and changes nothing when the locale is not installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed here; the comma-decimal case is covered by "
                        "CommaNumpunctImbuedGloballyChangesNothing with a numpunct of its own (to run this one: "
                        "localedef -i de_DE -f UTF-8 DIR/de_DE.UTF-8, then LOCPATH=DIR)";
    }
    // The C++ library may be unable to build the locale even though the C library has it. The
    // checks then still run with the C locale switched.
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    ExpectPointDecimals();
}

}  // namespace
}  // namespace kestrune::protocol
