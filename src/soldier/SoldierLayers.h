#pragma once

namespace kestrune {

// Hit zones answer ray casts and overlap queries only: they meet nothing in the simulation, which
// also keeps a crowd of soldiers from paying for trigger pairs every physics step.
inline constexpr int kHitboxLayer = 9;
// Name tags turn to the player's camera; the overhead map cameras leave this layer out so a tag
// never shows on the map.
inline constexpr int kNameTagLayer = 10;

}  // namespace kestrune
