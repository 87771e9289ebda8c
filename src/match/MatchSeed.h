#pragma once

#include <cstdint>
#include <optional>

namespace kestrune {

// The seed the match start gives the shared random generator: the wall-clock second (0-59), or the
// value fixed by the command line or a test so that a match can be replayed exactly.
std::uint32_t MatchStartSeed();
void SetMatchSeedOverride(std::optional<std::uint32_t> seed);
// The seed the last match started with (the run's summary reports it).
std::optional<std::uint32_t> LastMatchSeed();

}  // namespace kestrune
