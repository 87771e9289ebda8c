#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/ServerConfig.h"

// The networking of kestrune-server: one WebSocket and lobby port per match and the web service
// port, all served by one pool of threads. Beast stays inside GameServer.cpp.
namespace kestrune::server {

inline constexpr std::size_t maxFrameBytes = 4096;
inline constexpr int maxConnectionsPerMatch = 64;
inline constexpr int maxConnections = 16384;

class GameServer {
public:
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds every port; false with `error` when one cannot be opened.
    bool Open(std::string& error);
    std::vector<int> MatchPorts() const;
    int WebPort() const;
    // Serves until SIGINT or SIGTERM, then closes every connection and returns.
    void Run();

    struct Impl;  // opaque here; the sessions in GameServer.cpp use it

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace kestrune::server
