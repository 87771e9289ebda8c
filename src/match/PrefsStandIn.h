#pragma once

// Kept only while code still includes it; the settings store itself is src/profile/MyPlayerPrefs.h.
#include "src/profile/MyPlayerPrefs.h"
