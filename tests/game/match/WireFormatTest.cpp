/*
 * Checks the text exchanged with the server: how numbers are written and read, the line a client
 * sends about itself, how server messages are told apart, and the timer text. FormatFloat cuts a
 * value to a number of decimals and FormatDecimal turns one into text; the expected client lines
 * show both effects together. Most tests are tables whose rows are named through SCOPED_TRACE, so
 * a failure tells which row it was. Only the locale tests touch shared state, the process-wide C
 * and C++ locales, and their fixture puts both back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>

#include "src/match/WireFormat.h"

namespace kestrune {
namespace {

TEST(WireNumbers, FormatFloatTruncatesTowardZeroAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The result is as if the value were scaled, cut to an int and divided again: 12.3459 with 3
    // digits goes to 12345.9, 12345 and 12.345. Cutting toward zero makes -0.78 into -0.7, where
    // rounding down would give -0.8. A scaled value beyond int, as for 1e20, is held at the limit
    // of int before the division, and NaN becomes 0.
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
        EXPECT_EQ(FormatFloat(c.input, c.digits), c.expected);
    }
}

TEST(WireNumbers, DecimalsAreWrittenPlainWithSevenSignificantDigits) {
    // Seven significant digits hide float noise, so 0.1f + 0.2f is "0.3", but they also round
    // larger numbers: 12345678 becomes "12345680". Very small and very large values are written
    // out without an exponent. Infinity and NaN become "0" because ParseDecimal refuses both
    // words.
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

TEST(WireNumbers, EveryWrittenDecimalReadsBackWithinSevenDigits) {
    // These sit at the edges of float. The largest one, about 3.4028235e38, has to be written as
    // 3402823 followed by zeros; rounded up in the seventh digit it would be too large to read
    // back.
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
        // An 'e' is not among the allowed characters, so exponent notation fails here even though
        // ParseDecimal could read it.
        EXPECT_EQ(text.find_first_not_of("-.0123456789"), std::string::npos) << text;
        const auto back = ParseDecimal(text);
        ASSERT_TRUE(back) << text;
        // The tolerance is relative to the value. For 1e-45f it underflows to 0, so that value has
        // to come back exactly.
        EXPECT_LE(std::fabs(*back - v), std::fabs(v) * 1e-6f) << text;
    }
}

TEST(WireNumbers, ParsersTakeWholeFiniteNumbersOnly) {
    // The number must fill the whole text, so a leading space or a trailing letter is refused.
    // Exponent form is accepted on reading, but "1e999" gives no value instead of infinity.
    const struct {
        const char* text;
        std::optional<float> expected;
    } decimals[] = {
        {"12.345", 12.345f},     {"-0.5", -0.5f},      {"270", 270.0f},       {"0", 0.0f},
        {"1e3", 1000.0f},        {"", std::nullopt},   {"-", std::nullopt},   {"1,5", std::nullopt},
        {"12.3x", std::nullopt}, {" 1", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : decimals) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDecimal(c.text), c.expected);
    }
    // The limits are those of int: -2147483648 still fits, while 2147483648 is one too many. A
    // leading '+' is refused as well.
    const struct {
        const char* text;
        std::optional<int> expected;
    } integers[] = {
        {"95", 95},
        {"-65", -65},
        {"0", 0},
        {"+1", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483648", std::numeric_limits<int>::min()},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text), c.expected);
    }
}

TEST(WireNumbers, RecordKeysAreHexadecimalAndAnythingElseIsKeyZero) {
    // A bad key yields 0 and no error. "80000000" is valid hexadecimal but equals 2147483648, one
    // more than int can hold, so it ends up as 0 too.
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

// The soldier on foot of the documented example: weapon 7, no attachment.
ClientState OnFootExample() {
    // Several values have more decimals than are sent, so the expected line also shows the
    // cutting: 12.3459 becomes 12.345, -10.54 becomes -10.5 and 270.259 becomes 270.25.
    ClientState s;
    s.position = {12.3459f, 1.5f, -3.25f};
    s.angles = {-10.54f, 270.259f, 0.0f};
    s.moving = true;
    s.holdsWeapon = true;
    s.heldAttachment = 0;
    s.heldGunId = 7;
    return s;
}

// The fields are position, angles, moving, shots, running, weapon code, skin, damaged targets,
// dying with killer id, message, three pose angles and vehicle state. The two '=' in a row enclose
// the empty message; dropping one would shift what follows.
constexpr const char* onFootExampleLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

TEST(ClientStateLine, OnFootExampleIsReproducedByteForByte) {
    EXPECT_EQ(BuildClientStateLine(OnFootExample()), onFootExampleLine);
}

TEST(ClientStateLine, FieldsFollowTheStateOfThePlayer) {
    using Vehicle = ClientState::Vehicle;
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each gets a
        // fresh on-foot example, so a row shows only its own change.
        void (*change)(ClientState&);
        const char* line;
    };
    const Case cases[] = {
        {"paused player is not moving", [](ClientState& s) { s.paused = true; },
         "12.345=1.5=-3.25=-10.5=270.25=0=0=0=0=07=0=0=0|-1==0=0=0=0"},
        {"bot controls keep moving while paused",
         [](ClientState& s) {
             s.paused = true;
             s.useBotControls = true;
         },
         onFootExampleLine},
        {"one-shot events",
         [](ClientState& s) {
             // The targets are sent in ascending id order as id and damage in turn, so 10 and 3
             // come out as "3|7|10|12.5". Dying and killer id share the next field, "1|10".
             s.shootingCumulationDelta = 3;
             s.running = true;
             s.damagedTargets = {{10, 12.5f}, {3, 7.0f}};
             s.dying = true;
             s.killerId = 10;
             s.latestMessage = "Ann: hi";
         },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=3=1=07=0=3|7|10|12.5=1|10=Ann: hi=0=0=0=0"},
        {"attachment 5 on weapon 16 and a skin",
         [](ClientState& s) {
             s.heldAttachment = 5;
             s.heldGunId = 16;
             s.soldierCountry = 1;
         },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=516=1=0=0|-1==0=0=0=0"},
        {"no weapon held", [](ClientState& s) { s.holdsWeapon = false; },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=00=0=0=0|-1==0=0=0=0"},
        // A hand-edited settings file must not put a second digit where receivers read one.
        {"stored attachment out of range is sent as none", [](ClientState& s) { s.heldAttachment = 12; },
         onFootExampleLine},
        {"separators in the message would shift the fields", [](ClientState& s) { s.latestMessage = "a=b|c+d"; },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1=abcd=0=0=0=0"},
        {"pose angles truncated to three decimals",
         [](ClientState& s) {
             // Roll and the pose angles keep three decimals on foot, so 90.0009 is sent as 90.
             s.spineRotation = 1.23456f;
             s.crouchRotation = -2.5f;
             s.pickupGunRotation = 90.0009f;
             s.angles.z = 4.4444f;
         },
         "12.345=1.5=-3.25=-10.5=270.25=4.444=1=0=0=07=0=0=0|-1==1.234=-2.5=90=0"},
        {"died in a vehicle", [](ClientState& s) { s.diedFromVehicle = true; },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=3"},
        {"in a tank",
         [](ClientState& s) {
             // In a tank the third angle keeps only one decimal, 2.77 to 2.7. State 1 is followed
             // by the id and two values with different precision: 45.678 becomes 45.67 and -5.55
             // becomes -5.5.
             s.vehicle = Vehicle::Tank;
             s.angles = {350.55f, 12.345f, 2.77f};
             s.vehicleId = 2;
             s.vehicleValue1 = 45.678f;
             s.vehicleValue2 = -5.55f;
         },
         "12.345=1.5=-3.25=350.5=12.34=2.7=1=0=0=07=0=0=0|-1==0=0=0=1=2=45.67=-5.5"},
        {"in a plane",
         [](ClientState& s) {
             // State 2 is followed by the id and a single value with one decimal, so vehicleValue2
             // has no field here.
             s.vehicle = Vehicle::Plane;
             s.angles = {10.0f, 20.0f, 30.0f};
             s.vehicleId = 0;
             s.vehicleValue1 = 55.55f;
         },
         "12.345=1.5=-3.25=10=20=30=1=0=0=07=0=0=0|-1==0=0=0=2=0=55.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState s = OnFootExample();
        c.change(s);
        EXPECT_EQ(BuildClientStateLine(s), c.line);
    }
}

// A German-style numpunct: ',' as decimal point and '.' between thousands.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The group size is the character with value 3, not the digit '3'. Under this facet a stream
    // would write 1234567 as "1.234.567".
    std::string do_grouping() const override { return "\3"; }
};

// Keeps the global C++ and C locales as they were, whatever the test sets.
class WireNumbersUnderLocale : public ::testing::Test {
protected:
    // Both are captured when the fixture is constructed, before a test body can change them. The C
    // name is copied into a string because a later setlocale call may overwrite the buffer it
    // points to.
    std::locale saved = std::locale();
    std::string savedC = std::setlocale(LC_ALL, nullptr);
    void TearDown() override {
        // Setting a named C++ locale globally also sets the C locale, so the C one is restored
        // last.
        std::locale::global(saved);
        std::setlocale(LC_ALL, savedC.c_str());
    }

    static void ExpectPointDecimals() {
        // 12.345 would reveal a decimal comma and -1234567 a thousands separator. Reading must
        // refuse "12,345" even where the locale would take it.
        EXPECT_EQ(FormatDecimal(12.345f), "12.345");
        EXPECT_EQ(FormatDecimal(-1234567.0f), "-1234567");
        EXPECT_EQ(ParseDecimal("12.345"), 12.345f);
        EXPECT_EQ(ParseDecimal("12,345"), std::nullopt);
        EXPECT_EQ(BuildClientStateLine(OnFootExample()), onFootExampleLine);
    }
};

TEST_F(WireNumbersUnderLocale, CommaNumpunctImbuedGloballyChangesNothing) {
    // The new locale takes ownership of the facet, so there is no matching delete.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    ExpectPointDecimals();
}

TEST_F(WireNumbersUnderLocale, GermanSystemLocaleChangesNothing) {
    // setlocale returns null, and changes nothing, when the locale is not installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed here; the comma-decimal case is covered by "
                        "CommaNumpunctImbuedGloballyChangesNothing with a numpunct of its own (to run this one: "
                        "localedef -i de_DE -f UTF-8 DIR/de_DE.UTF-8, then LOCPATH=DIR)";
    }
    // The C++ library can refuse a locale name that the C library accepted. The check below then
    // runs with only the C locale changed.
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
    }
    ExpectPointDecimals();
}

TEST(ServerMessages, ClassifiedByBarsThenInvalidFormat) {
    // Two bars make an id message unless the text is a snapshot by its '+', as "4|2|1+" shows.
    // "invalid format" must match exactly, since one trailing space is enough to make it a
    // snapshot, the kind left for the remaining texts.
    const struct {
        const char* message;
        ServerMessageKind kind;
    } cases[] = {
        {"4|2|1", ServerMessageKind::IdMessage},
        {"a|b|c", ServerMessageKind::IdMessage},  // two bars decide, even if the parts are not numbers
        {"||", ServerMessageKind::IdMessage},
        {"invalid format", ServerMessageKind::InvalidFormat},
        {"1|2", ServerMessageKind::Snapshot},
        {"1|2|3|4", ServerMessageKind::Snapshot},
        {"invalid format ", ServerMessageKind::Snapshot},
        // A lone player's snapshot with two bars in its score list is still a snapshot.
        {"4=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0++-1=0|-2=0|4=0+30", ServerMessageKind::Snapshot},
        {"4|2|1+", ServerMessageKind::Snapshot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ClassifyServerMessage(c.message), c.kind);
    }
}

TEST(ServerMessages, IdMessageParts) {
    auto id = ParseIdMessage("4|2|1");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->id, 4);
    EXPECT_EQ(id->mapNum, 2);
    EXPECT_EQ(id->gameMode, 1);
    // Negative ids are refusals by the server, yet they parse like any other id; the caller has to
    // compare them with the constants.
    EXPECT_EQ(ParseIdMessage("-2|0|0")->id, idServerFull);
    EXPECT_EQ(ParseIdMessage("-3|5|9")->id, idClientTooOld);

    // The offset is the start of the part that is not a whole number, so "4|x|1" gives 2, and
    // "4|2|" gives 4 for its empty third part. A wrong number of parts is reported at 0.
    const struct {
        const char* message;
        std::size_t offset;
    } bad[] = {{"a|2|1", 0}, {"4|x|1", 2}, {"4|2|", 4}, {"4|2", 0}, {"4|2|1|0", 0}, {"4|2|1.5", 4}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.message);
        auto result = ParseIdMessage(c.message);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().offset, c.offset);
    }
}

TEST(TimerText, MinutesAndSecondsWithTheCountdownPrefix) {
    // Minutes are not turned into hours, so 6000 reads "100:00". The magnitude of the lowest int,
    // 2147483648, does not itself fit an int; it is 35791394 * 60 + 8 seconds.
    const struct {
        int timer;
        const char* text;
    } cases[] = {
        {-65, "Game starts in: 01:05"},
        {600, "10:00"},
        {6000, "100:00"},
        {95, "01:35"},
        {0, "00:00"},
        {-1, "Game starts in: 00:01"},
        {59, "00:59"},
        {std::numeric_limits<int>::min(), "Game starts in: 35791394:08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        EXPECT_EQ(TimerText(c.timer), c.text);
    }
    // The prefix is looked up without a trailing space, and TimerText puts the space in after
    // translating.
    auto chinese = [](const std::string& s) { return s == "Game starts in:" ? std::string("游戏即将开始：") : s; };
    EXPECT_EQ(TimerText(-65, chinese), "游戏即将开始： 01:05");
}

}  // namespace
}  // namespace kestrune
