#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "protocol/StateLine.h"
#include "protocol/WireNumbers.h"
#include "tests/protocol/WireFixtures.h"

namespace kestrune::protocol {
namespace {

constexpr const char* onFootExampleLine = "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0";

// The soldier on foot of the documented example, as the game holds it: weapon 7, no attachment.
ClientState OnFootExample() {
    ClientState s;
    const float position[3] = {12.3459f, 1.5f, -3.25f};
    const float angles[3] = {-10.54f, 270.259f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        s.position[i] = position[i];
        s.angles[i] = angles[i];
    }
    s.moving = true;
    s.weapon = 7;
    return s;
}

// The server's reading of a line the builder wrote from `sent`: every field as written, numbers
// within the decimals the table gives them, and the message without the separators it may not hold.
void ExpectReadBack(const ClientState& got, const ClientState& sent) {
    const VehicleState ridden = sent.vehicleState;
    auto field = [](std::size_t number) -> const auto& { return stateLineFields[number - 1]; };
    auto expectNumber = [&](double value, double original, std::size_t number) {
        ExpectWithinDecimals(value, original, field(number), ridden);
    };
    ExpectPoseReadBack(got, sent, field, ridden);
    expectNumber(got.spine, sent.spine, 15);
    expectNumber(got.crouch, sent.crouch, 16);
    expectNumber(got.pickup, sent.pickup, 17);
    if (sent.vehicleState == VehicleState::Tank || sent.vehicleState == VehicleState::Plane) {
        expectNumber(got.vehicleValue1, sent.vehicleValue1, 20);
        expectNumber(got.vehicleValue2, sent.vehicleValue2, 21);
        EXPECT_EQ(got.vehicleId, sent.vehicleId);
    }
    EXPECT_EQ(got.moving, sent.moving);
    EXPECT_EQ(got.shots, sent.shots);
    EXPECT_EQ(got.running, sent.running);
    EXPECT_EQ(got.attachment, sent.attachment);
    EXPECT_EQ(got.weapon, sent.weapon);
    EXPECT_EQ(got.skin, sent.skin);
    EXPECT_EQ(got.damage, sent.damage);  // amounts are written whole
    EXPECT_EQ(got.dying, sent.dying);
    EXPECT_EQ(got.killerId, sent.killerId);
    std::string message = sent.message;
    std::erase_if(message, [](char c) { return c == '=' || c == '|' || c == '+'; });
    EXPECT_EQ(got.message, message);
    EXPECT_EQ(got.vehicleState, sent.vehicleState);
}

TEST(StateLine, TheOnFootExampleReadsFieldByField) {
    auto parsed = ParseStateLine(onFootExampleLine);
    ASSERT_TRUE(parsed) << parsed.error().ToString();
    const ClientState& s = *parsed;
    EXPECT_DOUBLE_EQ(s.position[0], 12.345);
    EXPECT_DOUBLE_EQ(s.position[1], 1.5);
    EXPECT_DOUBLE_EQ(s.position[2], -3.25);
    EXPECT_DOUBLE_EQ(s.angles[0], -10.5);
    EXPECT_DOUBLE_EQ(s.angles[1], 270.25);
    EXPECT_DOUBLE_EQ(s.angles[2], 0);
    EXPECT_TRUE(s.moving);
    EXPECT_EQ(s.shots, 0);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.attachment, 0);
    EXPECT_EQ(s.weapon, 7);
    EXPECT_EQ(s.skin, 0);
    EXPECT_TRUE(s.damage.empty());
    EXPECT_FALSE(s.dying);
    EXPECT_EQ(s.killerId, -1);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.vehicleState, VehicleState::OnFoot);
}

