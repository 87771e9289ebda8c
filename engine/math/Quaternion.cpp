/*
 * Builds, combines and blends rotations, and turns them back into angles. Zero-length vectors and
 * quaternions yield the identity instead of a division by zero. The conversions to and from angles
 * keep recent results in per-thread tables with one entry per slot, so they need no lock, and a
 * collision merely overwrites the older entry.
 */
#include "engine/math/Quaternion.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// Sine and cosine of half an angle. Poses turn bones by the same few angles frame after frame
// (rest poses, held aims, zero), so the last results are kept per thread, keyed by the angle's
// bits: a hit returns exactly what the computation would.
struct HalfTurn {
    float s = 0, c = 1;
};
HalfTurn HalfTurnOf(float degrees) {
    struct Slot {
        std::uint32_t key = 0;
        bool used = false;
        HalfTurn value;
    };
    thread_local Slot slots[1024];
    const std::uint32_t key = std::bit_cast<std::uint32_t>(degrees);
    // The top 10 bits of the product select one of 1024 slots, so the shift and the table size
    // must change together.
    Slot& slot = slots[(key * 2654435761u) >> 22];
    // The used flag tells an empty slot from one holding 0.0f, whose bits are also 0.
    if (slot.used && slot.key == key) return slot.value;
    const double half = static_cast<double>(degrees) * 0.5 * (3.14159265358979323846 / 180.0);
    slot.key = key;
    slot.used = true;
    slot.value = {static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
    return slot.value;
}

// AngleAxis about a unit axis, which needs no normalising: the same values, bit for bit.
Quaternion AboutUnitAxis(float degrees, Vector3 n) {
    const HalfTurn h = HalfTurnOf(degrees);
    return {n.x * h.s, n.y * h.s, n.z * h.s, h.c};
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // Without a direction there is nothing to turn about, whatever the angle.
    if (n.sqrMagnitude() == 0) return identity();
    return AboutUnitAxis(degrees, n);
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Kept like HalfTurnOf, whole: a crowd of soldiers holds many poses of its own.
    struct Slot {
        std::uint32_t key[3] = {};
        bool used = false;
        Quaternion value;
    };
    thread_local Slot slots[1024];
    const std::uint32_t key[3] = {std::bit_cast<std::uint32_t>(xDeg), std::bit_cast<std::uint32_t>(yDeg),
                                  std::bit_cast<std::uint32_t>(zDeg)};
    // The different multipliers make the order of the angles count, so (10, 20, 0) and (20, 10, 0)
    // do not collide by design as they would under a plain xor.
    Slot& slot = slots[((key[0] ^ key[1] * 3u ^ key[2] * 5u) * 2654435761u) >> 22];
    if (slot.used && slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) return slot.value;
    // The rightmost factor acts first. These calls write only to HalfTurnOf's own table, so the
    // slot reference stays good.
    slot.value = AboutUnitAxis(yDeg, Vector3::up()) * AboutUnitAxis(xDeg, Vector3::right()) *
                 AboutUnitAxis(zDeg, Vector3::forward());
    slot.used = true;
    for (int i = 0; i < 3; ++i) slot.key[i] = key[i];
    return slot.value;
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

// Dividing the conjugate by the squared length also inverts quaternions that are not of unit
// length: (0, 0, 0, 2) has n = 4 and gives w = 0.5, and the product is 1.
Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n < 1e-20f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

namespace {

// Expects three perpendicular unit axes. Each branch first finds a component known to be large and
// divides by s, four times that component, so the divisor stays well away from zero.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    // Columns of the rotation matrix are the rotated axes.
    float m00 = right.x, m01 = up.x, m02 = forward.x;
    float m10 = right.y, m11 = up.y, m12 = forward.y;
    float m20 = right.z, m21 = up.z, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // The trace equals 4w² - 1, so a positive one means |w| > 0.5. The identity has trace 3, s = 4
    // and w = 1; a half turn about Y has trace -1 and takes the m11 branch with y = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    // Here the cross product and 1 + d both vanish, so the general formula below has no axis to
    // offer.
    if (d <= -1.0f + 1e-7f) {
        // Opposite: any axis at right angles will do.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // The first cross product vanishes when a lies along X; the up axis is then at right
        // angles to it.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin θ and 1 + d is 1 + cos θ, which is the half-angle
    // quaternion up to a common factor. From +X to +Y this is (0, 0, 1, 1), normalised to 90°
    // about Z.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // With up parallel to forward there is no right axis, so the shortest turn from +Z is used and
    // up is ignored.
    if (r.sqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward(), f);
    r.Normalize();
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

// The absolute value treats q and -q as one rotation, and the doubling is needed because
// quaternions lie half the rotation angle apart.
float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    // Rotations closer than about 0.16° report exactly 0, which RotateTowards tests for.
    if (d > 1.0f - 1e-6f) return 0.0f;
    return 2.0f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    // Negating b keeps its rotation but makes the blend take the shorter arc.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = Normalize(a);
    b = Normalize(b);
    double d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // As the angle nears zero so does its sine, which the weights divide by; a linear blend is
    // almost the same there.
    if (d > 0.9995) return LerpUnclamped(a, b, t);
    double theta = std::acos(d);
    double s = std::sin(theta);
    // For rotations 90° apart theta is 45°, and at t = 0.5 both weights are 0.3827 / 0.7071 =
    // 0.541.
    float wa = static_cast<float>(std::sin((1.0 - t) * theta) / s);
    float wb = static_cast<float>(std::sin(t * theta) / s);
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    // Snaps to the target and avoids dividing by zero below.
    if (angle == 0.0f) return to;
    // With 90° to go and a limit of 30, t is 1/3. The cap at 1 prevents overshoot, while a
    // negative limit turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::eulerAngles() const {
    // Kept like HalfTurnOf: the same rotations are read back frame after frame.
    struct Slot {
        std::uint32_t key[4] = {};
        bool used = false;
        Vector3 value;
    };
    thread_local Slot slots[256];
    const std::uint32_t key[4] = {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                                  std::bit_cast<std::uint32_t>(z), std::bit_cast<std::uint32_t>(w)};
    // A shift of 24 leaves 8 bits for the 256 slots.
    Slot& slot = slots[((key[0] ^ key[1] * 3u ^ key[2] * 5u ^ key[3] * 7u) * 2654435761u) >> 24];
    if (slot.used && slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2] && slot.key[3] == key[3])
        return slot.value;
    slot.value = EulerOf(*this);
    slot.used = true;
    for (int i = 0; i < 4; ++i) slot.key[i] = key[i];
    return slot.value;
}

Vector3 Quaternion::EulerOf(Quaternion raw) {
    // The matrix elements below hold only for unit length.
    Quaternion q = Normalize(raw);
    double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Elements of R = Ry · Rx · Rz that the order exposes: m12 = -sin(pitch).
    double m12 = 2.0 * (qy * qz - qw * qx);
    double m02 = 2.0 * (qx * qz + qw * qy);
    double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
    double m10 = 2.0 * (qx * qy + qw * qz);
    double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    double m20 = 2.0 * (qx * qz - qw * qy);
    double sinPitch = -m12;
    // Rounding can push the sine just past ±1, where asin returns NaN.
    if (sinPitch > 1.0) sinPitch = 1.0;
    if (sinPitch < -1.0) sinPitch = -1.0;
    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    double pitch = std::asin(sinPitch);
    double yaw, roll;
    // Within about 0.06° of straight up or down, yaw and roll turn about the same axis and the
    // elements used below shrink toward zero. The whole turn is given to yaw, read from elements
    // that stay large.
    if (std::fabs(sinPitch) > 0.9999995) {
        roll = 0.0;
        yaw = std::atan2(-m20, m00);
    } else {
        // Both arguments carry the same factor, the cosine of the pitch, which is positive here
        // and cancels out in atan2.
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    }
    // Negative angles wrap round, so a pitch of -30 is returned as 330.
    return {Mathf::WrapAngle360(static_cast<float>(pitch * toDeg)),
            Mathf::WrapAngle360(static_cast<float>(yaw * toDeg)),
            Mathf::WrapAngle360(static_cast<float>(roll * toDeg))};
}

}  // namespace engine
