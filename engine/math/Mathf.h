/*
 * Stateless scalar helpers built in layers. Clamp sits under the clamped blends and Repeat, Repeat
 * under PingPong and DeltaAngle, and DeltaAngle under LerpAngle and MoveTowardsAngle, so a change
 * to a lower one shifts the results of those above. The rounding functions that return int share
 * ToInt for their range handling.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Scalar helpers. Angles are degrees unless a name says radians; Lerp clamps t, LerpUnclamped does not.
struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    // The smallest positive float, not the rounding step near 1: adding it to 1 changes nothing.
    static constexpr float Epsilon = 1.401298e-45f;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends give 0 instead of a division by zero. Reversed ends work because the signs
    // cancel: (20, 10, 15) gives -5 / -10 = 0.5.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    // Returns the target itself once within reach, so steps of 3 from 0 to 10 give 3, 6, 9, 10
    // without overshoot. A negative maxDelta moves away from the target.
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    // Sign of 0 is 1, as the tuned movement code expects.
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float v) { return std::fabs(v); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Pow(float v, float p) { return std::pow(v, p); }
    static float Sin(float radians) { return std::sin(radians); }
    static float Cos(float radians) { return std::cos(radians); }
    static float Tan(float radians) { return std::tan(radians); }
    // Rounding can push a computed sine slightly past 1, where asin would return NaN.
    static float Asin(float v) { return std::asin(Clamp(v, -1.0f, 1.0f)); }
    static float Acos(float v) { return std::acos(Clamp(v, -1.0f, 1.0f)); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float v) { return std::floor(v); }
    static float Ceil(float v) { return std::ceil(v); }
    // Halves round to even, so 2.5 → 2 and 3.5 → 4.
    static float Round(float v) { return std::nearbyint(v); }
    static int RoundToInt(float v) { return ToInt(std::nearbyint(v)); }
    static int FloorToInt(float v) { return ToInt(std::floor(v)); }
    static int CeilToInt(float v) { return ToInt(std::ceil(v)); }
    // A whole float as int: NaN reads as 0 and values past the int range saturate, where a plain
    // cast would be undefined.
    static int ToInt(float whole) {
        if (!(whole == whole)) return 0;
        // The bound is 2^31 because the largest int has no exact float form.
        if (whole >= 2147483648.0f) return std::numeric_limits<int>::max();
        if (whole <= -2147483648.0f) return std::numeric_limits<int>::min();
        return static_cast<int>(whole);
    }
    static bool Approximately(float a, float b) {
        // The tolerance is a millionth of the larger magnitude, with a floor of about 9.5e-7 so
        // that values near zero can still match.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * 1.1920929e-7f);
    }
    // t wrapped into [0, length).
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float PingPong(float t, float length) {
        // One full swing is twice the length: for length 3, t = 4 stays 4 and gives 3 - |4 - 3| =
        // 2, on the way back.
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }
    // Shortest signed difference between two angles, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        // From 350 to 10 the raw -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        // Aiming at current + delta takes the short way round, and the result is not wrapped: 358
        // toward 10 by 5 gives 363.
        return MoveTowards(current, current + delta, maxDelta);
    }
    // An angle in degrees brought into [0, 360).
    static float WrapAngle360(float degrees) {
        // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become
        // 330.
        float a = std::fmod(degrees, 360.0f);
        if (a < 0.0f) a += 360.0f;
        // A tiny negative plus 360 can round to exactly 360, which lies outside the range.
        if (a >= 360.0f) a = 0.0f;
        return a;
    }
};

}  // namespace engine
