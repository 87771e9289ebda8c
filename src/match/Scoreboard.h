#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/match/SoldierData.h"

namespace kestrune {

class NetworkManager;

// Keys of the team headers in a scoreboard block; every other key is a player id.
inline constexpr int teamOneKey = -1;
inline constexpr int teamTwoKey = -2;

// The two team blocks of the player table, each headed by its total (team 1: even ids under
// `teamOneKey`, team 2: odd ids under `teamTwoKey`), then every player of the team with its score,
// in table order.
std::array<std::vector<std::pair<int, int>>, 2> TeamBlocks(const std::map<int, SoldierData>& table);

// One line of the scoreboard: a team header, a player, or the empty line that closes a block.
struct ScoreboardRow {
    std::string name;
    std::string score;
};

// The rows the scoreboard shows for the match's player table, in the order of its two columns: a
// block per team, the own row marked, ids without a name left out.
std::vector<ScoreboardRow> ScoreboardRows(const NetworkManager& manager);

}  // namespace kestrune
