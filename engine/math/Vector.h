/*
 * Provides the value types for 2D and 3D vectors and for colours, with the arithmetic and geometry
 * built on them. The longer operations rest on a few small ones: lengths come from sqrMagnitude,
 * and the clamped blends limit t before interpolating. Functions that divide by a length first
 * deal with a zero or tiny one, while the plain division operators do not check. Vectors compare
 * with a tolerance and colours exactly.
 */
#pragma once

#include "engine/math/Mathf.h"

#include <cmath>

namespace engine {

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // A vector of length 1e-5 or less has no dependable direction and gives zero, so the
        // result is either unit length or exactly zero.
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t outside 0 to 1 extrapolates: from 0 to 10 with t = 1.5 gives 15, where Lerp would stop at
    // 10.
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        float m = v.magnitude();
        // The m > 0 test matters when maxLength is negative: a zero vector would then pass the
        // first test and be divided by zero.
        return m > maxLength && m > 0 ? Vector2{v.x / m * maxLength, v.y / m * maxLength} : v;
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
        Vector2 d{target.x - current.x, target.y - current.y};
        float m = d.magnitude();
        // Landing on target exactly prevents overshoot and lets repeated calls finish. From (0,0)
        // to (3,4) the distance is 5: a maxDelta of 2 gives (1.2, 1.6), and 5 or more gives the
        // target. A negative maxDelta moves away from it, and the m == 0 test then avoids dividing
        // by zero.
        if (m <= maxDelta || m == 0) return target;
        return {current.x + d.x / m * maxDelta, current.y + d.y / m * maxDelta};
    }

    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Equal when closer than 1e-5, as the game compares positions.
    bool operator==(Vector2 o) const { return Vector2{x - o.x, y - o.y}.sqrMagnitude() < 1e-10f; }
    // Because of the tolerance, equality does not chain: x values 0, 0.8e-5 and 1.6e-5 are equal
    // to their neighbours, yet the first and last differ.
    bool operator!=(Vector2 o) const { return !(*this == o); }
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of use: a Vector2 can be passed wherever a Vector3 is expected, and
    // lands on the z = 0 plane.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    void Normalize() { *this = normalized(); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Returns a reference, so v[1] = 5 writes y. Indexes run from 0 to 2; there is no range check,
    // and any value other than 0 or 1 reaches z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: right cross up is forward (0,0,1), and up cross
    // right is back. Parallel inputs give zero.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.magnitude();
        if (m <= maxDelta || m == 0) return target;
        return current + d / m * maxDelta;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float m = v.magnitude();
        return m > maxLength && m > 0 ? v / m * maxLength : v;
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float d = Dot(onNormal, onNormal);
        // Dividing by the squared length means onNormal need not be unit length: (3,4,0) onto
        // (2,0,0) is 6 / 4 times (2,0,0), which is (3,0,0). A near-zero onNormal gives zero, so
        // ProjectOnPlane then returns v unchanged.
        return d < 1e-12f ? Vector3{} : onNormal * (Dot(v, onNormal) / d);
    }
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    // Unlike Project, this needs a unit normal. (1,-1,0) against (0,1,0) has dot -1 and gives
    // (1,1,0); with (0,2,0) the result would be (1,7,0).
    static Vector3 Reflect(Vector3 direction, Vector3 normal) {
        return direction - normal * (2.0f * Dot(direction, normal));
    }
    // Unsigned angle in degrees, 0…180.
    static float Angle(Vector3 a, Vector3 b) {
        // The root of the product equals the product of both lengths, at the cost of one square
        // root instead of two.
        float denom = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (denom < 1e-15f) return 0;
        // Rounding can push the quotient just past 1 for parallel vectors, where acos would return
        // NaN; the clamp prevents that.
        return std::acos(Mathf::Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // The axis only decides the sign. From right to up is 90 about forward and -90 about back.
    // When the cross product is zero or perpendicular to the axis, the angle stays positive, so
    // opposite vectors give 180.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        float angle = Angle(from, to);
        return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
    }
    static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Equal when closer than 1e-5, as the game compares positions.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Color {
    // Alpha defaults to 1, so a default Color is opaque black, not clear.
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t) {
        t = Mathf::Clamp01(t);
        // Alpha blends separately from the colour channels: halfway from clear to white is (0.5,
        // 0.5, 0.5, 0.5), a half-transparent grey.
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    bool operator==(const Color&) const = default;
};

}  // namespace engine
