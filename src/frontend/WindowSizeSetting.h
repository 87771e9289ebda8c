#pragma once

#include "engine/platform/Screen.h"

namespace kestrune {

// The window's size is kept between runs in the settings store, under these keys.
inline constexpr const char* windowWidthKey = "windowWidth";
inline constexpr const char* windowHeightKey = "windowHeight";

// The size the last windowed run ended with; 0 × 0 when none was kept (the engine then sizes the
// window to the display, and shrinks a kept size that no longer fits).
engine::WindowSize StoredWindowSize();
// Keeps `size` for the next run; sizes without area are not kept.
void StoreWindowSize(engine::WindowSize size);

}  // namespace kestrune
