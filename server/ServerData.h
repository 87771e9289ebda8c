#pragma once

#include <string>

#include "engine/platform/DataSearch.h"

namespace kestrune::server {

// The game's data folder, as the client finds it: `given` (--assets DIR), $KESTRUNE_ASSETS, the
// installed folder beside this program (../share/games/kestrune), then, in a build folder, the
// source tree's assets/. It holds the weapon catalogue (weapons.json) that damage is checked against.
engine::DataSearch GameDataSearch(const std::string& given);
engine::DataFound FindGameData(const std::string& given);

// The game client (`kestrune`) beside this program: in the same folder, in the installed games/
// folder, or where the build folder makes it (src/). Empty when not found.
std::string FindGameProgram();

}  // namespace kestrune::server
