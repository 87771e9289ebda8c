#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// What the server counts for its operators, and its rendering in the Prometheus text format
// (version 0.0.4). The counters are bumped from the network threads without locks; the named
// families (refusals by reason, connections by stage) take a lock only the first time a name is seen.
namespace kestrune::server {

// Snapshot build times, in seconds: one answer costs microseconds, a slow one a millisecond.
inline constexpr std::array<double, 10> snapshotBuckets = {1e-5, 2.5e-5, 5e-5,   1e-4, 2.5e-4,
                                                           5e-4, 1e-3,   2.5e-3, 5e-3, 1e-2};

// Every network thread bumps the counters of every message it handles. Each thread adds to a
// shard on its own cache line, so threads do not pass the line between them on every message; a
// read sums the shards.
inline constexpr std::size_t counterShards = 16;
std::size_t CounterShard();  // this thread's

class SpreadCounter {
public:
    void Add(std::uint64_t n) { shards[CounterShard()].value.fetch_add(n, std::memory_order_relaxed); }
    SpreadCounter& operator+=(std::uint64_t n) {
        Add(n);
        return *this;
    }
    std::uint64_t load() const;

private:
    struct alignas(64) Shard {
        std::atomic<std::uint64_t> value{0};
    };
    std::array<Shard, counterShards> shards{};
};

class Histogram {
public:
    void Observe(double seconds);
    // Cumulative counts per bucket (the last is +Inf), the sum and the count.
    std::array<std::uint64_t, snapshotBuckets.size() + 1> Cumulative() const;
    double Sum() const;
    std::uint64_t Count() const;

private:
    struct alignas(64) Shard {
        std::array<std::atomic<std::uint64_t>, snapshotBuckets.size() + 1> buckets{};
        std::atomic<std::uint64_t> sumNanos{0};
        std::atomic<std::uint64_t> count{0};
    };
    std::array<Shard, counterShards> shards{};
};

// Counters or gauges by one label value; references stay valid for the process's life.
class LabelledValues {
public:
    std::atomic<long long>& operator[](std::string_view label);
    std::vector<std::pair<std::string, long long>> Values() const;

private:
    mutable std::mutex mutex;
    std::map<std::string, std::atomic<long long>, std::less<>> values;
};

struct ServerMetrics {
    SpreadCounter messagesIn;
    SpreadCounter messagesOut;
    SpreadCounter bytesIn;
    SpreadCounter bytesOut;
    // Ticks of the first event loop's 100 ms timer that came a whole period late or more.
    std::atomic<std::uint64_t> ticksSkipped{0};
    Histogram snapshotSeconds;
    LabelledValues refusals;     // by reason, e.g. "match_full"
    LabelledValues connections;  // open connections by stage, e.g. "http", "game"
};

// What a scrape shows beyond the counters, read from the matches at that moment.
struct MetricsMatch {
    int port = 0;
    std::string name;
    int players = 0;
    int cap = 0;
    int connections = 0;
};
struct MetricsView {
    std::vector<MetricsMatch> matches;
    bool ready = false;
    bool draining = false;
    long long descriptorsUsed = 0;
    long long descriptorsAllowed = 0;
    std::string version;
    std::string role;
    int region = 0;
    bool registryConnected = false;
    bool registryUsed = false;
};

std::string RenderMetrics(const ServerMetrics& metrics, const MetricsView& view);
// Open descriptors of this process and its soft limit.
void DescriptorCounts(long long& used, long long& allowed);

}  // namespace kestrune::server
