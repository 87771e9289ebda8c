/*
 * Draws numbers from a single state shared by the whole process, so each result depends on the
 * seed and the number of draws before it.
 */
#include "engine/math/Random.h"

namespace engine {
namespace {

struct State {
    std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

// Even seed 0 gives y = 1, avoiding the all-zero state that would yield zeros forever.
void Random::InitState(std::uint32_t seed) {
    State& s = S();
    s.x = seed;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
}

std::uint32_t Random::NextUInt() {
    State& s = S();
    std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ (t ^ (t >> 8));
    return s.w;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Subtracting in 64 bits keeps the widest int range from overflowing.
    std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
}

// A float holds 23 bits exactly, so 1 is reachable.
float Random::value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

}  // namespace engine
