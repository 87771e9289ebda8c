#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/ServerConfig.h"
#include "server/net/Admission.h"
#include "server/ops/Metrics.h"
#include "server/protocol/Match.h"

// The networking of kestrune-server: one WebSocket and lobby port per match and the web service
// port, all served by one pool of threads. Beast stays inside GameServer.cpp.
namespace kestrune::server {

inline constexpr std::size_t maxFrameBytes = 4096;
// HTTP requests: the request line, the whole header and a body may each be this large at most.
inline constexpr std::size_t maxRequestLineBytes = 4096;
inline constexpr std::size_t maxHeaderBytes = 8 * 1024;
inline constexpr std::size_t maxBodyBytes = 4 * 1024;

// One match as the registry, the fleet and the metrics see it.
struct MatchStatus {
    int port = 0;         // the port it listens on
    std::string address;  // what players are told: the public address and port
    int publicPort = 0;
    std::string name;
    int map = 0;
    int mode = 0;
    int players = 0;
    int cap = 0;
    int connections = 0;
    RefusalCounts refusals;
};

class GameServer {
public:
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds every port; false with `error` when one cannot be opened.
    bool Open(std::string& error);
    std::vector<int> MatchPorts() const;
    int WebPort() const;  // -1 without a web service
    // What the process can hold, planned in Open (after raising the descriptor limit).
    const Capacity& Plan() const;
    // Connections by stage and refusals by reason, at this moment; safe from any thread.
    ConnectionCounts Counts() const;
    // Serves until stopped. The first SIGTERM or SIGINT drains: joins are refused, every match
    // is told, running games play to their end (at most drainSeconds), then every client gets a
    // close frame. A second signal stops at once. SIGHUP runs the reload hook.
    void Run();

    // Any thread, any time.
    std::vector<MatchStatus> Matches() const;
    bool Ready() const;
    // Since the first event loop last turned (its 100 ms tick); the watchdog pings only while small.
    double SecondsSinceHeartbeat() const;
    bool Draining() const;
    ServerMetrics& Metrics();
    void Drain();
    // The lists the web service serves; the matches are not touched.
    void ReplaceLists(std::vector<ListedServer> servers, std::string noticeEnglish, std::string noticeChinese,
                      AdvertConfig adverts);
    // Matches of other processes, from the registry, listed after this process's own.
    void SetRegisteredServers(std::vector<ListedServer> servers);
    // The region's notices from the registry; empty: this process's own.
    void SetRegisteredNotices(std::string english, std::string chinese);
    // What match `index` announces, e.g. from the fleet's port mapping; empty/0 keeps the configured.
    void SetPublicEndpoint(std::size_t index, const std::string& address, int port);

    // Set before Run. Drain hooks run once, on a server thread, when a drain begins; they must
    // not block (the registry's leave, systemd's STOPPING, stopping server-side bots).
    void OnDrain(std::function<void()> hook);
    void OnReload(std::function<void()> hook);

    struct Impl;  // opaque here; the sessions in GameServer.cpp use it

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace kestrune::server
