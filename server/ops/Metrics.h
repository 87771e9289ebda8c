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

class Histogram {
public:
    void Observe(double seconds);
    // Cumulative counts per bucket (the last is +Inf), the sum and the count.
    std::array<std::uint64_t, snapshotBuckets.size() + 1> Cumulative() const;
    double Sum() const { return static_cast<double>(sumNanos.load(std::memory_order_relaxed)) * 1e-9; }
    std::uint64_t Count() const { return count.load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<std::uint64_t>, snapshotBuckets.size() + 1> buckets{};
    std::atomic<std::uint64_t> sumNanos{0};
    std::atomic<std::uint64_t> count{0};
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
    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> messagesOut{0};
    std::atomic<std::uint64_t> bytesIn{0};
    std::atomic<std::uint64_t> bytesOut{0};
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
