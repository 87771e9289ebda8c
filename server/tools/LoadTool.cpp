// kestrune-load: drives K simulated players against a game server on this machine and reports
// messages per second and reply latency. Each player behaves like the game's client: it asks for
// an id, then sends one state line per tick and waits for the answer before the next one. A tick
// that finds the answer still missing is late: its line goes out as soon as the answer comes, and
// its latency counts from the time it was due, so a slow server is not measured only by the
// messages it found time for.
// Boost 1.74's Asio needs <utility> before it with g++ 12 in C++20.
// clang-format off
#include <utility>
// clang-format on

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Latency histogram in microseconds: 1 µs steps up to 1 s (late ticks of a saturated server wait
// long), then one overflow bucket.
struct Histogram {
    // Index 1000000 takes everything from one second up; at 8 bytes a bucket a histogram needs
    // about 8 MB.
    std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(1000001, 0);
    std::uint64_t count = 0;
    void Add(double micros) {
        // Clamping comes before the cast, since converting a negative or too large double to an
        // unsigned index is undefined. 12.7 lands in bucket 12.
        auto index = static_cast<std::size_t>(std::clamp(micros, 0.0, 1000000.0));
        ++buckets[index];
        ++count;
    }
    void Merge(const Histogram& other) {
        for (std::size_t i = 0; i < buckets.size(); ++i) buckets[i] += other.buckets[i];
        count += other.count;
    }
    double Percentile(double p) const {
        if (count == 0) return 0;
        // The answer is the bucket of the sample that has this many samples before it in order:
        // with 4 samples and p 0.5, wanted is 2 and the third smallest is returned, in whole
        // microseconds.
        auto wanted = static_cast<std::uint64_t>(p * static_cast<double>(count));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            seen += buckets[i];
            if (seen > wanted) return static_cast<double>(i);
        }
        // Reached when p is 1: wanted then equals count, which seen cannot exceed.
        return static_cast<double>(buckets.size() - 1);
    }
};

// Filled by main before the first player exists. Players keep a reference to it, so it must
// outlive them and stay unchanged.
struct Options {
    std::string host = "127.0.0.1";
    std::vector<int> ports;
    int matches = 1;
    int players = 8;
    double rate = 10;
    double seconds = 10;
    double warmup = 2;
    int threads = 2;
    bool indexPaths = true;
};

// What one client thread works on: its event loop and the results of the players assigned to it. A
// single thread runs ioc, so handlers update the counters without locks, and main reads them only
// after joining that thread.
struct Worker {
    asio::io_context ioc;
    Histogram histogram;
    std::uint64_t replies = 0;
    std::uint64_t skipped = 0;  // late ticks beyond what a player keeps owed
    std::uint64_t late = 0;
    std::uint64_t errors = 0;
    std::uint64_t invalid = 0;
    std::uint64_t refused = 0;
    std::size_t largestReply = 0;
    // Flipped by handlers posted to ioc, so it changes on the thread that reads it. Replies,
    // latencies, late and skipped count only while it is set; errors, invalid and refused count
    // over the whole run.
    bool measuring = false;
};

// One simulated client, driven by two chains of handlers on one strand. Tick re-arms the timer at
// fixed times; Send writes a message, reads its answer and ends in OnReply. The flag waiting joins
// the two: a tick that finds it set queues its due time in owed, and OnReply sends for the oldest
// of these. Handlers hold a shared_ptr, so the player must be owned by one before Run and lives as
// long as an operation is pending.
class Player : public std::enable_shared_from_this<Player> {
public:
    Player(Worker& worker, const Options& options, int match, int index, Clock::time_point start)
        : worker(worker),
          options(options),
          match(match),
          index(index),
          ws(asio::make_strand(worker.ioc)),
          timer(ws.get_executor()),
          start(start) {}

