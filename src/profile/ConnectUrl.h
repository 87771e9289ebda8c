#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/WireError.h"

// The URLs the client opens: the game server's WebSocket and the web service's HTTP endpoints. Every
// host comes from a setting or a server list on the network, and the player name is typed by the
// player, so hosts are checked and path segments percent-encoded before they become part of a URL.

namespace kestrune {

using protocol::WireError;
using protocol::WireResult;

inline constexpr int webServicePort = 8001;
inline constexpr int developmentServerPort = 8000;
inline constexpr std::string_view developmentServerHost = "127.0.0.1";
inline constexpr std::string_view defaultServiceHost = "127.0.0.1";

// The hosts of the three regions' server lists (0 main, 1 China, 2 United States) and of the web
// service's notices and clock, each host or host:port. An empty web host falls back to region 0's.
inline constexpr const char* serverListHostKeys[3] = {"serverListHost0", "serverListHost1", "serverListHost2"};
inline constexpr const char* webHostKey = "webHost";

// A host, or host:port: a name or IPv4 address of letters, digits, "." and "-", or an IPv6 literal in
// brackets, with an optional port of 1 … 65535. Nothing else, so a value from a server list cannot add
// a path, a query, credentials or a second host to the URL built from it.
struct ServerAddress {
    std::string host;  // brackets kept for IPv6
    std::optional<int> port;

    std::string ToString() const;
};
WireResult<ServerAddress> ParseServerAddress(std::string_view text);

// RFC 3986 unreserved characters stay; every other byte becomes %XX. A segment of only "." or ".."
// is encoded whole, so it cannot be taken for a step up the path.
std::string PercentEncodeSegment(std::string_view segment);

// "ws://" + ip + "/server/" + name + "/" + (alliance − 1) + "/" + the protocol version.
WireResult<std::string> BuildConnectUrl(std::string_view ip, std::string_view playerName, int alliance);
// The development server on this machine, port 8000, under "/0/server/".
std::string BuildLocalConnectUrl(std::string_view playerName, int alliance);
// From the settings "ip", "playerName" and "alliance".
WireResult<std::string> ConnectUrlFromSettings(bool localNetworking);

// The web service: host or host:port, port 8001 when none is given.
WireResult<std::string> ServerListUrl(std::string_view regionHost);
WireResult<std::string> NoticeUrl(std::string_view webHost, bool chinese);
WireResult<std::string> ClockUrl(std::string_view webHost);
// A game server's lobby state, at its listed address.
WireResult<std::string> LobbyUrl(std::string_view serverAddress);

// The hosts as the settings hold them, the default for an empty value.
std::string ServerListHostSetting(int region);
std::string WebHostSetting();

}  // namespace kestrune
