#include "server/protocol/StateLine.h"

#include <gtest/gtest.h>

namespace kestrune::server {
namespace {

TEST(StateLine, TheOnFootExampleReadsField_by_field) {
    auto parsed = ParseStateLine("12.345=1.5=-3.25=-10.5=270.25=0=1=0=0=07=0=0=0|-1==0=0=0=0");
    ASSERT_TRUE(parsed) << parsed.error;
    const ClientState& s = *parsed.value;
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
        {"1=2=3=350.5=12.25=4.5=1=3=0=516=1=1|40.5|3|7=0|-1=Ann: hi=0.1=0.2=0.3=1=2=45.25=-5.5",
         VehicleState::Tank, 2, 45.25, -5.5, "Ann: hi", 2},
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
        ASSERT_TRUE(parsed) << parsed.error;
        EXPECT_EQ(parsed.value->vehicleState, c.vehicle);
        EXPECT_EQ(parsed.value->vehicleId, c.vehicleId);
        EXPECT_DOUBLE_EQ(parsed.value->vehicleValue1, c.value1);
        EXPECT_DOUBLE_EQ(parsed.value->vehicleValue2, c.value2);
        EXPECT_EQ(parsed.value->message, c.message);
        EXPECT_EQ(parsed.value->damage.size(), c.damageEntries);
    }
    auto tank = ParseStateLine(cases[0].line);
    EXPECT_EQ(tank.value->attachment, 5);
    EXPECT_EQ(tank.value->weapon, 16);
    EXPECT_EQ(tank.value->damage[0].target, 1);
    EXPECT_DOUBLE_EQ(tank.value->damage[0].damage, 40.5);
    EXPECT_EQ(tank.value->damage[1].target, 3);
    auto killed = ParseStateLine(cases[4].line);
    EXPECT_TRUE(killed.value->dying);
    EXPECT_EQ(killed.value->killerId, 4);
}

TEST(StateLine, MalformedLinesStopAtTheFieldThatBreaks) {
    struct Case {
        const char* line;
        std::size_t position;
    };
    const Case cases[] = {
        {"1=2=3", 5},                                                 // too few fields
        {"1=x=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=0", 2},                // not a number
        {"1=2=3=4=5=6=0=-1=0=07=0=0=0|-1==0=0=0=0", 14},              // negative shot count
        {"1=2=3=4=5=6=0=0=0=99=0=0=0|-1==0=0=0=0", 18},               // weapon 9 with attachment 9
        {"1=2=3=4=5=6=0=0=0=017=0=0=0|-1==0=0=0=0", 18},              // weapon 17 does not exist
        {"1=2=3=4=5=6=0=0=0=07=7=0=0|-1==0=0=0=0", 21},               // skin 7
        {"1=2=3=4=5=6=0=0=0=07=0=1|5|2=0|-1==0=0=0=0", 23},           // damage without its pair
        {"1=2=3=4=5=6=0=0=0=07=0=1|inf=0|-1==0=0=0=0", 23},           // damage that is not finite
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|x==0=0=0=0", 25},                // killer id not a number
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=1", 37},               // a tank rider without tank fields
        {"1=2=3=4=5=6=0=0=0=07=0=0=0|-1==0=0=0=4", 37},               // no such vehicle state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = ParseStateLine(c.line);
        EXPECT_FALSE(parsed);
        EXPECT_FALSE(parsed.error.empty());
        EXPECT_EQ(parsed.position, c.position);
    }
}

}  // namespace
}  // namespace kestrune::server
