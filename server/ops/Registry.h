#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ServerConfig.h"
#include "server/net/GameServer.h"

// The registry of a region's matches, in Redis. A match process writes one key per match with a
// short expiry and refreshes it, so a process that dies leaves the list within the expiry; a web
// process reads them all. Redis being away costs nothing but freshness: matches play on, the
// web process keeps serving its last list, and the client reconnects with a growing pause.
namespace kestrune::server {

struct RegistryOptions {
    std::string url;  // redis://HOST:PORT
    int region = 0;
    std::string version;
    bool publish = false;  // this process's matches go in
    bool fetch = false;    // the region's matches come out, for /servers
    std::chrono::milliseconds period{1000};
    int expirySeconds = 6;
};

// "redis://HOST:PORT" (port 6379 when left out); false with `error` otherwise.
bool ParseRedisUrl(const std::string& url, std::string& host, int& port, std::string& error);
// The key of one match and its value, as written in Redis.
std::string RegistryKey(int region, const MatchStatus& match);
std::string RegistryValue(int region, const std::string& version, const MatchStatus& match);
// Where an operator puts the region's notice for every web process of it.
std::string RegistryNoticeKey(int region, bool chinese);
// A registry value read back as a server list entry; false when it is not one.
bool RegistryEntry(const std::string& value, ListedServer& entry);

class Registry {
public:
    using MatchSource = std::function<std::vector<MatchStatus>()>;
    using ListSink = std::function<void(std::vector<ListedServer>)>;
    // The region's notices (English, Chinese), each empty when the registry holds none.
    using NoticeSink = std::function<void(std::string, std::string)>;

    Registry(RegistryOptions options, MatchSource matches, ListSink listed, NoticeSink notices = {});
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    bool Start(std::string& error);
    // Takes this process's matches out now and publishes no more (a drain); returns at once.
    void Leave();
    void Stop();
    bool Connected() const { return connected; }

private:
    void Loop();
    bool Connect();
    void Disconnect();
    bool Publish();
    bool Withdraw();
    bool Fetch();

    RegistryOptions options;
    MatchSource matches;
    ListSink listed;
    NoticeSink notices;
    std::string host;
    int port = 0;
    void* context = nullptr;  // redisContext, kept out of this header
    std::vector<std::string> written;
    std::atomic<bool> connected{false};
    std::atomic<bool> leaving{false};
    bool left = false;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool poke = false;  // Leave asks for a round now
    std::thread thread;
};

}  // namespace kestrune::server
