#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Result.h"
#include "server/protocol/HouseAdverts.h"

// What one kestrune-server process runs: its matches, its web service and what that lists.
namespace kestrune::server {

struct MatchConfig {
    int port = -1;  // -1: the next free number after the previous match
    int map = 0;
    int mode = 0;
    std::string name;  // display name in the server list; empty: the map's name and the port
    int tanks = -1;    // -1: the map's own count
    int planes = -1;
    // What the server list announces for this match, behind port mapping; empty/0: the server's
    // public address and the bound port.
    std::string publicAddress;
    int publicPort = 0;
    int fillBots = -1;  // soldiers kept in the match by bots; -1: the process's fillBots
};

struct ListedServer {
    std::string address;  // host:port, as players reach it
    std::string name;
};

// What one process lets connections take, and how long each stage of a connection may last.
struct ConnectionLimits {
    int web = 256;             // web service connections open at once
    int joiningPerMatch = 16;  // per match, connections that have not joined yet (its players come on top)
    int perAddress = 8;        // connections from one client address across the process
    std::vector<std::string> trusted = {"127.0.0.1", "::1"};  // addresses without that cap
    double requestSeconds = 5;                                // TCP accepted -> HTTP request complete
    double requestIdSeconds = 5;                              // upgraded -> "requestId"
    double firstStateSeconds = 10;  // "requestId" -> the first state line of the joined player
};

struct ServerConfig {
    std::string listen = "127.0.0.1";
    std::string publicAddress;  // empty: the host the request came to
    int firstPort = 8000;
    int webPort = 8001;  // -1: no web service (a match process of a fleet)
    std::vector<MatchConfig> matches;
    int gameSeconds = 300;
    int countdownSeconds = 15;
    int playerCap = 8;
    int threads = 0;  // 0: one per core
    std::vector<ListedServer> servers;
    std::string noticeEnglish = "Welcome to Kestrune. Have a good match!";
    std::string noticeChinese = "欢迎来到Kestrune，祝你玩得开心！";
    AdvertConfig adverts = DefaultAdverts();
    ConnectionLimits connections;
    int fillBots = 0;       // every match's soldiers kept up by bots (0: no bots), unless it says otherwise
    int maxBots = 16;       // bot processes this server runs at most, over all matches
    std::string botClient;  // the game binary the bots run; empty: the one next to the server
    std::string weapons;    // the weapon catalogue; empty: weapons.json of the game's data folder
    int drainSeconds = 60;  // how long a drain waits for running games
    std::string adminListen = "127.0.0.1:0";  // empty: no admin port
    std::string registry;                     // redis://HOST:PORT; empty: none
    int region = 0;                           // 0-2, the client's three server-list hosts
};

inline constexpr int defaultMatchCount = 3;
inline constexpr int maxMatches = 1024;

ServerConfig DefaultConfig();
// A configuration, or why it was refused.
using ConfigResult = engine::Result<ServerConfig, std::string>;

// Reads a JSON configuration over `base`; keys it does not name keep their values.
ConfigResult ParseConfig(std::string_view json, ServerConfig base);
// Grows or cuts the match list to `count`, new matches cycling through the maps.
void SetMatchCount(ServerConfig& config, int count);
// The admin address as `--admin-listen` and the key "adminListen" give it: "off" is none (empty).
std::string AdminListenSetting(const std::string& text);

}  // namespace kestrune::server