    // Connects, shakes hands, asks for an id and starts the tick chain. main calls it before the
    // client threads start, so no handler runs at the same time.
    void Run(const tcp::endpoint& endpoint) {
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(ws).async_connect(endpoint, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail();
            // The websocket stream brings its own timeouts, so the connect deadline of the TCP
            // layer is switched off first.
            beast::get_lowest_layer(self->ws).expires_never();
            beast::error_code ignored;
            // Otherwise the system may hold back a small line to merge it with later data, and the
            // wait would look like server latency.
            beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), ignored);
            self->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            self->ws.read_message_max(64 * 1024);
            int port = self->options.ports[static_cast<std::size_t>(self->match) % self->options.ports.size()];
            std::string host = self->options.host + ":" + std::to_string(port);
            std::string name = "load" + std::to_string(self->match) + "x" + std::to_string(self->index);
            std::string side = std::to_string(self->index % 2);
            // Player 1 of match 3 asks for /3/server/load3x1/1/2.5, or for /server/load3x1/1/2.5
            // with port paths.
            std::string path = self->options.indexPaths ? "/" + std::to_string(self->match) + "/server/" : "/server/";
            path += name + "/" + side + "/2.5";
            self->ws.async_handshake(host, path, [self](beast::error_code ec2) {
                if (ec2) return self->Fail();
                self->ws.text(true);
                self->Send("requestId", Clock::now());
                self->Tick();
            });
        });
    }

    // main calls this while the client threads run, hence the post to the strand. stopped is set
    // before the socket closes, so Fail does not count the operations that the close aborts.
    void Stop() {
        asio::post(ws.get_executor(), [self = shared_from_this()] {
            self->stopped = true;
            self->timer.cancel();
            beast::error_code ec;
            beast::get_lowest_layer(self->ws).socket().close(ec);
        });
    }

