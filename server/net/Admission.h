#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ServerConfig.h"

// What the process admits: descriptor budgets for the web service and the matches, a cap per
// client address, and refusals summarised on the console. Plain code without sockets.
namespace kestrune::server {

// Raises the soft descriptor limit to the hard one; returns the soft limit then (-1: unlimited).
long RaiseDescriptorLimit();

struct Capacity {
    int web = 0;              // web service connections at once
    int joiningPerMatch = 0;  // connections per match that have not joined
    int playersPerMatch = 0;  // at most the configured player cap
    long descriptors = -1;    // the soft limit the plan was made for (-1: unlimited)
};

// Descriptors kept for listening sockets, the event loops, files and standard streams.
inline constexpr long reservedDescriptors = 64;

// Fits the configured budgets into the descriptor limit, shrinking the web pool and the joining
// places first and the players last.
Capacity PlanCapacity(long descriptors, int matches, int playerCap, const ConnectionLimits& limits);
// The console line saying what the process can hold; a warning when it holds fewer players than
// matches × player cap.
std::string CapacityLine(const Capacity& capacity, int matches, int playerCap);

enum class Refusal {
    WebFull,        // the web service's pool is full
    MatchBusy,      // a match's joining places are taken
    AddressCap,     // too many connections from one address
    NoGame,         // upgrade to a path that names no match
    TooLarge,       // an oversized HTTP request
    Deadline,       // a stage not completed in time
    VersionTooOld,  // refused by the match
    MatchFull,
    Count
};
const char* RefusalText(Refusal reason);

// Connections by stage and refusals by reason, for whoever reports on the process.
struct ConnectionCounts {
    int webRequests = 0;         // on the web port
    int gameRequests = 0;        // on a match port before the upgrade
    int awaitingRequestId = 0;   // upgraded
    int awaitingFirstState = 0;  // asked for an id (joined or refused), no state line yet
    int playing = 0;
    std::array<std::uint64_t, static_cast<std::size_t>(Refusal::Count)> refused{};
};

// Open connections per client address; trusted addresses are counted but never capped.
class AddressTable {
public:
    AddressTable(int cap, const std::vector<std::string>& trusted);
    // False when `address` already holds its cap; otherwise counts one more.
    bool Take(const std::string& address);
    void Give(const std::string& address);
    int Count(const std::string& address) const;

private:
    int cap;
    std::vector<std::string> trusted;
    mutable std::mutex mutex;
    std::unordered_map<std::string, int> open;
};

// At most one console line a second per reason: the first refusal is written at once, the
// repeats after it are counted and written as one line when the second is over.
class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;
    explicit RefusalLog(std::function<void(const std::string&)> console);
    void Note(Refusal reason, const std::string& detail, Clock::time_point now = Clock::now());
    // Writes the counted repeats of every reason whose second is over; call about once a second.
    void Flush(Clock::time_point now = Clock::now());
    std::uint64_t Total(Refusal reason) const;

private:
    struct Entry {
        Clock::time_point lastLine{};
        bool written = false;
        std::uint64_t pending = 0;
        std::uint64_t total = 0;
    };
    std::function<void(const std::string&)> console;
    mutable std::mutex mutex;
    std::array<Entry, static_cast<std::size_t>(Refusal::Count)> entries{};
};

}  // namespace kestrune::server
