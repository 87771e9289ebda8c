#pragma once

#include <cstdint>

namespace engine {

// The one shared generator (xorshift128), so a seeded run repeats exactly.
struct Random {
    static void InitState(std::uint32_t seed);
    // Upper bound exclusive; returns min when max <= min.
    static int Range(int min, int max);
    // Both bounds inclusive.
    static float Range(float min, float max);
    // In [0, 1].
    static float value();
    static std::uint32_t NextUInt();
};

}  // namespace engine
