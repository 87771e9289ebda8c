#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/ServerConfig.h"
#include "server/net/Admission.h"

// The networking of kestrune-server: one WebSocket and lobby port per match and the web service
// port, all served by one pool of threads. Beast stays inside GameServer.cpp.
namespace kestrune::server {

inline constexpr std::size_t maxFrameBytes = 4096;
// HTTP requests: the request line, the whole header and a body may each be this large at most.
inline constexpr std::size_t maxRequestLineBytes = 4096;
inline constexpr std::size_t maxHeaderBytes = 8 * 1024;
inline constexpr std::size_t maxBodyBytes = 4 * 1024;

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
    // What the process can hold, planned in Open (after raising the descriptor limit).
    const Capacity& Plan() const;
    // Connections by stage and refusals by reason, at this moment; safe from any thread.
    ConnectionCounts Counts() const;
    // Serves until SIGINT or SIGTERM, then closes every connection and returns.
    void Run();

    struct Impl;  // opaque here; the sessions in GameServer.cpp use it

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace kestrune::server
