#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/arena/SoldierData.h"

namespace kestrune {

class NetworkManager;

// Keys of the team headers in a scoreboard block; every other key is a player id.
inline constexpr int teamOneKey = -1;
inline constexpr int teamTwoKey = -2;

// Both teams' blocks of the scoreboard: each headed by its total, then key → score per player.
using ScoreBlocks = std::array<std::vector<std::pair<int, int>>, 2>;

// The two team blocks of the player table, each headed by its total (team 1: even ids under
// `teamOneKey`, team 2: odd ids under `teamTwoKey`), then every player of the team with its score,
// in table order.
ScoreBlocks TeamBlocks(const std::map<int, SoldierData>& table);
// The same into `blocks`, whose storage is kept: the HUD's scores are rebuilt every frame.
void TeamBlocks(const std::map<int, SoldierData>& table, ScoreBlocks& blocks);

// One line of the scoreboard: a team header, a player, or the empty line that closes a block.
struct ScoreboardRow {
    std::string name;
    std::string score;
};

// The rows the scoreboard shows for two team blocks, in the order of its two columns: the own row
// marked, ids without a name left out, an empty row after each block.
std::vector<ScoreboardRow> ScoreboardRows(const NetworkManager& manager, const ScoreBlocks& blocks);
// The same for the match: the player table, which holds every score of an offline match, or online
// the blocks of the last snapshot.
std::vector<ScoreboardRow> ScoreboardRows(const NetworkManager& manager);

}  // namespace kestrune
