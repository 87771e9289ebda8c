/*
 * A small HTTP and WebSocket server on a port of its own, for the network tests to talk to. One
 * thread runs all socket work: Accept hands each connection to an HttpSession, which answers one
 * request or passes the stream on to a WsSession when the client asks for an upgrade. A session
 * lives as long as a pending handler holds a pointer to it. What it sees is recorded as text
 * events, which the test thread reads under the same mutex that guards the pages.
 */
#include "tests/engine/net/LoopbackServer.h"

#include <utility>  // before Boost: Asio needs std::exchange under g++ 12 in C++20

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace engine::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Sessions and handlers refer to this without owning it, so the thread must have ended before it
// is freed. The io_context is declared before the acceptor and the sockets because they are built
// on it and have to be destroyed first.
struct LoopbackServer::State {
    Mode mode = Mode::Normal;
    std::uint16_t port = 0;
    std::string host;  // as written in a URL
    // Only one thread runs it, so handlers never overlap and the sessions need no locks for their
    // own fields.
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    std::vector<std::shared_ptr<tcp::socket>> silent;  // held open, never read
    std::thread thread;
    // Guards events and pages, which both threads use. It is mutable so that the const readers can
    // lock it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> events;
    std::map<std::string, std::string> pages;  // extra GET targets answered 200 with their body

    void Record(std::string e) {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(e));
        }
        // Notifies after the lock is released, so a woken waiter does not run straight into a held
        // mutex.
        changed.notify_all();
    }
    void Accept();
};

namespace {

// Repeats a to z, so 28 characters end in "ab" and a cut or shifted body does not compare equal.
std::string Pattern(std::size_t n) {
    std::string s(n, 'a');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Keeps one operation going at a time: read a message, handle it, write the reply, read again.
// When a step starts nothing new, the last pointer goes away and the session ends.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(LoopbackServer::State& s, beast::tcp_stream stream) : state(s), ws(std::move(stream)) {}

    void Start(http::request<http::string_body> req) {
        state.Record("ws-open " + std::string(req.target()));
        // The upgrade request was already read by the HttpSession, so it is passed in instead of
        // being read from the socket.
        ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->Read();
        });
    }

private:
    void Read() {
        // async_read appends to the buffer, so without this each message would begin with the ones
        // before it.
        buffer.clear();
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // The peer closed properly: records its close code, such as "ws-closed 1000". Other
            // failures become "ws-error", and neither reads on.
            if (ec == websocket::error::closed)
                return self->state.Record("ws-closed " + std::to_string(self->ws.reason().code));
            if (ec) return self->state.Record("ws-error");
            self->Handle(beast::buffers_to_string(self->buffer.data()));
        });
    }

    // The text itself selects the behaviour: "silent" gets no answer, "drop" and "close" end the
    // connection, "big N" gets N characters, and anything else is sent back.
    void Handle(std::string text) {
        state.Record("ws-message " + text.substr(0, 64));
        if (text == "silent") return Read();
        if (text == "drop") {
            // Closes the TCP connection without a WebSocket close frame, so the client sees a lost
            // connection.
            beast::get_lowest_layer(ws).close();
            return;
        }
        if (text == "close") {
            ws.async_close(websocket::close_reason(websocket::close_code::normal, "bye"),
                           [self = shared_from_this()](beast::error_code) {});
            return;
        }
        // Kept in a field because async_write only refers to the data, which has to last until the
        // write is done.
        reply = text;
        if (text.rfind("big ", 0) == 0) {
            // Stays 0 when no number follows, which gives an empty reply. "big 5" gives "abcde".
            std::size_t n = 0;
            std::from_chars(text.data() + 4, text.data() + text.size(), n);
            reply = Pattern(n);
        }
        ws.text(true);
        ws.async_write(asio::buffer(reply), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // Reading resumes only after the write, so the next message cannot overwrite a reply
            // still being sent.
            if (!ec) self->Read();
        });
    }

    LoopbackServer::State& state;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::string reply;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(LoopbackServer::State& s, tcp::socket socket) : state(s), stream(std::move(socket)) {}

    void Start() {
        http::async_read(stream, buffer, request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            if (websocket::is_upgrade(self->request)) {
                // The stream moves to the new session, so this one must not touch it again and
                // ends when the handler returns.
                std::make_shared<WsSession>(self->state, std::move(self->stream))->Start(std::move(self->request));
                return;
            }
            self->Respond();
        });
    }

