#pragma once

#include <string_view>

namespace kestrune {

// The library name recorded for the game's own record types. Profiles and settings of earlier
// installations carry exactly this name, and the runtime resolves types by it, so it must not change.
inline constexpr std::string_view gameLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

}  // namespace kestrune
