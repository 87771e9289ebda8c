#pragma once

#include <iterator>

namespace kestrune {

// The primaries an offline bot draws from at each respawn, all equally likely. The soldier's
// weapon list must hold every one of them.
inline constexpr int botWeaponDraws[] = {0, 8, 12, 7, 10, 1, 3, 11, 13, 15};
inline constexpr int botWeaponDrawCount = static_cast<int>(std::size(botWeaponDraws));

}  // namespace kestrune
