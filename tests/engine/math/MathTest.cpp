/*
 * Pins down the conventions of the math types: angles in degrees, x to the right, y up and z
 * forward, and how interpolation, rounding and random ranges treat their limits. Vectors are
 * compared within a tolerance and Euler angles modulo a full turn. Rotations are compared as
 * quaternions where different angles may describe the same one.
 */
#include "engine/math/Math.h"
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

// Compares Euler angles as angles: 359.99 and 0 are the same.
void ExpectSameAngles(Vector3 a, Vector3 b, float eps = 2e-3f) {
    // DeltaAngle gives the shortest signed difference, so 359.999 and 0 are 0.001 apart and pass,
    // where a plain subtraction would give almost 360.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Mathf::DeltaAngle(a[i], b[i]), 0.0f, eps) << a << " vs " << b;
}

}  // namespace

TEST(Quaternion, KnownRotationsOfForward) {
    // Positive yaw turns forward to the right and positive pitch tips it down. Roll leaves it
    // alone, because forward is the axis of roll.
    struct Case {
        Vector3 euler;
        Vector3 expected;
    } cases[] = {
        {{0, 90, 0}, {1, 0, 0}},   {{90, 0, 0}, {0, -1, 0}},  {{-90, 0, 0}, {0, 1, 0}},
        {{0, -90, 0}, {-1, 0, 0}}, {{0, 180, 0}, {0, 0, -1}}, {{0, 0, 90}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler" << c.euler);
        ExpectNear(Quaternion::Euler(c.euler) * Vector3::forward(), c.expected);
    }
    // Roll therefore needs another vector to show its sign: 90 degrees carries right to up.
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Quaternion, EulerOrderIsYawPitchRoll) {
    // The rightmost factor acts first: roll about forward, then pitch about right, then yaw about
    // up. Euler takes the same angles as pitch, yaw, roll.
    Quaternion composed = Quaternion::AngleAxis(30, Vector3::up()) * Quaternion::AngleAxis(20, Vector3::right()) *
                          Quaternion::AngleAxis(10, Vector3::forward());
    EXPECT_TRUE(Quaternion::Euler(20, 30, 10) == composed);
}

TEST(Quaternion, EulerAnglesRoundTripIntoZeroTo360) {
    // At a pitch of 90 only the difference of yaw and roll matters, so 30 and 20 come back as yaw
    // 10. At -90 it is their sum, 50.
    struct Case {
        Vector3 in;
        Vector3 expected;
    } cases[] = {
        {{-10, 270, 0}, {350, 270, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 450, 0}, {0, 90, 0}},
        {{-45, -45, -45}, {315, 315, 315}},
        {{89, 10, 5}, {89, 10, 5}},
        {{0, 720.5f, 0}, {0, 0.5f, 0}},
        {{30, 380, -370}, {30, 20, 350}},
        {{90, 30, 0}, {90, 30, 0}},
        {{-90, 30, 0}, {270, 30, 0}},
        // Pitch at ±90°: roll folds into yaw and is reported as 0.
        {{90, 30, 20}, {90, 10, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler" << c.in);
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            // The upper end is excluded: a full turn has to be reported as 0, not as 360.
            EXPECT_LT(e[i], 360.0f);
        }
        ExpectSameAngles(e, c.expected);
        // Holds even where the angles themselves changed, as in the folded cases: the rotation
        // must be the same.
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in));
    }
}

TEST(Quaternion, LookRotationOfAxesAndOblique) {
    // The directions need not have length 1, so the result is compared with the normalized one.
    // Straight up and down, where yaw is undetermined, must give yaw 0.
    struct Case {
        Vector3 forward;
        Vector3 euler;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}},   {{0, 0, -1}, {0, 180, 0}}, {{1, 0, 0}, {0, 90, 0}}, {{-1, 0, 0}, {0, 270, 0}},
        {{0, 1, 0}, {270, 0, 0}}, {{0, -1, 0}, {90, 0, 0}},  {{1, 0, 1}, {0, 45, 0}}, {{0, 1, 1}, {315, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "forward " << c.forward);
        Quaternion q = Quaternion::LookRotation(c.forward);
        ExpectNear(q * Vector3::forward(), c.forward.normalized());
        ExpectSameAngles(q.eulerAngles(), c.euler);
    }
    Quaternion oblique = Quaternion::LookRotation({1, 2, 3});
    ExpectNear(oblique * Vector3::forward(), Vector3{1, 2, 3}.normalized());
    EXPECT_NEAR(Vector3::Dot(oblique * Vector3::right(), Vector3::up()), 0.0f, 1e-5f);  // no roll
    // The dot product above would also be zero for an upside-down result; this rules that out.
    EXPECT_GT((oblique * Vector3::up()).y, 0.0f);
    // A zero vector has no direction, so the result is the identity.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());
}

TEST(Quaternion, InterpolationAngleAndRotateTowards) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    EXPECT_TRUE(Quaternion::Lerp(a, b, 2.0f) == b);  // t clamped
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30)), 30.0f, 1e-3f);
    // A step larger than the 90 degrees left stops at the target instead of passing it.
    EXPECT_TRUE(Quaternion::RotateTowards(a, b, 120) == b);
    // Shorter arc even when the signs of the two differ.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // negB is the same rotation as b with all signs flipped. Blending the components without
    // correcting the sign would give 135 degrees here instead of 45.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Lerp(a, negB, 0.5f)), 45.0f, 1e-2f);
    EXPECT_TRUE(Quaternion::Inverse(b) * b == Quaternion::identity());
    ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
}

TEST(Mathf, LerpClampsAndUnclampedDoesNot) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
    ExpectNear(Vector3::Lerp({0, 0, 0}, {2, 2, 2}, -1), {0, 0, 0});
    ExpectNear(Vector3::LerpUnclamped({0, 0, 0}, {2, 2, 2}, -1), {-2, -2, -2});
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4.
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
    // Casting NaN or a value outside the range of int is undefined in C++, so these functions need
    // fixed answers: 0 for NaN and the nearest limit for the rest.
    EXPECT_EQ(Mathf::RoundToInt(std::nanf("")), 0);
    EXPECT_EQ(Mathf::FloorToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Mathf::CeilToInt(-1e20f), std::numeric_limits<int>::min());
}

TEST(Random, SameSeedSameSequenceAndBounds) {
    Random::InitState(42);
    int a[8];
    for (int& v : a) v = Random::Range(0, 5);
    // The generator's state is static, so seeding again restarts the sequence, and the second loop
    // has to draw with the same bounds to match.
    Random::InitState(42);
    for (int v : a) EXPECT_EQ(v, Random::Range(0, 5));
    // The two overloads differ at the top: the int range excludes its upper bound, the float range
    // includes it.
    for (int i = 0; i < 1000; ++i) {
        int r = Random::Range(-3, 3);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 3);
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    // An empty int range gives its lower bound.
    EXPECT_EQ(Random::Range(4, 4), 4);
}
