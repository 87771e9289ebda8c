#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/WireError.h"

// What the client reads from the web service's and the game servers' HTTP replies, as plain
// functions of the reply's text: the server list, a server's lobby, the notice and the clock. The
// components that show them call these, so what the fuzz target reaches is what the player sees.

namespace kestrune {

using protocol::WireError;
using protocol::WireResult;

// A reply without its enclosing first and last character; empty when it has fewer than two.
std::string StripEnclosing(std::string_view body);

struct ListedServer {
    std::string address;
    std::string name;
};
// Whether a server list text (without its enclosing characters) replaces the list shown: it has at
// least three "+"-separated parts. A shorter one leaves the last list standing.
bool ListsServers(std::string_view message);
// The entries of a server list text ("address|name" joined by "+"); entries that are not exactly
// two parts are skipped.
std::vector<ListedServer> ParseServerEntries(std::string_view message);

// The maps a lobby answer can name, by index (Shipment, Warehouse, Town, Desert, Village).
inline constexpr int lobbyMapCount = 5;
struct LobbyReply {
    // The map's index; without a valid one the rest of the answer is not read.
    std::optional<int> map;
    std::string players;  // the second part as sent, shown in the row's Join button
    std::optional<int> mode;
};
// A lobby answer without its enclosing characters, "map|players|mode". An error when it has fewer
// than two "|"-separated parts; then the row shows nothing of it, not even the ping.
WireResult<LobbyReply> ParseLobbyReply(std::string_view text);

// A notice reply: its text without the enclosing characters (two characters are an empty notice).
// An error when it is shorter.
WireResult<std::string> ParseNoticeReply(std::string_view body);
// The link of a popup text: from the first "http" up to the first two spaces after it; the rest of
// the text when there are none (so the button stays, with no link). Nothing without "http".
std::optional<std::string> PopupLink(const std::string& text);

// The web service's clock: decimal seconds, optionally followed by "." and a fraction. Nothing when
// the text before the first "." is not a whole signed 64-bit number.
std::optional<std::int64_t> ParseServerTime(std::string_view body);

}  // namespace kestrune
