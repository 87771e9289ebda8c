// ws-baseline: the bare Beast WebSocket server that kestrune-server is measured against. It
// answers as a game server does, without a game: the first message of a connection gets an id
// message, every later one the same 1 KB snapshot-shaped text, so under the same kestrune-load run
// the difference is what the game's matches and protocol cost.
// Boost 1.74's Asio needs <utility> before it with g++ 12 in C++20.
// clang-format off
#include <utility>
// clang-format on

#include <CLI/CLI.hpp>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Player records of the snapshot's shape, repeated to 1 KB, then the kill feed, scores and timer.
std::string SnapshotReply() {
    std::string records;
    for (int i = 0; records.size() < 900; ++i) {
        if (!records.empty()) records += '|';
        char record[128];
        std::snprintf(record, sizeof record, "%x=%.3f=1.5=%.3f=-10.5=270.25=0.125=1=0=0=07=%d=0=0|-1=Load%d=0=0=0=0", i,
                      5.5 + i, -3.25 + i, i % 2, i);
        records += record;
    }
    return records + "+load0 killed load1|load2: hello+-1=4|-2=6|0=4|1=6+95";
}

const std::string reply = SnapshotReply();
std::atomic<int> nextId{0};

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(tcp::socket&& socket) : ws(std::move(socket)) {}
    void Run() {
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Read();
        });
    }

private:
    void Read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            self->buffer.consume(self->buffer.size());
            self->ws.text(true);
            // "requestId" first, as the game's client sends it: the id message "id|map|mode".
            if (!self->identified) {
                self->identified = true;
                self->idMessage = std::to_string(nextId++ % 1000000) + "|0|0";
                self->ws.async_write(asio::buffer(self->idMessage), [self](beast::error_code ec2, std::size_t) {
                    if (!ec2) self->Read();
                });
                return;
            }
            self->ws.async_write(asio::buffer(reply), [self](beast::error_code ec2, std::size_t) {
                if (!ec2) self->Read();
            });
        });
    }
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::string idMessage;
    bool identified = false;
};

void Accept(asio::io_context& ioc, tcp::acceptor& acceptor) {
    // Each connection gets its own strand, which keeps its handlers from running at the same time
    // on two worker threads.
    acceptor.async_accept(asio::make_strand(ioc), [&ioc, &acceptor](beast::error_code ec, tcp::socket socket) {
        if (!acceptor.is_open()) return;
        if (!ec) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket))->Run();
        }
        // Listens again even after a failed accept, so one bad connection does not end the server.
        Accept(ioc, acceptor);
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ws-baseline: bare WebSocket server answering as a game server (loopback)"};
    int port = 0;
    int threads = 1;
    app.add_option("--port", port, "port on 127.0.0.1 (0: any free port)");
    app.add_option("--threads", threads, "worker threads")->check(CLI::Range(1, 64));
    CLI11_PARSE(app, argc, argv);
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    std::printf("ws-baseline on 127.0.0.1: port %d\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    asio::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { ioc.stop(); });
    Accept(ioc, acceptor);
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });
    ioc.run();
    for (auto& thread : pool) thread.join();
    return 0;
}