private:
    // Counts at most one error per player: the first sets stopped, which also ends the tick chain
    // at its next expiry.
    void Fail() {
        if (!stopped) ++worker.errors;
        stopped = true;
    }

    void Tick() {
        // Ticks at fixed times from the start, spread over one period so players do not all send at once.
        auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.rate));
        // With 2 matches of 8 at 10 Hz, player 3 of match 1 gets 100 ms × 11 / 16 = 68.75 ms. Its
        // first tick falls at start + 168.75 ms, because ticks is raised before use. Due times do
        // not depend on when the previous handler ran, so delays do not add up.
        auto offset = period * (index + match * options.players) / std::max(1, options.players * options.matches);
        ++ticks;
        timer.expires_at(start + offset + period * ticks);
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->stopped) return;
            if (self->waiting) {
                if (self->worker.measuring) ++self->worker.late;
                // expiry() is still this tick's due time, because the timer is re-armed only by
                // the Tick call below.
                if (self->owed.size() < maxOwed)
                    self->owed.push_back(self->timer.expiry());
                else if (self->worker.measuring)
                    ++self->worker.skipped;
            } else {
                // A message sent on its tick counts from now, which keeps the client's own timer
                // delay out of the latency.
                self->Send(self->NextMessage(), Clock::now());
            }
            self->Tick();
        });
    }

    // Builds an on-foot line of 18 fields with a slowly changing position. Every fifth line
    // reports 2 shots; every tenth, being also a fifth, claims 12.5 damage to an enemy, so damage
    // comes together with shots.
    std::string StateLine() {
        ++sent;
        double t = static_cast<double>(sent) * 0.1;
        std::string shots = sent % 5 == 0 ? "2" : "0";
        std::string damage = sent % 10 == 0 ? std::to_string(enemy) + "|12.5" : "0";
        std::string message = sent % 50 == 0 ? "load: hello" : "";
        char line[512];
        std::snprintf(line, sizeof line, "%.3f=1.5=%.3f=-10.5=270.25=0.125=1=%s=0=07=%d=%s=0|-1=%s=0=0=0=0",
                      static_cast<double>(index) + t * 0.01, -3.25 + t * 0.02, shots.c_str(), index % 2, damage.c_str(),
                      message.c_str());
        return line;
    }

    // Until an id has arrived each message repeats the request, so an answer that is not
    // understood leads to another try.
    std::string NextMessage() { return hasId ? StateLine() : std::string("requestId"); }

    // due: when the message should have gone out; its latency counts from then.
    void Send(std::string message, Clock::time_point due) {
        // Callers make sure that no answer is outstanding: the stream allows one write and one
        // read at a time, and outgoing must stay untouched until the write ends.
        waiting = true;
        outgoing = std::move(message);
        sentAt = due;
        ws.async_write(asio::buffer(outgoing), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail();
            self->ws.async_read(self->buffer, [self](beast::error_code ec2, std::size_t bytes) {
                if (ec2) return self->Fail();
                self->OnReply(bytes);
            });
        });
    }

    void OnReply(std::size_t bytes) {
        double micros = std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count();
        // The view points into buffer, so text must not be used after consume below.
        std::string_view text(static_cast<const char*>(buffer.cdata().data()), buffer.size());
        if (!hasId) {
            // "id|map|mode": team mates are ids of our parity, enemies of the other.
            std::size_t bar = text.find('|');
            if (bar != std::string_view::npos && std::count(text.begin(), text.end(), '|') == 2) {
                int id = std::atoi(std::string(text.substr(0, bar)).c_str());
                if (id < 0) {
                    // Refused (full or too old): stop, as the game does.
                    ++worker.refused;
                    stopped = true;
                } else {
                    hasId = true;
                    // The lowest id of the other parity: id 4 gets 1, id 5 gets 0.
                    enemy = id % 2 == 0 ? 1 : 0;
                }
            }
        } else if (text == "invalid format") {
            ++worker.invalid;
        }
        if (worker.measuring) {
            worker.histogram.Add(micros);
            ++worker.replies;
            worker.largestReply = std::max(worker.largestReply, bytes);
        }
        buffer.consume(buffer.size());
        // Cleared before Send, which sets it again. Owed messages go out one per answer, oldest
        // first, each with its original due time.
        waiting = false;
        if (!owed.empty() && !stopped) {
            Clock::time_point due = owed.front();
            owed.pop_front();
            Send(NextMessage(), due);
        }
    }

    // Ticks owed while an answer was missing: a second of them at the highest rate.
    static constexpr std::size_t maxOwed = 200;

    Worker& worker;
    const Options& options;
    int match;
    int index;
    websocket::stream<beast::tcp_stream> ws;
    // Declared after ws because the constructor builds it from the executor of ws.
    asio::steady_timer timer;
    Clock::time_point start;
    Clock::time_point sentAt;
    beast::flat_buffer buffer;
    std::string outgoing;
    std::deque<Clock::time_point> owed;
    long long ticks = 0;
    long long sent = 0;
    int enemy = 1;
    bool waiting = false;
    bool hasId = false;
    bool stopped = false;
};

