// Boost 1.74's Asio needs <utility> before it with g++ 12 in C++20.
// clang-format off
#include <utility>
// clang-format on

#include "server/ops/AdminServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <optional>
#include <thread>

namespace kestrune::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// State shared by the acceptor and the sessions. From Start to the join in Stop, the handlers and
// the acceptor are used on the admin thread alone, so they carry no lock.
struct AdminServer::Impl {
    explicit Impl(AdminHandlers handlers) : handlers(std::move(handlers)) {}
    void Accept();

    AdminHandlers handlers;
    // Must stay declared before the acceptor, which is built from it and has to be destroyed
    // first.
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    int port = 0;
};

namespace {

// One request, one answer, then the connection closes: scrapes are a few a minute.
class AdminSession : public std::enable_shared_from_this<AdminSession> {
public:
    AdminSession(AdminServer::Impl& server, tcp::socket socket) : server(server), stream(std::move(socket)) {}

    void Run() {
        parser.header_limit(8 * 1024);
        parser.body_limit(1024);
        // Set once and not renewed, so the ten seconds cover reading the request and writing the
        // answer together.
        stream.expires_after(std::chrono::seconds(10));
        // The captured self keeps the session alive while the read is pending. On an error, such
        // as a passed deadline or an exceeded limit, nothing starts a new operation, so the last
        // reference goes and the socket closes without an answer.
        http::async_read(stream, buffer, parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->Answer(self->parser.get());
        });
    }

private:
    void Answer(const http::request<http::string_body>& request) {
        std::string path(request.target().data(), request.target().size());
        // Without a '?' find gives npos, the largest size, and min keeps the whole path.
        // "/metrics?x=1" has it at 8 and becomes "/metrics".
        path.resize(std::min(path.size(), path.find('?')));
        http::status status = http::status::ok;
        std::string body;
        std::string type = "text/plain; charset=utf-8";
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            status = http::status::method_not_allowed;
        } else if (path == "/healthz") {
            body = "ok\n";
        } else if (path == "/readyz") {
            // The handlers run on the admin thread, so they must cope with the other threads
            // working at the same time. An unset ready handler counts as not ready and gives 503.
            bool ready = server.handlers.ready && server.handlers.ready();
            status = ready ? http::status::ok : http::status::service_unavailable;
            body = ready ? "ready\n" : "not ready\n";
        } else if (path == "/metrics") {
            body = server.handlers.metrics ? server.handlers.metrics() : std::string();
            type = "text/plain; version=0.0.4; charset=utf-8";
        } else {
            status = http::status::not_found;
        }
        response.emplace(status, request.version());
        response->set(http::field::server, "kestrune-server");
        response->set(http::field::content_type, type);
        response->set(http::field::cache_control, "no-store");
        response->keep_alive(false);
        response->body() = request.method() == http::verb::head ? std::string() : std::move(body);
        response->prepare_payload();
        // The write refers to the response without copying it, so the response is a member and
        // self holds the session until the write ends.
        http::async_write(stream, *response, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    AdminServer::Impl& server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    std::optional<http::response<http::string_body>> response;
};

}  // namespace

void AdminServer::Impl::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // A closed acceptor ends the chain of accepts here; any other error drops that one
        // connection and accepting goes on.
        if (!acceptor.is_open()) return;
        if (!ec) std::make_shared<AdminSession>(*this, std::move(socket))->Run();
        Accept();
    });
}

AdminServer::AdminServer(AdminHandlers handlers) : impl(std::make_unique<Impl>(std::move(handlers))) {}

AdminServer::~AdminServer() { Stop(); }

bool AdminServer::Open(const std::string& address, int port, std::string& error) {
    beast::error_code ec;
    // Takes numeric addresses only; a host name such as "localhost" is refused, as no lookup is
    // made.
    auto ip = asio::ip::make_address(address, ec);
    if (ec) {
        error = "cannot listen for the admin port on " + address + ": not an address";
        return false;
    }
    tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    impl->acceptor.open(endpoint.protocol(), ec);
    // Has to come before bind to have effect; it lets a restarted server bind while old
    // connections linger in TIME_WAIT. Each step runs only if the ones before it succeeded, so ec
    // keeps the first failure.
    if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(64, ec);
    if (ec) {
        error = "cannot open admin port " + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Asked from the socket, because with port 0 the system picks the number.
    impl->port = impl->acceptor.local_endpoint().port();
    return true;
}

int AdminServer::Port() const { return impl->port; }

void AdminServer::Start() {
    // Queued before the thread starts, since run() returns at once when it has no work. Open must
    // have succeeded earlier.
    impl->Accept();
    impl->thread = std::thread([this] { impl->ioc.run(); });
}

void AdminServer::Stop() {
    // Covers a server that was never started and the destructor's call after an explicit Stop.
    if (!impl->thread.joinable()) return;
    // Posted so that the acceptor is closed on the thread that uses it. Stopping the context makes
    // run() return without waiting for sessions still open.
    asio::post(impl->ioc, [this] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->ioc.stop();
    });
    impl->thread.join();
}

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
    // splits at 5 and gives "::1" and 8080.
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "127.0.0.1";
    std::string digits = text.substr(colon + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // Trailing characters ("80x"), an overflowing number and an empty port are refused. Host and
    // port may already be overwritten when the result is false.
    return ec == std::errc() && end == digits.data() + digits.size() && port >= 0 && port <= 65535 && !digits.empty();
}

}  // namespace kestrune::server
