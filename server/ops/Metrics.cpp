/*
 * Collects counts from many threads cheaply and turns them into the text a Prometheus scrape
 * reads. Writers add with relaxed atomics to the shard CounterShard gives their thread, and
 * readers sum the shards, so the cost falls on the rare scrape. Labelled values live in a map
 * behind a mutex instead. RenderMetrics joins these counters with a view its caller has filled in,
 * and DescriptorCounts supplies descriptor figures in a form that view can hold.
 */
#include "server/ops/Metrics.h"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kestrune::server {

std::size_t CounterShard() {
    // Threads take shards in turn; beyond counterShards threads, some share one.
    static std::atomic<std::size_t> next{0};
    // Initialised once per thread, so a thread keeps its shard for life. With 16 shards the 17th
    // thread draws 16 and shares shard 0. Sharing costs speed but loses no counts, as the adds are
    // atomic.
    thread_local const std::size_t shard = next.fetch_add(1, std::memory_order_relaxed) % counterShards;
    return shard;
}

std::uint64_t SpreadCounter::load() const {
    std::uint64_t total = 0;
    // Relaxed loads are enough, since no other data is published through these counters. Adds made
    // during the loop may or may not be included.
    for (const Shard& shard : shards) total += shard.value.load(std::memory_order_relaxed);
    return total;
}

void Histogram::Observe(double seconds) {
    // Finds the first bound not below the value, so bounds are inclusive, as "le" requires.
    // 0.00003 passes 1e-5 and 2.5e-5 and lands at index 2; anything above 0.01 ends at index 10,
    // the +Inf bucket.
    std::size_t bucket = 0;
    while (bucket < snapshotBuckets.size() && seconds > snapshotBuckets[bucket]) ++bucket;
    Shard& shard = shards[CounterShard()];
    shard.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // Kept as whole nanoseconds so that an integer fetch_add will do: 2 seconds add 2000000000. A
    // negative time adds 0 to the sum, though it is still counted in the first bucket.
    shard.sumNanos.fetch_add(static_cast<std::uint64_t>(std::max(0.0, seconds) * 1e9), std::memory_order_relaxed);
    shard.count.fetch_add(1, std::memory_order_relaxed);
}

std::array<std::uint64_t, snapshotBuckets.size() + 1> Histogram::Cumulative() const {
    std::array<std::uint64_t, snapshotBuckets.size() + 1> out{};
    // Carried from one bucket to the next and not reset, which makes the result cumulative: counts
    // of 2, 0, 3 come out as 2, 2, 5.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (const Shard& shard : shards) total += shard.buckets[i].load(std::memory_order_relaxed);
        out[i] = total;
    }
    return out;
}

double Histogram::Sum() const {
    std::uint64_t nanos = 0;
    for (const Shard& shard : shards) nanos += shard.sumNanos.load(std::memory_order_relaxed);
    return static_cast<double>(nanos) * 1e-9;
}

std::uint64_t Histogram::Count() const {
    std::uint64_t total = 0;
    for (const Shard& shard : shards) total += shard.count.load(std::memory_order_relaxed);
    return total;
}

// Creates the value at 0 on first use. Map nodes do not move when others are added and nothing
// here erases them, so the reference outlives the lock. Each call locks, so a caller on a busy
// path gains by keeping the reference.
std::atomic<long long>& LabelledValues::operator[](std::string_view label) {
    std::lock_guard lock(mutex);
    auto it = values.find(label);
    // Built in place because an atomic can be neither copied nor moved.
    if (it == values.end()) it = values.try_emplace(std::string(label), 0).first;
    return it->second;
}

std::vector<std::pair<std::string, long long>> LabelledValues::Values() const {
    // Keeps the map from growing during the walk; the values themselves may still change. The
    // result is sorted by label, as the map is.
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, long long>> out;
    for (const auto& [label, value] : values) out.emplace_back(label, value.load(std::memory_order_relaxed));
    return out;
}

namespace {

// A label value: backslash, double quote and line feed escaped, as the format asks.
std::string LabelValue(std::string_view text) {
    // An unescaped quote in a match name would end the label early and spoil the line: a"b has to
    // become a\"b.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out.push_back(c);
    }
    return out;
}

std::string Number(double value) {
    // The format spells these in its own way, while printf would write "inf" and "nan".
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (std::isnan(value)) return "NaN";
    char text[64];
    // Whole numbers of up to 15 digits print exactly, and short fractions stay short: 0.00025
    // stays so, and 1e-5 becomes "1e-05".
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Appends lines to one growing string. Family has to be called before the samples of its name, and
// labels must arrive already quoted and escaped.
class Writer {
public:
    void Family(std::string_view name, std::string_view type, std::string_view help) {
        text += "# HELP ";
        text += name;
        text += ' ';
        text += help;
        text += "\n# TYPE ";
        text += name;
        text += ' ';
        text += type;
        text += '\n';
    }
    void Sample(std::string_view name, std::string_view labels, double value) {
        text += name;
        if (!labels.empty()) {
            text += '{';
            text += labels;
            text += '}';
        }
        text += ' ';
        text += Number(value);
        text += '\n';
    }
    std::string text;
};

}  // namespace