private:
    void Respond() {
        std::string target(request.target());
        state.Record("http " + target + " " + std::string(request[http::field::host]));
        response.version(11);
        std::optional<std::string> page;
        {
            // Copies the page under the lock, since SetPage may change the map from the test
            // thread while the reply is being built.
            std::lock_guard lock(state.mutex);
            if (auto it = state.pages.find(target); it != state.pages.end()) page = it->second;
        }
        // A page that was set wins over the built-in targets, even for /ok. Targets known to
        // neither get 404 with "nope".
        response.result(page || target == "/ok" || target == "/big" ? http::status::ok : http::status::not_found);
        response.body() = page ? *page : target == "/ok" ? "hello" : target == "/big" ? Pattern(5000) : "nope";
        // Sets the Content-Length from the body, so it has to come after the body is filled in.
        response.prepare_payload();
        http::async_write(stream, response, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            // Ends the sending side once the reply is out; an error is ignored because the client
            // may already have gone.
            self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    LoopbackServer::State& state;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
};

}  // namespace

void LoopbackServer::State::Accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // Returning without another Accept ends the chain.
        if (ec) return;  // closed: the server is stopping
        // Passing ec keeps a failure here from throwing on the server thread.
        socket.set_option(tcp::no_delay(true), ec);
        if (mode == Mode::Silent)
            silent.push_back(std::make_shared<tcp::socket>(std::move(socket)));
        else
            std::make_shared<HttpSession>(*this, std::move(socket))->Start();
        Accept();
    });
}

LoopbackServer::LoopbackServer(Mode mode, std::string_view address) : state(std::make_unique<State>()) {
    state->mode = mode;
    // Port 0 lets the system choose a free port, so servers can run side by side. The real number
    // is read back after the bind.
    tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    state->host =
        endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]" : endpoint.address().to_string();
    state->acceptor.open(endpoint.protocol());
    state->acceptor.set_option(asio::socket_base::reuse_address(true));
    state->acceptor.bind(endpoint);
    state->acceptor.listen();
    state->port = state->acceptor.local_endpoint().port();
    // Queued before the thread starts: run returns at once when there is no work.
    state->Accept();
    state->thread = std::thread([s = state.get()] { s->ioc.run(); });
}

LoopbackServer::~LoopbackServer() {
    // Posted so that the sockets are closed on the thread that uses them.
    asio::post(state->ioc, [s = state.get()] {
        beast::error_code ignored;
        s->acceptor.close(ignored);
        for (auto& socket : s->silent) socket->close(ignored);
        s->ioc.stop();
    });
    // Must finish before the state is freed, because the thread works on it through a plain
    // pointer.
    state->thread.join();
}

std::uint16_t LoopbackServer::port() const { return state->port; }

// The path has to bring its own leading slash, as it is appended directly after the port.
std::string LoopbackServer::Url(std::string_view scheme, std::string_view path) const {
    return std::string(scheme) + "://" + state->host + ":" + std::to_string(port()) + std::string(path);
}

// Replaces an earlier body for the same target; replies already being built keep the old one.
void LoopbackServer::SetPage(const std::string& target, std::string body) {
    std::lock_guard lock(state->mutex);
    state->pages[target] = std::move(body);
}

std::vector<std::string> LoopbackServer::Events() const {
    std::lock_guard lock(state->mutex);
    return state->events;
}

// Events recorded before the call count too, so one that came early is not missed. Returns false
// if no event begins with the prefix within the limit.
bool LoopbackServer::WaitForEvent(std::string_view prefix, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, limit, [&] {
        for (const auto& e : state->events)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    });
}

std::uint16_t LoopbackServer::RefusedPort() {
    asio::io_context ioc;
    tcp::acceptor probe(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::uint16_t port = probe.local_endpoint().port();
    probe.close();  // nobody listens there now, and a port just given back is not handed out again at once
    return port;
}

}  // namespace engine::testing
