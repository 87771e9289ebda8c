#pragma once

#include "src/profile/PlayerPrefsData.h"

namespace kestrune {

// The values a fresh settings store gets on the first start (the main menu's, or a quick start
// that skips the menu): mouse look at its usual speed and the M9 as side arm. A value the player
// has set is kept.
void ApplyFirstStartValues(PlayerPrefsData& prefs);

}  // namespace kestrune