// Families are written one after another, since the format wants all lines of a metric in one
// group. That is why player counts and caps take separate loops over the matches.
std::string RenderMetrics(const ServerMetrics& metrics, const MetricsView& view) {
    Writer out;
    out.Family("kestrune_build_info", "gauge", "Build of this server; the value is always 1.");
    out.Sample("kestrune_build_info",
               "version=\"" + LabelValue(view.version) + "\",role=\"" + LabelValue(view.role) + "\",region=\"" +
                   std::to_string(view.region) + "\"",
               1);
    out.Family("kestrune_ready", "gauge", "1 while every port listens and the server is not draining.");
    out.Sample("kestrune_ready", "", view.ready ? 1 : 0);
    out.Family("kestrune_draining", "gauge", "1 from the first moment of a drain.");
    out.Sample("kestrune_draining", "", view.draining ? 1 : 0);

    out.Family("kestrune_matches", "gauge", "Matches this process runs.");
    out.Sample("kestrune_matches", "", static_cast<double>(view.matches.size()));
    out.Family("kestrune_match_players", "gauge", "Players joined, by match.");
    // Added up while the matches are listed and written below under a family of its own.
    long long total = 0;
    for (const MetricsMatch& match : view.matches) {
        out.Sample("kestrune_match_players",
                   "port=\"" + std::to_string(match.port) + "\",name=\"" + LabelValue(match.name) + "\"",
                   match.players);
        total += match.players;
    }
    out.Family("kestrune_players", "gauge", "Players joined in all matches of this process.");
    out.Sample("kestrune_players", "", static_cast<double>(total));
    out.Family("kestrune_match_player_cap", "gauge", "Players a match admits.");
    for (const MetricsMatch& match : view.matches)
        out.Sample("kestrune_match_player_cap", "port=\"" + std::to_string(match.port) + "\"", match.cap);

    out.Family("kestrune_connections", "gauge", "Open connections by stage.");
    // A label appears once something has used it; before that the family has just its two header
    // lines.
    for (const auto& [stage, value] : metrics.connections.Values())
        out.Sample("kestrune_connections", "stage=\"" + LabelValue(stage) + "\"", static_cast<double>(value));
    out.Family("kestrune_refusals_total", "counter", "Connections or joins refused, by reason.");
    for (const auto& [reason, value] : metrics.refusals.Values())
        out.Sample("kestrune_refusals_total", "reason=\"" + LabelValue(reason) + "\"", static_cast<double>(value));

    out.Family("kestrune_messages_received_total", "counter", "Game messages received.");
    out.Sample("kestrune_messages_received_total", "", static_cast<double>(metrics.messagesIn.load()));
    out.Family("kestrune_messages_sent_total", "counter", "Game messages sent.");
    out.Sample("kestrune_messages_sent_total", "", static_cast<double>(metrics.messagesOut.load()));
    out.Family("kestrune_received_bytes_total", "counter", "Bytes of game messages received.");
    out.Sample("kestrune_received_bytes_total", "", static_cast<double>(metrics.bytesIn.load()));
    out.Family("kestrune_sent_bytes_total", "counter", "Bytes of game messages sent.");
    out.Sample("kestrune_sent_bytes_total", "", static_cast<double>(metrics.bytesOut.load()));

    out.Family("kestrune_snapshot_build_seconds", "histogram", "Time to answer one game message.");
    // Taken once, so that all bucket lines come from the same pass over the shards and never
    // decrease from one to the next.
    auto cumulative = metrics.snapshotSeconds.Cumulative();
    for (std::size_t i = 0; i < snapshotBuckets.size(); ++i)
        out.Sample("kestrune_snapshot_build_seconds_bucket", "le=\"" + Number(snapshotBuckets[i]) + "\"",
                   static_cast<double>(cumulative[i]));
    // The last element has no entry in snapshotBuckets, so its bound is written by hand.
    out.Sample("kestrune_snapshot_build_seconds_bucket", "le=\"+Inf\"",
               static_cast<double>(cumulative[snapshotBuckets.size()]));
    out.Sample("kestrune_snapshot_build_seconds_sum", "", metrics.snapshotSeconds.Sum());
    out.Sample("kestrune_snapshot_build_seconds_count", "", static_cast<double>(metrics.snapshotSeconds.Count()));

    out.Family("kestrune_ticks_skipped_total", "counter",
               "Ticks of the server's 100 ms event-loop timer that came a period or more late (a busy loop).");
    out.Sample("kestrune_ticks_skipped_total", "", static_cast<double>(metrics.ticksSkipped.load()));
    out.Family("kestrune_open_descriptors", "gauge", "File descriptors this process holds.");
    out.Sample("kestrune_open_descriptors", "", static_cast<double>(view.descriptorsUsed));
    out.Family("kestrune_max_descriptors", "gauge", "File descriptors this process may hold.");
    out.Sample("kestrune_max_descriptors", "", static_cast<double>(view.descriptorsAllowed));
    // A server without a registry leaves the metric out, so that it does not read as a lost
    // connection.
    if (view.registryUsed) {
        out.Family("kestrune_registry_connected", "gauge", "1 while the registry answers.");
        out.Sample("kestrune_registry_connected", "", view.registryConnected ? 1 : 0);
    }
    return out.text;
}

void DescriptorCounts(long long& used, long long& allowed) {
    used = 0;
    std::error_code ec;
    // The error_code forms keep this from throwing: if /proc cannot be read, used stays at 0. The
    // listing holds a descriptor itself while it runs, and that one is counted as well.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++used;
    rlimit limit{};
    // -1 stands both for no limit and for a limit that could not be read.
    allowed = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                  ? static_cast<long long>(limit.rlim_cur)
                  : -1;
}

}  // namespace kestrune::server
