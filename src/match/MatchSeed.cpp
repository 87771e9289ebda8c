/*
 * Picks a match's seed, from the override if set, else the clock, and remembers it for later
 * reading.
 */
#include "src/match/MatchSeed.h"

#include <chrono>

namespace kestrune {

namespace {
std::optional<std::uint32_t> seedOverride;
std::optional<std::uint32_t> lastSeed;
}  // namespace

std::uint32_t MatchStartSeed() {
    // The override is used as given, without the modulo, and stays set for later matches.
    if (seedOverride) return *(lastSeed = seedOverride);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    lastSeed = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count() % 60);
    return *lastSeed;
}

std::optional<std::uint32_t> LastMatchSeed() { return lastSeed; }

void SetMatchSeedOverride(std::optional<std::uint32_t> seed) { seedOverride = seed; }

}  // namespace kestrune
