#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// The game's icon, drawn in code so the window's icon and the installed PNGs (written at build time
// by kestrune-icon) are one picture: a bird swept across a sight ring on a dark rounded square.
// RGBA, `size` × `size`, top row first, straight (not premultiplied) alpha.
std::vector<std::uint8_t> DrawGameIcon(int size);

}  // namespace kestrune