TEST(StateLine, VehiclesDamageAndMessagesAreRead) {
    struct Case {
        const char* line;
        VehicleState vehicle;
        int vehicleId;
        double value1, value2;
        const char* message;
        std::size_t damageEntries;
    };
    const Case cases[] = {
        // A tank rider: 21 fields, with two damage entries and a chat line.
        {"1=2=3=350.5=12.25=4.5=1=3=0=516=1=1|40.5|3|7=0|-1=Ann: hi=0.1=0.2=0.3=1=2=45.25=-5.5", VehicleState::Tank, 2,
         45.25, -5.5, "Ann: hi", 2},
        // A plane rider: 20 fields.
        {"1=2=3=4=5=6=0=0=0=00=1=0=0|-1==0=0=0=2=1=120.5", VehicleState::Plane, 1, 120.5, 0, "", 0},
        // A message holding "=" is still one field; the fields after it are found from the end.
        {"1=2=3=4=5=6=0=0=0=00=1=0=0|-1=a=b=c=0=0=0=0", VehicleState::OnFoot, 0, 0, 0, "a=b=c", 0},
        {"1=2=3=4=5=6=0=0=0=00=1=0=0|-1=x=y=0=0=0=1=3=9.5=1", VehicleState::Tank, 3, 9.5, 1, "x=y", 0},
        // Killed after leaving a destroyed vehicle, with the killer's id.
        {"1=2=3=4=5=6=0=0=0=07=1=0=1|4=Bob killed Ann=0=0=0=3", VehicleState::VehicleDestroyed, 0, 0, 0,
         "Bob killed Ann", 0},
        // An exponent from a general number format is still a number.
        {"1E-05=2=3=4=5=6=0=0=0=7=1=0=0|-1==0=0=0=0", VehicleState::OnFoot, 0, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = ParseStateLine(c.line);
        ASSERT_TRUE(parsed) << parsed.error().ToString();
        EXPECT_EQ(parsed->vehicleState, c.vehicle);
        EXPECT_EQ(parsed->vehicleId, c.vehicleId);
        EXPECT_DOUBLE_EQ(parsed->vehicleValue1, c.value1);
        EXPECT_DOUBLE_EQ(parsed->vehicleValue2, c.value2);
        EXPECT_EQ(parsed->message, c.message);
        EXPECT_EQ(parsed->damage.size(), c.damageEntries);
    }
    auto tank = ParseStateLine(cases[0].line);
    EXPECT_EQ(tank->attachment, 5);
    EXPECT_EQ(tank->weapon, 16);
    EXPECT_EQ(tank->damage[0], (DamageReport{1, 40.5}));
    EXPECT_EQ(tank->damage[1], (DamageReport{3, 7}));
    auto killed = ParseStateLine(cases[4].line);
    EXPECT_TRUE(killed->dying);
    EXPECT_EQ(killed->killerId, 4);
}

TEST(StateLine, MalformedLinesStopAtTheFieldThatBreaks) {
    struct Case {
        const char* line;
        std::size_t position;
    };
    const Case cases[] = {
        {"1=2=3", 5},                                        // too few fields
        {"1=x=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=0", 2},       // not a number
        {"1=2=3=4=5=6=0=-1=0=07=0=0=0|-1==0=0=0=0", 14},     // negative shot count
        {"1=2=3=4=5=6=0=0=0=99=0=0=0|-1==0=0=0=0", 18},      // weapon 9 with attachment 9
        {"1=2=3=4=5=6=0=0=0=017=0=0=0|-1==0=0=0=0", 18},     // weapon 17 does not exist
        {"1=2=3=4=5=6=0=0=0=07=7=0=0|-1==0=0=0=0", 21},      // skin 7
        {"1=2=3=4=5=6=0=0=0=07=0=1|5|2=0|-1==0=0=0=0", 23},  // damage without its pair
        {"1=2=3=4=5=6=0=0=0=07=0=1|inf=0|-1==0=0=0=0", 23},  // damage that is not finite
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|x==0=0=0=0", 25},       // killer id not a number
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|1|2==0=0=0=0", 25},     // a death field of three parts
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=1", 37},      // a tank rider without tank fields
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=4", 37},      // no such vehicle state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = ParseStateLine(c.line);
        ASSERT_FALSE(parsed);
        EXPECT_FALSE(parsed.error().message.empty());
        EXPECT_EQ(parsed.error().offset, c.position) << parsed.error().ToString();
    }
}

// The server reads every line into the same state: what a line leaves there is what a fresh read
// gives, whatever the line before it held, and an unreadable line is refused alike.
TEST(StateLine, ReadingIntoAUsedStateGivesWhatAFreshReadGives) {
    const char* lines[] = {
        "1=2=3=350.5=12.25=4.5=1=3=0=516=1=1|40.5|3|7=0|-1=Ann: hi there, a long chat line=0.1=0.2=0.3=1=2=45.25=-5.5",
        "1=2=3=4=5=6=0=0=0=00=1=0=0|-1==0=0=0=2=1=120.5",
        "1=2=3=4=5=6=0=0=0=07=1=0=1|4=Bob killed Ann=0=0=0=3",
        "1=2=3=4=5=6=0=0=0=07=0=1|5|2=0|-1==0=0=0=0",
        "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0",
        "1=2=3=4=5=6=0=0=0=07=0=0=0|1|2==0=0=0=0",
    };
    ClientState state;
    std::vector<Field> fields;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(lines); ++i) {
            const char* line = lines[pass == 0 ? i : std::size(lines) - 1 - i];
            SCOPED_TRACE(line);
            auto fresh = ParseStateLine(line);
            auto error = ParseStateLine(line, state, fields);
            ASSERT_EQ(fresh.ok(), !error.has_value());
            if (fresh)
                EXPECT_EQ(state, *fresh);
            else
                EXPECT_EQ(error->offset, fresh.error().offset);
        }
    }
}

TEST(StateLine, OnFootExampleIsBuiltByteForByte) { EXPECT_EQ(BuildStateLine(OnFootExample()), onFootExampleLine); }

