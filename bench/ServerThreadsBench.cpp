// The game server's match path from N threads at once, each thread over matches of its own as the
// server's event loops serve them: under the match's lock, read the state line, apply it and build
// the receiver's snapshot; count the message in the shared metrics. Items/s are messages over the
// real time of all threads together, so
//   taskset -c 10 bench_server_threads --benchmark_filter='/threads:1$'
//   taskset -c 10-13 bench_server_threads --benchmark_filter='/threads:4$'
// compare 4 threads on 4 cores with 1 on 1 (the kernel's share of a real server is not in it: the
// load tool measures that, see compare-load.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ops/Metrics.h"
#include "server/protocol/Match.h"

namespace {

using namespace kestrune::server;

constexpr int playersPerMatch = 8;
constexpr int linesPerPlayer = 50;  // distinct lines, cycled
constexpr double lineRate = 20;     // per player, the game's send rate

ServerMetrics metrics;

// A line as the load tool sends it: moving, shots every 5th, damage every 10th, chat every 50th.
std::string Line(int player, int n) {
    const double t = n * 0.05;
    const char* shots = n % 5 == 0 ? "2" : "0";
    std::string damage = n % 10 == 0 ? std::to_string((player + 1) % 2) + "|12.5" : "0";
    const char* message = n % 50 == 0 ? "p: hello" : "";
    char line[256];
    std::snprintf(line, sizeof line, "%.3f=1.5=%.3f=-10.5=%.2f=0.125=1=%s=0=07=%d=%s=0|-1=%s=0=0=0=0", player + t,
                  -3.25 + t * 0.5, 270.25 + n, shots, player % 2, damage.c_str(), message);
    return line;
}

struct BenchMatch {
    std::mutex mutex;
    std::unique_ptr<Match> match;
    std::vector<int> handles;
};

// The argument is the matches each thread serves: 4 stay in the core's caches, 125 (1,000 players,
// compare-load's saturation) do not, as in a loaded server.
void MatchReceive(benchmark::State& state) {
    const auto matchesPerThread = static_cast<std::size_t>(state.range(0));
    MatchSettings settings;
    settings.map = 1;
    settings.tanks = 1;
    settings.damagePerShot = std::vector<double>(17, 25.0);
    std::vector<std::unique_ptr<BenchMatch>> matches;
    std::string reply;
    for (std::size_t m = 0; m < matchesPerThread; ++m) {
        auto bench = std::make_unique<BenchMatch>();
        bench->match = std::make_unique<Match>(settings, 0);
        for (int p = 0; p < playersPerMatch; ++p) {
            int handle = bench->match->Open(ConnectRequest{-1, "player" + std::to_string(p), p % 2, "2.5"}, "bench");
            bench->match->Receive(handle, "requestId", 0, reply);
            bench->handles.push_back(handle);
        }
        matches.push_back(std::move(bench));
    }
    std::vector<std::string> lines;
    for (int p = 0; p < playersPerMatch; ++p)
        for (int n = 0; n < linesPerPlayer; ++n) lines.push_back(Line(p, n));

    // Every player of every match sends at the game's rate, in turn; the game runs after the countdown.
    const double step = 1.0 / (lineRate * static_cast<double>(matchesPerThread) * playersPerMatch);
    double now = 20;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::size_t match = turn % matchesPerThread;
        const std::size_t player = (turn / matchesPerThread) % playersPerMatch;
        const std::size_t n = (turn / (matchesPerThread * playersPerMatch)) % linesPerPlayer;
        const std::string& line = lines[player * linesPerPlayer + n];
        BenchMatch& bench = *matches[match];
        metrics.messagesIn += 1;
        metrics.bytesIn += line.size();
        {
            std::lock_guard lock(bench.mutex);
            auto begun = std::chrono::steady_clock::now();
            bench.match->Receive(bench.handles[player], line, now, reply);
            metrics.snapshotSeconds.Observe(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
        }
        metrics.messagesOut += 1;
        metrics.bytesOut += reply.size();
        benchmark::DoNotOptimize(reply.data());
        now += step;
        ++turn;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["replyBytes"] =
        benchmark::Counter(static_cast<double>(reply.size()), benchmark::Counter::kAvgThreads);
}
BENCHMARK(MatchReceive)->Arg(4)->Arg(125)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
