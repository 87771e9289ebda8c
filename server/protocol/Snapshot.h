#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/StateLine.h"

// The server snapshot: one record per player, then the kill feed, the score list and the game
// timer, sections joined by "+". Clients read at most 1024 bytes of a message, so the builder
// trades number precision and then old feed lines for room; the bounds below keep even the
// tightest form within the limit (see SnapshotBoundTest).
namespace kestrune::server {

inline constexpr std::size_t maxMessageBytesOnWire = 1024;
inline constexpr int maxPlayersPerMatch = 8;
inline constexpr std::size_t maxNameBytes = 24;
inline constexpr unsigned idRange = 256;  // ids are 0..255: two hexadecimal digits, three decimal
inline constexpr double positionLimit = 9999.999;
inline constexpr double angleLimit = 999.999;
inline constexpr double damageLimit = 9999.999;
inline constexpr long long maxShotCount = 99;
inline constexpr unsigned shotCodeRange = 1000;
inline constexpr long long maxPlayerScore = 9999;
inline constexpr long long maxTeamScore = 99999;

// Another player as the receiver sees it.
struct PlayerView {
    unsigned id = 0;
    std::string_view name;
    const ClientState* state = nullptr;
    long long shotCount = 0;  // shots reported since the receiver's previous snapshot
    unsigned shotCode = 0;    // changes with every new report
    std::string_view attackerName;  // who last damaged this player, shown with a zero amount
    long long attackerId = -1;
};

// The receiver's own record: only the damage it took since its previous snapshot matters.
struct OwnView {
    unsigned id = 0;
    std::string_view name;
    double damage = 0;
    std::string_view attackerName;
    long long attackerId = -1;
};

struct ScoreItem {
    long long key = 0;  // -1 and -2: team totals; otherwise a player id
    long long score = 0;
};

struct SnapshotInput {
    std::vector<PlayerView> others;
    bool hasOwn = false;
    OwnView own;
    std::vector<std::string_view> feed;  // oldest first
    std::vector<ScoreItem> scores;
    long long timer = 0;
};

// Builds into `out` (cleared first). Returns the form it had to use: 0 is the fullest (three
// decimals, every record's damage field with its last attacker), 1 drops the attackers from other
// players' records (only the receiver's own is read), 2, 3 and 4 keep two, one and no decimals.
int BuildSnapshot(const SnapshotInput& input, std::string& out, std::size_t maxBytes = maxMessageBytesOnWire);

// Lobby answer body: map "|" players "|" mode, with one enclosing character at each end.
std::string BuildLobby(int map, int players, int mode);

}  // namespace kestrune::server
