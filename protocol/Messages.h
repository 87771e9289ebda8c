#pragma once

#include <string>
#include <string_view>

#include "protocol/WireError.h"

// The messages around the state line and the snapshot: what the client sends before it has an id,
// the id message that answers it, the server's refusal of a line, and the lobby answer of the web
// service.
namespace kestrune::protocol {

inline constexpr std::string_view requestIdMessage = "requestId";
inline constexpr std::string_view invalidFormatMessage = "invalid format";
inline constexpr std::string_view protocolVersion = "2.5";

// Player ids besides real ones: not yet assigned, and the two refusals an id message can carry.
inline constexpr int unassignedPlayerId = -1;
inline constexpr int idServerFull = -2;
inline constexpr int idClientTooOld = -3;

enum class ServerMessageKind { IdMessage, InvalidFormat, Snapshot };
// Exactly two "|" and no "+" make an id message; "invalid format" is ignored; anything else is a
// snapshot.
ServerMessageKind ClassifyServerMessage(std::string_view message);

struct IdMessage {
    int id = unassignedPlayerId;
    int mapNum = 0;
    int gameMode = 0;
};
// id "|" map "|" mode, each a decimal integer.
void AppendIdMessage(std::string& out, const IdMessage& message);
WireResult<IdMessage> ParseIdMessage(std::string_view message);

// Lobby answer body: map "|" players "|" mode, with one enclosing character at each end.
std::string BuildLobby(int map, int players, int mode);

}  // namespace kestrune::protocol
