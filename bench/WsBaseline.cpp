// ws-baseline: the bare Beast WebSocket server that kestrune-server is measured against. It
// answers every message at once with the same 1 KB text and does nothing else, so the difference
// under the same kestrune-load run is what the game protocol costs.
#include <utility>

#include <CLI/CLI.hpp>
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

// Shared by all sessions and never changed, so a pending write can point straight at it without a
// copy.
const std::string reply(1024, 'x');

// Each pending operation holds a shared_ptr to its session. When a handler returns on an error
// without starting another operation, the last reference goes and the socket closes with it.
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
            // async_read appends to the buffer, so without this the old messages would pile up in
            // it.
            self->buffer.consume(self->buffer.size());
            self->ws.text(true);
            // The next read starts once the write has finished, so a session has one operation
            // under way at a time.
            self->ws.async_write(asio::buffer(reply), [self](beast::error_code ec2, std::size_t) {
                if (!ec2) self->Read();
            });
        });
    }
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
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
    CLI::App app{"ws-baseline: bare WebSocket server with a fixed 1 KB reply (loopback)"};
    int port = 0;
    int threads = 1;
    app.add_option("--port", port, "port on 127.0.0.1 (0: any free port)");
    app.add_option("--threads", threads, "worker threads")->check(CLI::Range(1, 64));
    CLI11_PARSE(app, argc, argv);
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    // With port 0 the system picks the port, so the real one is read back and flushed at once for
    // whoever waits for it.
    std::printf("ws-baseline on 127.0.0.1: port %d\n", acceptor.local_endpoint().port());
    std::fflush(stdout);
    asio::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) { ioc.stop(); });
    Accept(ioc, acceptor);
    std::vector<std::thread> pool;
    // The main thread works too: with 4 threads, 3 are started here. Stopping the context ends
    // each run call, so the joins return.
    for (int i = 1; i < threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });
    ioc.run();
    for (auto& thread : pool) thread.join();
    return 0;
}
