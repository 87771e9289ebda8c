#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/net/GameServer.h"

// The fleet's game server SDK, spoken through its REST gateway on loopback: the public address
// and ports from GET /gameserver, Ready once the ports listen, a Health ping every few seconds,
// the player count as a label, and Shutdown after a drain. The sidecar may start after the
// server, so every call is retried.
namespace kestrune::server {

struct FleetEndpoint {
    std::size_t match = 0;
    std::string address;
    int port = 0;
};

// The public address and the port of each match from a GameServer object (JSON): ports named
// "match-N" (N from 0) map to match N; a single port named otherwise maps to match 0.
std::vector<FleetEndpoint> FleetEndpoints(const std::string& gameServerJson, std::size_t matchCount);

class AgonesClient {
public:
    using Players = std::function<int()>;
    using Endpoints = std::function<void(const std::vector<FleetEndpoint>&)>;

    // `port` is AGONES_SDK_HTTP_PORT.
    AgonesClient(int port, std::size_t matchCount, Players players, Endpoints endpoints,
                 std::chrono::milliseconds healthPeriod = std::chrono::seconds(2));
    ~AgonesClient();
    AgonesClient(const AgonesClient&) = delete;
    AgonesClient& operator=(const AgonesClient&) = delete;

    // Fetches the GameServer (retrying until `wait` passes) so that the public ports are known
    // before anything is announced; then Ready and the health loop start on a thread.
    void Start(std::chrono::milliseconds wait);
    // Marks the server as draining (a label); returns at once.
    void Draining();
    // Shutdown, retried for a few seconds, then the loop ends.
    void Shutdown();

private:
    bool Call(const std::string& method, const std::string& target, const std::string& body,
              std::string* answer = nullptr);
    void Loop();

    int port;
    std::size_t matchCount;
    Players players;
    Endpoints endpoints;
    std::chrono::milliseconds healthPeriod;
    std::atomic<bool> draining{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

}  // namespace kestrune::server
