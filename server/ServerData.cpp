/*
 * Tells the engine's folder and program searches what to look for. FindGameData runs the search
 * that GameDataSearch describes; main describes it again from the same `given` to word a failure.
 */
#include "server/ServerData.h"

namespace kestrune::server {

engine::DataSearch GameDataSearch(const std::string& given) {
    engine::DataSearch search;
    search.given = given;
    search.variable = "KESTRUNE_ASSETS";
    search.installed = KESTRUNE_DATA_FROM_BINDIR;
    search.inSource = "assets";
    search.marker = "weapons.json";
    return search;
}

engine::DataFound FindGameData(const std::string& given) { return engine::FindDataFolder(GameDataSearch(given)); }

std::string FindGameProgram() {
    return engine::FindSiblingProgram("kestrune", {KESTRUNE_GAMEDIR_FROM_BINDIR}, {KESTRUNE_GAME_IN_BUILD});
}

}  // namespace kestrune::server