// Accepts numeric addresses only: a name such as localhost does not parse and is refused.
bool IsLoopback(const std::string& host) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    return !ec && address.is_loopback();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestrune-load: simulated players against a game server on loopback"};
    Options options;
    bool portPaths = false;
    app.add_option("--host", options.host, "loopback address of the server");
    app.add_option("--ports", options.ports, "game ports; match k uses ports[k mod count]")->required();
    app.add_option("--matches", options.matches, "matches to fill")->check(CLI::Range(1, 1024));
    app.add_option("--players", options.players, "players per match")->check(CLI::Range(1, 64));
    app.add_option("--rate", options.rate, "messages per second per player")->check(CLI::Range(0.5, 200.0));
    app.add_option("--seconds", options.seconds, "measured seconds")->check(CLI::Range(1.0, 120.0));
    app.add_option("--warmup", options.warmup, "seconds before measuring")->check(CLI::Range(0.0, 30.0));
    app.add_option("--threads", options.threads, "client threads")->check(CLI::Range(1, 64));
    app.add_flag("--port-paths", portPaths, "connect to /server/... (one match per port) instead of /K/server/...");
    CLI11_PARSE(app, argc, argv);
    options.indexPaths = !portPaths;
    if (!IsLoopback(options.host)) {
        std::fprintf(stderr, "kestrune-load only talks to a loopback address, not %s\n", options.host.c_str());
        return 2;
    }

    std::vector<std::unique_ptr<Worker>> workers;
    // Held by pointer because an io_context cannot be moved when the vector grows.
    for (int i = 0; i < options.threads; ++i) workers.push_back(std::make_unique<Worker>());
    auto address = asio::ip::make_address(options.host);
    // Leaves half a second for connecting; both the tick schedule and the warmup count from here.
    Clock::time_point start = Clock::now() + std::chrono::milliseconds(500);
    std::vector<std::shared_ptr<Player>> players;
    int total = options.matches * options.players;
    for (int k = 0; k < total; ++k) {
        int match = k / options.players;
        Worker& worker = *workers[static_cast<std::size_t>(k) % workers.size()];
        auto player = std::make_shared<Player>(worker, options, match, k % options.players, start);
        int port = options.ports[static_cast<std::size_t>(match) % options.ports.size()];
        player->Run(tcp::endpoint(address, static_cast<unsigned short>(port)));
        players.push_back(player);
    }
    std::vector<std::thread> threads;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& worker : workers) {
        // Keeps run() from returning while a worker has nothing to do, as when there are more
        // threads than players; the posts that flip measuring need a running loop.
        guards.push_back(asio::make_work_guard(worker->ioc));
        threads.emplace_back([&worker] { worker->ioc.run(); });
    }

    auto warmupEnd = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.warmup));
    std::this_thread::sleep_until(warmupEnd);
    for (auto& worker : workers) asio::post(worker->ioc, [&worker] { worker->measuring = true; });
    auto measuredFrom = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    for (auto& worker : workers) asio::post(worker->ioc, [&worker] { worker->measuring = false; });
    // The rate is divided by the time that really passed, as sleep_for may overshoot.
    double measured = std::chrono::duration<double>(Clock::now() - measuredFrom).count();
    for (auto& player : players) player->Stop();
    // With the guards gone, each run() returns once its players' last handlers are done, and
    // stopped() turns true.
    guards.clear();
    // Every player closes its socket above; the deadline only guards against a stuck handler.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        bool done = true;
        for (auto& worker : workers) done = done && worker->ioc.stopped();
        if (done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Needed when the deadline passed, or join would wait for a loop that still has work; on a
    // finished loop it changes nothing.
    for (auto& worker : workers) worker->ioc.stop();
    for (auto& thread : threads) thread.join();

    Histogram all;
    std::uint64_t replies = 0, skipped = 0, late = 0, errors = 0, invalid = 0, refused = 0;
    std::size_t largest = 0;
    for (auto& worker : workers) {
        all.Merge(worker->histogram);
        replies += worker->replies;
        skipped += worker->skipped;
        late += worker->late;
        errors += worker->errors;
        invalid += worker->invalid;
        refused += worker->refused;
        largest = std::max(largest, worker->largestReply);
    }
    std::printf(
        "players %d (%d matches x %d) at %.1f Hz: %.0f messages/s, p50 %.0f us, p99 %.0f us, p99.9 %.0f us, "
        "late ticks %llu, dropped ticks %llu, errors %llu, invalid %llu, refused %llu, largest reply %zu bytes\n",
        total, options.matches, options.players, options.rate, static_cast<double>(replies) / measured,
        all.Percentile(0.5), all.Percentile(0.99), all.Percentile(0.999), static_cast<unsigned long long>(late),
        static_cast<unsigned long long>(skipped), static_cast<unsigned long long>(errors),
        static_cast<unsigned long long>(invalid), static_cast<unsigned long long>(refused), largest);
    // Only connection errors make the run fail; refused players and invalid answers are just
    // printed. A host that is not loopback exits with 2 above.
    return errors == 0 ? 0 : 1;
}