// What the builder writes from the game's values, then what the server reads back of it: every
// field as written, numbers within the decimals the table gives them.
TEST(StateLine, EveryLineTheBuilderWritesIsReadBackFieldForField) {
    struct Case {
        const char* name;
        void (*change)(ClientState&);
        const char* line;
    };
    const Case cases[] = {
        {"the example", [](ClientState&) {}, onFootExampleLine},
        {"one-shot events",
         [](ClientState& s) {
             s.shots = 3;
             s.running = true;
             s.damage = {{3, 7.0f}, {10, 12.5f}};
             s.dying = true;
             s.killerId = 10;
             s.message = "Ann: hi";
         },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=3=1=07=0=3|7|10|12.5=1|10=Ann: hi=0=0=0=0"},
        {"attachment 5 on weapon 16 and a skin",
         [](ClientState& s) {
             s.attachment = 5;
             s.weapon = 16;
             s.skin = 1;
         },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=516=1=0=0|-1==0=0=0=0"},
        {"no weapon held",
         [](ClientState& s) {
             s.attachment = 0;
             s.weapon = 0;
         },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=00=0=0=0|-1==0=0=0=0"},
        {"pose angles truncated to three decimals",
         [](ClientState& s) {
             s.spine = 1.23456f;
             s.crouch = -2.5f;
             s.pickup = 90.0009f;
             s.angles[2] = 4.4444f;
         },
         "12.345=1.5=-3.25=-10.5=270.25=4.444=1=0=0=07=0=0=0|-1==1.234=-2.5=90=0"},
        {"died in a vehicle", [](ClientState& s) { s.vehicleState = VehicleState::VehicleDestroyed; },
         "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=3"},
        {"in a tank",
         [](ClientState& s) {
             s.vehicleState = VehicleState::Tank;
             s.angles[0] = 350.55f;
             s.angles[1] = 12.345f;
             s.angles[2] = 2.77f;
             s.vehicleId = 2;
             s.vehicleValue1 = 45.678f;
             s.vehicleValue2 = -5.55f;
         },
         "12.345=1.5=-3.25=350.5=12.34=2.7=1=0=0=07=0=0=0|-1==0=0=0=1=2=45.67=-5.5"},
        {"in a plane",
         [](ClientState& s) {
             s.vehicleState = VehicleState::Plane;
             s.angles[0] = 10.0f;
             s.angles[1] = 20.0f;
             s.angles[2] = 30.0f;
             s.vehicleId = 0;
             s.vehicleValue1 = 55.55f;
         },
         "12.345=1.5=-3.25=10=20=30=1=0=0=07=0=0=0|-1==0=0=0=2=0=55.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientState sent = OnFootExample();
        c.change(sent);
        const std::string line = BuildStateLine(sent);
        EXPECT_EQ(line, c.line);
        auto read = ParseStateLine(line);
        ASSERT_TRUE(read) << read.error().ToString();
        ExpectReadBack(*read, sent);
    }
}

TEST(StateLine, WhatNoReceiverCouldReadIsNotWritten) {
    ClientState s = OnFootExample();
    // A hand-edited settings file must not put a second digit where receivers read one.
    s.attachment = 12;
    EXPECT_EQ(BuildStateLine(s), onFootExampleLine);
    s.attachment = 0;
    // Separators in the message would shift every later field.
    s.message = "a=b|c+d";
    EXPECT_EQ(BuildStateLine(s), "12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1=abcd=0=0=0=0");
}

// The client lines kept as fixtures (and as the state-line fuzzer's seeds): each one the server
// reads is written again by the builder and read back to the same state; the builder's own lines
// come back byte for byte.
TEST(StateLine, FixtureLinesSurviveTheRoundTrip) {
    const struct {
        const char* file;
        bool parses;
        bool builderForm;  // written exactly as the builder writes it
    } fixtures[] = {
        {"onfoot.txt", true, true},
        {"tank.txt", true, true},
        {"plane.txt", true, true},
        {"tank-turret.txt", true, true},
        {"shots-damage-chat.txt", true, true},
        {"died-in-vehicle.txt", true, true},
        {"plane-message-with-equals.txt", true, false},
        {"loose-forms.txt", true, false},
        {"numbers.txt", false, false},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        const std::string line = ReadFixture(std::string("stateline/") + f.file);
        ASSERT_FALSE(line.empty());
        auto first = ParseStateLine(line);
        ASSERT_EQ(first.ok(), f.parses) << (first ? std::string() : first.error().ToString());
        if (!first) continue;
        const std::string written = BuildStateLine(*first);
        if (f.builderForm) {
            EXPECT_EQ(written, line);
        }
        auto second = ParseStateLine(written);
        ASSERT_TRUE(second) << second.error().ToString() << ": " << written;
        ExpectReadBack(*second, *first);
        // Loose forms ("1E-05", a one-digit weapon code) come back in the builder's form, which is
        // then stable.
        if (f.builderForm) {
            EXPECT_EQ(*second, *first);
        }
        EXPECT_EQ(BuildStateLine(*second), written);
    }
}

}  // namespace
}  // namespace kestrune::protocol
