// Boost 1.74's Asio needs <utility> before it with g++ 12 in C++20.
// clang-format off
#include <utility>
// clang-format on

#include "server/net/GameServer.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "protocol/Messages.h"
#include "protocol/WireNumbers.h"
#include "server/Console.h"
#include "server/net/BotFiller.h"
#include "server/ops/Cpus.h"
#include "server/protocol/Match.h"
#include "server/protocol/WeaponCatalogue.h"
#include "server/protocol/WireText.h"

namespace kestrune::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Bounds the WebSocket upgrade in GameSession::Run. Beast applies the same limit to the closing
// handshake, so a client that never answers the close frame cannot hold an async_close open for
// longer than this.
constexpr auto handshakeTimeout = std::chrono::seconds(15);
// A client that stops answering pings for this long is gone; one that merely sends nothing yet
// stays, since its WebSocket layer answers the pings.
constexpr auto idleTimeout = std::chrono::seconds(60);
// Stop gives the sessions this long to unwind after their sockets were told to close;
// WaitForSessions then stops the loops whatever is left.
constexpr auto shutdownGrace = std::chrono::seconds(2);
// After a drain, for clients to answer the close frame.
constexpr auto closeGrace = std::chrono::seconds(1);
// After refusing an oversized request: how long its remaining bytes are read and dropped, so that
// closing does not reset the connection before the answer is read.
constexpr auto drainTime = std::chrono::seconds(2);
// 1 MiB (1048576 bytes). Drain compares its running total with this before each read of up to 4096
// bytes, so the last read may go slightly past it.
constexpr std::size_t drainBytes = 1 << 20;

std::chrono::steady_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// The client's address as one text per host: IPv4 clients of an IPv6 socket count as IPv4.
std::string AddressOf(const tcp::socket& socket) {
    // The result is the key of the address table, so it carries no port. A peer that has already
    // gone has no endpoint any more: all such connections share the key "unknown" and with it one
    // cap.
    beast::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "unknown";
    auto address = endpoint.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// For console lines and for the match, not for counting: the port is kept so that two connections
// from one host can be told apart, and a mapped IPv4 address stays in its IPv6 form, unlike in
// AddressOf.
std::string PeerText(const tcp::socket& socket) {
    beast::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    if (ec) return "unknown peer";
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

// Cuts at the first '?' or '#', so "/lobby?x=1" is matched as "/lobby". Upgrade parses the
// unstripped target instead, since ParseConnectPath gets the query as well.
std::string StripQuery(beast::string_view target) {
    std::string path(target.data(), target.size());
    std::size_t query = path.find_first_of("?#");
    if (query != std::string::npos) path.resize(query);
    return path;
}

}  // namespace

// One match with its port and its lock. Slots are held by unique_ptr because tickets, sessions and
// accept handlers keep plain pointers or references to them; a slot must neither move nor be
// destroyed while one of those is left. Open creates them all before Run starts the threads, so
// the list itself is read without a lock.
struct MatchSlot {
    MatchSlot(MatchSettings settings, double start, asio::io_context& ioc, Match::Console console)
        : match(std::move(settings), start, std::move(console)), acceptor(ioc) {}

    // Hold this for every call that reads or changes the course of the game. Sessions on other
    // threads can reach the same match, because a connect path may name a match other than the one
    // whose port was used.
    std::mutex mutex;
    Match match;
    tcp::acceptor acceptor;
    int port = 0;
    std::string name;
    // Atomic because it is raised and lowered by Ticket on whichever loop the connection lives,
    // while Accept reads it on the first loop, without the match's lock.
    std::atomic<int> joining{0};  // connections of this match that have not joined it
    int fillBots = 0;             // soldiers bots keep the match at; 0: none
    // The event loop that serves the connections reaching this match's port: the players of one
    // match share its lock and its data, which stay with one thread instead of moving between them.
    asio::io_context* context = nullptr;
    // What the server list announces; guarded by the server's listsMutex.
    std::string publicAddress;
    int publicPort = 0;
};

// What the web service serves, replaced whole on a reload.
struct WebLists {
    std::vector<ListedServer> servers;
    std::string noticeEnglish;
    std::string noticeChinese;
    AdvertConfig adverts;
};

// The stages of a connection, in order; the counts feed ConnectionCounts.
enum class Stage { WebRequest, GameRequest, AwaitingRequestId, AwaitingFirstState, Playing, Count };

// What the registry needs to end a connection without knowing its kind. Shutdown and GoAway are
// called from the first loop's thread or from Run, so an implementation has to post the work to
// its own executor instead of touching its socket directly.
class Session {
public:
    virtual ~Session() = default;
    virtual void Shutdown() = 0;
    // The end of a drain: a game connection gets a close frame (1001, going away).
    virtual void GoAway() { Shutdown(); }
};

// The server's shared state. Acceptors, signals and timers run on the first context; connections
// are spread over all of them and meet in the atomics, the registry and the locked tables. A stop
// goes through Stop or GoAway, which close the acceptors, tell the sessions to end and let
// WaitForSessions stop the loops, after which Run cleans up.
struct GameServer::Impl {
    // The parameter is moved into the member of the same name first, hence this->config everywhere
    // after it. The initialisers rely on the declaration order of the members: config before
    // contexts, contexts before ioc, and ioc before everything that is built on it.
    explicit Impl(ServerConfig config)
        : config(std::move(config)),
          contexts(MakeContexts(this->config.threads)),
          ioc(*contexts[0]),
          webAcceptor(ioc),
          signals(ioc, SIGINT, SIGTERM, SIGHUP),
          addresses(this->config.connections.perAddress, this->config.connections.trusted),
          refusals([](const std::string& line) { ConsoleLine(line); }),
          flushTimer(ioc),
          lists(std::make_shared<const WebLists>(WebLists{this->config.servers, this->config.noticeEnglish,
                                                          this->config.noticeChinese, this->config.adverts})) {}

    // One io_context per thread, each run by exactly one thread: a connection lives on one of them
    // and needs no strand, and threads never contend for one queue.
    static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
        // Zero or a negative thread count means one loop for each processor that UsableCpus
        // reports.
        unsigned count = threads > 0 ? static_cast<unsigned>(threads) : static_cast<unsigned>(UsableCpus());
        std::vector<std::unique_ptr<asio::io_context>> made;
        // The concurrency hint of 1 tells Asio that one thread runs this context, which lets it
        // save some work; posting to it from other threads stays allowed, and Shutdown, GoAway and
        // Drain depend on that.
        for (unsigned i = 0; i < count; ++i) made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }
    // Round robin: with three contexts the calls give 0, 1, 2, 0 and so on. Used for web
    // connections; those on a match port go to the context of their slot.
    asio::io_context& NextContext() { return *contexts[nextContext++ % contexts.size()]; }
    void StopAll() {
        for (auto& context : contexts) context->stop();
    }

    // Seconds since this object was built. Matches, drain deadlines and the heartbeat share this
    // one time line, so their values can be compared directly.
    double Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }

    // The registry holds weak pointers so that it does not keep a connection alive: a session
    // lives as long as a pending handler owns it, and its destructor takes the entry out again. An
    // empty registry therefore means that every session has ended.
    void Register(std::uint64_t id, std::weak_ptr<Session> session) {
        std::lock_guard lock(registryMutex);
        sessions.emplace(id, std::move(session));
    }
    void Unregister(std::uint64_t id) {
        std::lock_guard lock(registryMutex);
        sessions.erase(id);
    }

    bool Bind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& ec);
    void Accept(tcp::acceptor& acceptor, MatchSlot* slot);
    void Stop();
    void FillTick();
    // The host the bots connect to: the listening address, or loopback when it listens on every one.
    std::string BotHost() const;
    void WaitForSessions(double deadline);
    void WaitForSignal();
    void BeginDrain();
    void CheckDrain(double deadline);
    void GoAway();
    std::vector<std::shared_ptr<Session>> OpenSessions();
    // Hands out a shared pointer, so a caller can go on reading after the lock is released:
    // ReplaceLists swaps the pointer and leaves the old lists untouched until their last reader
    // lets go.
    std::shared_ptr<const WebLists> Lists() const {
        std::lock_guard lock(listsMutex);
        return lists;
    }
    // The region's notice from the registry when it has one, else this process's own.
    std::string Notice(bool chinese) const {
        std::lock_guard lock(listsMutex);
        const std::string& registeredText = chinese ? registeredChinese : registeredEnglish;
        if (!registeredText.empty()) return registeredText;
        return chinese ? lists->noticeChinese : lists->noticeEnglish;
    }
    std::string Address(const tcp::socket& socket) const;
    // What a match announces without a request to go by: the public address, else the listen address.
    std::string AnnouncedAddress() const;
    void Refuse(Refusal reason, const std::string& detail) { refusals.Note(reason, detail); }
    // The match's own lines; its refusals go through the summary like the others.
    void MatchLine(const std::string& line);
    void FlushRefusals();
    void Heartbeat(std::chrono::steady_clock::time_point due);

    ServerConfig config;
    // Declared before the acceptors, timers and signal set, so it is destroyed after them, as
    // their executors require. Handlers still queued in a context are destroyed with it, when the
    // slots are already gone, which is why Run has to empty the contexts first.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    asio::io_context& ioc;  // the first context: acceptors, signals and the shutdown timer
    std::atomic<std::size_t> nextContext{0};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<MatchSlot>> slots;
    tcp::acceptor webAcceptor;
    int webPort = 0;
    asio::signal_set signals;
    std::optional<asio::steady_timer> graceTimer;
    std::mutex registryMutex;
    std::unordered_map<std::uint64_t, std::weak_ptr<Session>> sessions;
    std::atomic<std::uint64_t> nextSessionId{1};
    // Set once, by Stop or GoAway, and not reset. Handlers check it before they start another
    // read, accept or timer, and that is what lets the loops run dry.
    std::atomic<bool> stopping{false};
    std::unique_ptr<BotFiller> filler;
    std::optional<asio::steady_timer> fillTimer;
    Capacity capacity;
    AddressTable addresses;
    RefusalLog refusals;
    asio::steady_timer flushTimer;
    // How many connections are in each stage, indexed by Stage and kept by Ticket alone.
    // WebRequest also serves as the fill level of the web pool when Accept compares it with the
    // capacity.
    std::array<std::atomic<int>, static_cast<std::size_t>(Stage::Count)> stages{};

    ServerMetrics metrics;
    std::atomic<bool> listening{false};
    std::optional<asio::steady_timer> heartbeatTimer;
    std::atomic<double> lastHeartbeat{0};
    std::atomic<bool> draining{false};
    std::optional<asio::steady_timer> drainTimer;
    std::vector<std::function<void()>> drainHooks;
    std::function<void()> reloadHook;
    mutable std::mutex listsMutex;  // lists, registered and the slots' public endpoints
    std::shared_ptr<const WebLists> lists;
    std::vector<ListedServer> registered;
    std::string registeredEnglish;
    std::string registeredChinese;
};

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// One connection's share of the budgets: its address, its stage and, until it joins, a joining
// place of its match. Handed from the HTTP session to the game session; released when it ends.
class Ticket {
public:
    // The caller must have taken the address from the table already, since the destructor gives it
    // back. `slot` is null on the web port, where there is no joining place to count.
    Ticket(GameServer::Impl& server, std::string address, Stage stage, MatchSlot* slot)
        : server(server), address(std::move(address)), stage(stage), joining(slot) {
        ++server.stages[static_cast<std::size_t>(stage)];
        if (joining) ++joining->joining;
    }
    // Frees whatever is still held, however the connection ended. A player who joined gave up the
    // joining place in Joined, so `joining` is null by then and is not lowered a second time.
    ~Ticket() {
        --server.stages[static_cast<std::size_t>(stage)];
        if (joining) --joining->joining;
        server.addresses.Give(address);
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    void Move(Stage to) {
        if (to == stage) return;
        // Raises the new counter before lowering the old one, so a reader on another thread may
        // briefly see the connection twice but does not see it missing.
        ++server.stages[static_cast<std::size_t>(to)];
        --server.stages[static_cast<std::size_t>(stage)];
        stage = to;
    }
    // Counts the connection among the joining of `slot` instead; false when those places are taken.
    bool JoinVia(MatchSlot* slot) {
        // The usual case: the path names no other match, and the place taken at accept is simply
        // kept. Without this shortcut a full match would refuse a connection that already holds
        // one of its places.
        if (slot == joining) return true;
        if (slot->joining.load() >= server.capacity.joiningPerMatch) return false;
        // Takes the new place before leaving the old one. On the refusal above nothing has
        // changed, and the ticket still counts for the match whose port was used.
        ++slot->joining;
        if (joining) --joining->joining;
        joining = slot;
        return true;
    }
    // The player joined: its place is now one of the match's players.
    void Joined() {
        // May be called again for a player who has joined: the pointer is null after the first
        // time, so the place is freed once.
        if (joining) --joining->joining;
        joining = nullptr;
    }
    Stage Current() const { return stage; }

private:
    GameServer::Impl& server;
    std::string address;
    Stage stage;
    MatchSlot* joining;
};

// One game connection after the upgrade: read a message, answer it, read the next. The client
// is answered in order and never faster than it reads, so a client that floods only fills its
// own socket buffers. Until it plays, each stage has a deadline.
class GameSession final : public Session, public std::enable_shared_from_this<GameSession> {
public:
    // The session stays on the context its socket came with, and the deadline timer uses the same
    // executor. One thread runs that context, so the handlers need no lock for the session's own
    // members.
    GameSession(GameServer::Impl& server, MatchSlot& slot, tcp::socket&& socket, std::string peer,
                std::unique_ptr<Ticket> ticket)
        : server(server),
          slot(slot),
          ws(std::move(socket)),
          peer(std::move(peer)),
          id(server.nextSessionId++),
          ticket(std::move(ticket)),
          deadline(ws.get_executor()) {}

    ~GameSession() override {
        // A handle of 0 means that OnAccept never opened the connection in the match, so there is
        // nothing to close there. This destructor takes the slot's mutex, so the last reference to
        // a session must not be dropped by code that holds it.
        if (handle != 0) {
            std::lock_guard lock(slot.mutex);
            slot.match.Close(handle, server.Now());
        }
        server.Unregister(id);
    }

    void Run(Request request, ConnectRequest connect) {
        // Registered here and not in the constructor, because weak_from_this works only once a
        // shared_ptr owns the object.
        server.Register(id, weak_from_this());
        this->connect = std::move(connect);
        // The WebSocket layer brings its own timeouts, set on the next line; a timeout of the TCP
        // stream underneath would cut the connection independently of them. The last value, true,
        // makes the stream send the pings that tell a quiet client from a lost one.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout{handshakeTimeout, idleTimeout, true});
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "kestrune-server"); }));
        ws.read_message_max(maxFrameBytes);
        ws.async_accept(request, beast::bind_front_handler(&GameSession::OnAccept, shared_from_this()));
    }

    void Shutdown() override {
        // The posted handler owns the session, so it still exists when its own thread gets to the
        // close.
        asio::post(ws.get_executor(), [self = shared_from_this()] { self->CloseSocket(); });
    }

    void GoAway() override {
        asio::post(ws.get_executor(), [self = shared_from_this()] {
            // Remembered for a reply still under way: OnRead and OnWrite look at it and send the
            // close frame instead of carrying on. With no write pending the frame goes out at
            // once.
            self->closing = true;
            // A reply being written goes out first: one write at a time on a WebSocket.
            if (!self->writing) self->SendClose();
        });
    }

private:
    // Makes the pending read or write fail, and cancelling the timer releases the reference its
    // handler holds. Once those handlers have run, nothing owns the session and it is destroyed.
    void CloseSocket() {
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws).socket().close(ec);
        deadline.cancel();
    }

    // A connection that has not reached the next stage in time is closed.
    void Expect(double seconds) {
        // Cancelling a timer does not recall a handler that is already queued. Each wait therefore
        // remembers its number: if wait 1 expires just as wait 2 is set up, its handler arrives
        // with 1 while stageNumber is 2, and it is ignored.
        ++stageNumber;
        deadline.expires_after(Seconds(seconds));
        deadline.async_wait([self = shared_from_this(), number = stageNumber](beast::error_code ec) {
            if (ec || number != self->stageNumber) return;
            self->server.Refuse(Refusal::Deadline, self->peer + " on " + self->slot.match.Settings().label);
            self->CloseSocket();
        });
    }

    void OnAccept(beast::error_code ec) {
        // A failed upgrade needs no cleaning up here: no handler is left to own the session, and
        // its destructor gives back the ticket and closes the socket.
        if (ec) return;
        {
            std::lock_guard lock(slot.mutex);
            // From here on the match knows the connection, and the destructor must close it there.
            // The lock ends before the ticket and the timer are touched, which belong to this
            // connection alone.
            handle = slot.match.Open(connect, peer);
        }
        ticket->Move(Stage::AwaitingRequestId);
        Expect(server.config.connections.requestIdSeconds);
        ws.text(true);
        Read();
    }

    void Read() {
        if (server.stopping) return;
        ws.async_read(buffer, beast::bind_front_handler(&GameSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        // Reached on a closed connection, an idle timeout or a frame above maxFrameBytes, and also
        // when CloseSocket itself made the read fail; closing a second time does no harm because
        // its errors are dropped.
        if (ec) return CloseSocket();
        auto data = buffer.cdata();
        // A view into `buffer`, not a copy: it is still compared with the request id message after
        // the match has answered, so the buffer may be consumed only after that.
        std::string_view message(static_cast<const char*>(data.data()), data.size());
        server.metrics.messagesIn.Add(1);
        server.metrics.bytesIn.Add(message.size());
        int stage = 0;
        {
            std::lock_guard lock(slot.mutex);
            // Taken once the lock is held, so the metric shows the time spent in the match and not
            // the wait for other players' messages. The same reading gives the match its current
            // time.
            auto begun = std::chrono::steady_clock::now();
            const double now = std::chrono::duration<double>(begun - server.started).count();
            slot.match.Receive(handle, message, now, reply);
            server.metrics.snapshotSeconds.Observe(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
            // Asked under the same lock as the message that may have changed it. For a playing
            // connection the question is skipped and the local value stays 0, which makes the
            // checks further down do nothing.
            if (ticket->Current() != Stage::Playing) stage = slot.match.Stage(handle);
        }
        // The match has handled the message by now; this only moves the ticket and starts the
        // second deadline. The stage check keeps a repeated request from extending that deadline.
        if (ticket->Current() == Stage::AwaitingRequestId && message == protocol::requestIdMessage) {
            ticket->Move(Stage::AwaitingFirstState);
            Expect(server.config.connections.firstStateSeconds);
        }
        // The match reports 1 or more for a connection that has joined and 2 for one that plays.
        // Joining frees the joining place for the next client, while the deadline keeps running
        // until the stage is 2.
        if (stage >= 1) ticket->Joined();
        if (stage == 2 && ticket->Current() != Stage::Playing) {
            ticket->Move(Stage::Playing);
            // Raising the number as well as cancelling covers a deadline that has expired already
            // and whose handler is waiting in the queue; without it a client that made it in time
            // could still be cut off.
            ++stageNumber;
            deadline.cancel();
        }
        buffer.consume(buffer.size());
        if (closing) return SendClose();
        // `reply` must stay unchanged until OnWrite. It does, because the next read, the only
        // thing that leads to another reply, starts there.
        writing = true;
        ws.async_write(asio::buffer(reply), beast::bind_front_handler(&GameSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t bytes) {
        writing = false;
        if (ec) return CloseSocket();
        server.metrics.messagesOut.Add(1);
        server.metrics.bytesOut.Add(bytes);
        if (closing) return SendClose();
        Read();
    }

    void SendClose() {
        // GoAway, OnRead and OnWrite can each get here during one shutdown, and a WebSocket may be
        // closed only once.
        if (closeSent) return;
        closeSent = true;
        ws.async_close(websocket::close_reason(websocket::close_code::going_away),
                       [self = shared_from_this()](beast::error_code) {});
    }

    GameServer::Impl& server;
    MatchSlot& slot;
    websocket::stream<beast::tcp_stream> ws;
    std::string peer;
    std::uint64_t id;
    std::unique_ptr<Ticket> ticket;
    asio::steady_timer deadline;
    unsigned stageNumber = 0;
    ConnectRequest connect;
    int handle = 0;
    beast::flat_buffer buffer;
    std::string reply;
    bool writing = false;
    bool closing = false;
    bool closeSent = false;
};

// Plain HTTP on every port: GET /lobby on a game port, the web service on the web port, and the
// WebSocket upgrade of a game port.
class HttpSession final : public Session, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(GameServer::Impl& server, MatchSlot* slot, tcp::socket&& socket, std::unique_ptr<Ticket> ticket)
        : server(server), slot(slot), stream(std::move(socket)), id(server.nextSessionId++), ticket(std::move(ticket)) {
        peer = PeerText(stream.socket());
    }

    ~HttpSession() override { server.Unregister(id); }

    void Run() {
        server.Register(id, weak_from_this());
        // The accept handler runs on the first context, while this connection may belong to
        // another. Dispatching makes its first read start on its own thread.
        asio::dispatch(stream.get_executor(), beast::bind_front_handler(&HttpSession::Read, shared_from_this()));
    }

    void Shutdown() override {
        asio::post(stream.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            self->stream.socket().shutdown(tcp::socket::shutdown_both, ec);
            self->stream.socket().close(ec);
        });
    }

private:
    void Read() {
        if (server.stopping) return;
        // A parser takes exactly one message, so each request gets a new one with its limits set
        // again. `buffer` stays, as it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit(maxHeaderBytes);
        parser->body_limit(maxBodyBytes);
        // The whole request, from its first byte or from the end of the last answer.
        stream.expires_after(Seconds(server.config.connections.requestSeconds));
        http::async_read(stream, buffer, *parser, beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::header_limit)
            // The parser takes the request line first: without one, the line itself was too long.
            return Refuse(parser->get().target().empty() ? http::status::uri_too_long
                                                         : http::status::request_header_fields_too_large);
        if (ec == http::error::body_limit) return Refuse(http::status::payload_too_large);
        // Timeouts, resets and a client that simply closed between two requests end here without
        // an answer: nothing owns the session after this handler, and destroying it closes the
        // socket.
        if (ec) return;
        Request request = parser->release();
        // A target can be too long and still fit within the header limit, so it gets its own check
        // once the parser has accepted the request.
        if (request.target().size() > maxRequestLineBytes) return Refuse(http::status::uri_too_long);
        std::string path = StripQuery(request.target());
        // Comes before the other routes, so an upgrade is judged by ParseConnectPath and not by
        // the list of plain paths. On the web port it ends in a 404.
        if (websocket::is_upgrade(request)) return Upgrade(std::move(request));
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            return Respond(request, http::status::method_not_allowed, "");
        // A game port serves one plain path; everything below this block belongs to the web port,
        // where `slot` is null.
        if (slot != nullptr) {
            if (path != "/lobby") return Respond(request, http::status::not_found, "");
            std::string lobby;
            {
                std::lock_guard lock(slot->mutex);
                lobby = slot->match.Lobby();
            }
            return Respond(request, http::status::ok, std::move(lobby));
        }
        if (path == "/servers") return Respond(request, http::status::ok, "\"" + ServerListText() + "\"");
        if (path == "/server_msg_english")
            return Respond(request, http::status::ok, "\"" + server.Notice(false) + "\"");
        if (path == "/server_msg_chinese") return Respond(request, http::status::ok, "\"" + server.Notice(true) + "\"");
        if (path.rfind("/ads/", 0) == 0) {
            // House adverts, each unit's in turn.
            static std::atomic<std::uint64_t> advertsServed{0};
            // "/ads/" is five characters long, so "/ads/abc" asks for "abc". The counter is shared
            // by all sessions on all threads and also advances when the answer turns out to be a
            // 404. The temporary returned by Lists keeps the adverts alive during the call, even
            // if they are replaced meanwhile.
            auto answer = AdvertAnswer(server.Lists()->adverts, std::string_view(path).substr(5), advertsServed++);
            if (!answer) return Respond(request, http::status::not_found, "");
            return Respond(request, http::status::ok, std::move(*answer));
        }
        if (path == "/server_time") {
            auto now = std::chrono::system_clock::now().time_since_epoch();
            double seconds = std::chrono::duration<double>(now).count();
            return Respond(request, http::status::ok, protocol::FormatClamped(seconds, 3, 1e12));
        }
        Respond(request, http::status::not_found, "");
    }

    std::string ServerListText() const;

    void Upgrade(Request request) {
        std::string target(request.target().data(), request.target().size());
        // The web port has no match to fall back on, so no path is accepted there.
        std::optional<ConnectRequest> connect = slot != nullptr ? ParseConnectPath(target) : std::nullopt;
        MatchSlot* match = slot;
        // A negative index means the match of this port. Otherwise it counts the slots from zero:
        // with three matches 2 selects the last one, while 3 gives null and is refused as NoGame.
        if (connect && connect->matchIndex >= 0)
            match = connect->matchIndex < static_cast<int>(server.slots.size())
                        ? server.slots[static_cast<std::size_t>(connect->matchIndex)].get()
                        : nullptr;
        if (!connect || match == nullptr) {
            server.Refuse(Refusal::NoGame, peer + " (" + CleanText(target, 200) + ")");
            return Respond(request, http::status::not_found, "", false);
        }
        // The connection was counted for this port's match at accept; a path to another match
        // needs a place there first. If that fails the ticket stays with this session, which
        // closes after the 503.
        if (!ticket->JoinVia(match)) {
            server.Refuse(Refusal::MatchBusy, peer + " on " + match->match.Settings().label);
            return Respond(request, http::status::service_unavailable, "", false);
        }
        // Socket and ticket change owner, so no budget is released and taken again in between.
        // This session has no pending operation afterwards and ends when the current handler
        // returns, while the new one keeps itself alive through its own.
        auto session = std::make_shared<GameSession>(server, *match, stream.release_socket(), peer, std::move(ticket));
        session->Run(std::move(request), std::move(*connect));
    }

    // An oversized request: answered with `status`, then the connection is closed.
    void Refuse(http::status status) {
        server.Refuse(Refusal::TooLarge, peer + " (" + std::to_string(static_cast<int>(status)) + ")");
        // After a limit error there is no complete request to answer, so a plain HTTP/1.1 one
        // without keep-alive stands in for it and makes Respond close the connection.
        Request request{http::verb::get, "/", 11};
        request.keep_alive(false);
        Respond(request, status, "", false);
    }

    void Respond(const Request& request, http::status status, std::string body, bool keepAlive = true) {
        // The response is shared with the write handler because async_write refers to it until it
        // completes. The request is used only before the write starts, so callers may pass a local
        // one.
        auto response = std::make_shared<Response>(status, request.version());
        response->set(http::field::server, "kestrune-server");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set(http::field::access_control_allow_origin, "*");
        response->keep_alive(keepAlive && request.keep_alive());
        response->body() = request.method() == http::verb::head ? std::string() : std::move(body);
        response->prepare_payload();
        http::async_write(stream, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
            if (ec) return;
            // True when the connection ends with this answer. The sending side is closed at once
            // so that the client sees the end of the answer, and the receiving side is drained.
            // Otherwise the next request is read, and so one connection carries one request at a
            // time.
            if (response->need_eof()) {
                self->stream.socket().shutdown(tcp::socket::shutdown_send, ec);
                self->Drain();
                return;
            }
            self->Read();
        });
    }

    // Reads and drops what the client still sends, for a short while, then closes.
    void Drain() {
        // `drained` is 0 only on the first pass, so the time limit covers the whole drain and is
        // not renewed by each piece that arrives. The end of the stream, an error, the time limit
        // or drainBytes ends the loop, and the socket closes with the session.
        if (drained == 0) stream.expires_after(drainTime);
        if (drained >= drainBytes) return;
        stream.async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained += n;
            if (!ec) self->Drain();
        });
    }

    GameServer::Impl& server;
    MatchSlot* slot;  // null on the web port
    beast::tcp_stream stream;
    std::string peer;
    std::uint64_t id;
    std::unique_ptr<Ticket> ticket;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::array<char, 4096> scratch{};
    std::size_t drained = 0;
};

// A colon is taken as the sign of IPv6, so the host must be passed without a port: "::1" becomes
// "[::1]", while "[::1]" and a host name stay as they are. The brackets keep the port added later
// apart from the address.
std::string BracketIfIpv6(const std::string& host) {
    if (host.find(':') != std::string::npos && (host.empty() || host[0] != '[')) return "[" + host + "]";
    return host;
}

}  // namespace

// The configured public address, else the address the client reached this socket at; never
// the request's Host header, which the client chooses.
std::string GameServer::Impl::Address(const tcp::socket& socket) const {
    if (!config.publicAddress.empty()) return BracketIfIpv6(config.publicAddress);
    beast::error_code ec;
    auto local = socket.local_endpoint(ec);
    if (ec) return "127.0.0.1";
    auto address = local.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return BracketIfIpv6(address.to_string());
}

// Returns the bare address without brackets, unlike Address. A server listening on every interface
// has no single address of its own to name, so it falls back to loopback.
std::string GameServer::Impl::AnnouncedAddress() const {
    if (!config.publicAddress.empty()) return config.publicAddress;
    beast::error_code ec;
    auto address = asio::ip::make_address(config.listen, ec);
    if (ec || address.is_unspecified()) return "127.0.0.1";
    return config.listen;
}

void GameServer::Impl::MatchLine(const std::string& line) {
    // "refused NAME from PEER on LABEL: REASON", written by the match once per connection.
    std::size_t colon = line.rfind(": ");
    if (line.rfind("refused ", 0) == 0 && colon != std::string::npos) {
        std::string reason = line.substr(colon + 2);
        std::string detail = line.substr(8, colon - 8);
        if (reason == RefusalText(Refusal::VersionTooOld)) return Refuse(Refusal::VersionTooOld, detail);
        if (reason == RefusalText(Refusal::MatchFull)) return Refuse(Refusal::MatchFull, detail);
    }
    ConsoleLine(line);
}

// A 100 ms tick of the first event loop: one that comes a whole period late or more counts the
// periods it missed as skipped, and its time tells the watchdog that the loop still turns.
void GameServer::Impl::Heartbeat(std::chrono::steady_clock::time_point due) {
    constexpr auto period = std::chrono::milliseconds(100);
    auto now = std::chrono::steady_clock::now();
    lastHeartbeat = Now();
    auto late = now - due;
    // With a beat due at 1000 ms that comes at 1250 ms, `late` is 250 ms and whole-number division
    // gives two missed periods; `due` moves to 1200 and the next beat is set for 1300. Counting
    // from `due` instead of from now keeps small delays from adding up.
    if (late >= period) {
        auto missed = late / period;
        metrics.ticksSkipped.fetch_add(static_cast<std::uint64_t>(missed), std::memory_order_relaxed);
        due += missed * period;
    }
    due += period;
    heartbeatTimer->expires_at(due);
    heartbeatTimer->async_wait([this, due](beast::error_code ec) {
        if (!ec && !stopping) Heartbeat(due);
    });
}

// Writes out the repeats RefusalLog has been holding back. Without this timer they would stay
// unwritten until something else flushed the log.
void GameServer::Impl::FlushRefusals() {
    refusals.Flush();
    flushTimer.expires_after(std::chrono::seconds(1));
    flushTimer.async_wait([this](beast::error_code ec) {
        if (!ec && !stopping) FlushRefusals();
    });
}

std::string HttpSession::ServerListText() const {
    std::string address = server.Address(stream.socket());
    std::string text;
    // Covers the registered servers, the lists and the slots' public endpoints for the whole text.
    // `server.lists` is read directly because Lists would lock the same mutex again and block
    // forever.
    std::lock_guard lock(server.listsMutex);
    for (const auto& slot : server.slots) {
        if (!text.empty()) text.push_back('+');
        // An entry is address:port|name and entries are joined by '+', as in "host:9001|Town
        // 9001+host:9002|Desert 9002". This process's matches come first, then the registered
        // servers, then the configured ones. An announced port of 0 means that the real one is
        // shown.
        text += (slot->publicAddress.empty() ? address : BracketIfIpv6(slot->publicAddress)) + ":" +
                std::to_string(slot->publicPort > 0 ? slot->publicPort : slot->port) + "|" + slot->name;
    }
    for (const ListedServer& listed : server.registered) {
        if (!text.empty()) text.push_back('+');
        text += CleanText(listed.address, 255) + "|" + CleanText(listed.name, 64);
    }
    for (const ListedServer& listed : server.lists->servers) {
        if (!text.empty()) text.push_back('+');
        text += CleanText(listed.address, 255) + "|" + CleanText(listed.name, 64);
    }
    return text;
}

bool GameServer::Impl::Bind(tcp::acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& ec) {
    beast::error_code ignored;
    // Open calls this repeatedly with the same acceptor while it looks for a free port, so one
    // left open by an earlier attempt is closed first. Errors of closing go to `ignored`, so that
    // `ec` keeps the reason the caller reports.
    if (acceptor.is_open()) acceptor.close(ignored);
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return false;
    // Lets a restarted server bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (ec) return false;
    acceptor.bind(endpoint, ec);
    if (ec) {
        acceptor.close(ignored);
        return false;
    }
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
}

// Keeps one accept pending for each acceptor and renews it from its own handler. The new socket
// belongs to the context given here, but the handler runs on the acceptor's, the first one, so the
// admission checks of all ports run one after another on one thread.
void GameServer::Impl::Accept(tcp::acceptor& acceptor, MatchSlot* slot) {
    acceptor.async_accept(
        slot != nullptr ? *slot->context : NextContext(),
        [this, &acceptor, slot](beast::error_code ec, tcp::socket socket) {
            if (stopping || !acceptor.is_open()) return;
            if (ec) {
                // Out of descriptors or memory: accepting again at once would only spin, so wait a little.
                auto timer = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(100));
                // The handler holds the timer itself, which would otherwise be destroyed at the
                // end of this block and cancel the wait.
                timer->async_wait([this, &acceptor, slot, timer](beast::error_code) {
                    if (!stopping) Accept(acceptor, slot);
                });
                return;
            }
            std::string address = AddressOf(socket);
            std::optional<Refusal> refusal;
            // The address is counted first and the pool is checked second. When the pool is full
            // the count has to be given back here, because the Ticket that would otherwise do so
            // is not made.
            if (!addresses.Take(address)) {
                refusal = Refusal::AddressCap;
            } else if (slot == nullptr ? stages[static_cast<std::size_t>(Stage::WebRequest)].load() >= capacity.web
                                       : slot->joining.load() >= capacity.joiningPerMatch) {
                refusal = slot == nullptr ? Refusal::WebFull : Refusal::MatchBusy;
                addresses.Give(address);
            }
            if (refusal) {
                Refuse(*refusal, PeerText(socket) + (slot ? " on " + slot->match.Settings().label : std::string()));
                beast::error_code ignored;
                // A refused connection is closed without any HTTP answer and before a session
                // exists, so it costs a descriptor only for a moment.
                socket.close(ignored);
            } else {
                // One small answer per message: waiting to coalesce them only adds latency.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                auto ticket =
                    std::make_unique<Ticket>(*this, address, slot ? Stage::GameRequest : Stage::WebRequest, slot);
                std::make_shared<HttpSession>(*this, slot, std::move(socket), std::move(ticket))->Run();
            }
            Accept(acceptor, slot);
        });
}

std::vector<std::shared_ptr<Session>> GameServer::Impl::OpenSessions() {
    // Declared before the lock, and filled by moving, so no reference is dropped while the mutex
    // is held. If the last one were, the session's destructor would call Unregister and wait for
    // the same mutex.
    std::vector<std::shared_ptr<Session>> open;
    std::lock_guard lock(registryMutex);
    for (auto& [id, weak] : sessions)
        if (auto session = weak.lock()) open.push_back(std::move(session));
    return open;
}

std::string GameServer::Impl::BotHost() const {
    if (config.listen == "0.0.0.0") return "127.0.0.1";
    if (config.listen == "::") return "[::1]";
    if (config.listen.find(':') != std::string::npos) return "[" + config.listen + "]";
    return config.listen;
}

// Runs on the first context, the main thread's: a bot's parent-death signal follows the thread that
// started it, and this one lives as long as the server.
void GameServer::Impl::FillTick() {
    if (stopping || draining || !filler) return;
    std::vector<BotFiller::MatchView> views;
    views.reserve(slots.size());
    for (auto& slot : slots) {
        BotFiller::MatchView view;
        view.address = BotHost() + ":" + std::to_string(slot->port);
        view.fillBots = slot->fillBots;
        // A match without bots still gets a view, because BotFiller knows a match by its position
        // in this list; leaving one out would shift the bots of those after it. The slot's lock is
        // released before Tick, which may start processes.
        if (view.fillBots > 0) {
            std::lock_guard lock(slot->mutex);
            view.players = slot->match.Players();
        }
        views.push_back(std::move(view));
    }
    filler->Tick(views);
    fillTimer->expires_after(std::chrono::milliseconds(500));
    fillTimer->async_wait([this](beast::error_code ec) {
        if (!ec) FillTick();
    });
}

void GameServer::Impl::Stop() {
    // Whichever of Stop and GoAway comes first does the shutdown; the exchange makes the other one
    // return. The flag is set before the sockets are closed, so the handlers that fail because of
    // it start nothing new.
    if (stopping.exchange(true)) return;
    listening = false;
    flushTimer.cancel();
    if (fillTimer) fillTimer->cancel();
    if (filler) filler->SignalAll();
    beast::error_code ec;
    webAcceptor.close(ec);
    for (auto& slot : slots) slot->acceptor.close(ec);
    // Only posts the closing to each session's own loop, hence the wait that follows. The bots
    // were merely signalled too; Run collects them at the end.
    for (auto& session : OpenSessions()) session->Shutdown();
    graceTimer.emplace(ioc);
    WaitForSessions(Now() + std::chrono::duration<double>(shutdownGrace).count());
}

// Has to be armed again after each signal, since async_wait reports one. The first SIGINT or
// SIGTERM drains and the second stops; after a drain begun through GameServer::Drain the very
// first one stops.
void GameServer::Impl::WaitForSignal() {
    signals.async_wait([this](beast::error_code ec, int signal) {
        if (ec || stopping) return;
        if (signal == SIGHUP) {
            if (reloadHook) reloadHook();
        } else if (!draining) {
            ConsoleLine(std::string("draining on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                        ": a second one stops at once");
            BeginDrain();
        } else {
            ConsoleLine("stopping at once");
            return Stop();
        }
        WaitForSignal();
    });
}

// Readiness drops and the hooks run at once; joins are refused from here on, and each match puts
// the restart line in its feed.
void GameServer::Impl::BeginDrain() {
    // Runs on the first loop, reached from a signal or through Drain, and acts once: a second call
    // would run the hooks again and start a second chain of checks.
    if (draining.exchange(true) || stopping) return;
    for (auto& hook : drainHooks) hook();
    // Bots leave at once: a match kept only by them has no game worth waiting for.
    if (filler) filler->SignalAll();
    double now = Now();
    for (auto& slot : slots) {
        std::lock_guard lock(slot->mutex);
        slot->match.BeginDrain(now);
    }
    drainTimer.emplace(ioc);
    // A drain time of 0 or less puts the deadline at now, so the first check finds it reached and
    // closes everything at once.
    CheckDrain(now + std::max(0, config.drainSeconds));
}

void GameServer::Impl::CheckDrain(double deadline) {
    bool done = Now() >= deadline || slots.empty();
    for (std::size_t i = 0; i < slots.size() && !done; ++i) {
        std::lock_guard lock(slots[i]->mutex);
        // One match still busy ends the round; `done` is set only when the last slot is reached
        // with all before it drained. Each lock is held for one match at a time and none is held
        // when GoAway is called.
        if (!slots[i]->match.DrainDone(Now())) break;
        if (i + 1 == slots.size()) done = true;
    }
    if (done) return GoAway();
    drainTimer->expires_after(std::chrono::milliseconds(100));
    drainTimer->async_wait([this, deadline](beast::error_code ec) {
        if (!ec && !stopping) CheckDrain(deadline);
    });
}

// Every game client gets a close frame (1001); what is still open after the grace is cut.
void GameServer::Impl::GoAway() {
    if (stopping.exchange(true)) return;
    ConsoleLine("drained: closing every connection");
    listening = false;
    flushTimer.cancel();
    beast::error_code ec;
    webAcceptor.close(ec);
    for (auto& slot : slots) slot->acceptor.close(ec);
    // Game sessions send their close frame; HTTP sessions have no such step and fall back to
    // Shutdown.
    for (auto& session : OpenSessions()) session->GoAway();
    graceTimer.emplace(ioc);
    WaitForSessions(Now() + std::chrono::duration<double>(closeGrace).count());
}

// Returns once every session has ended, or stops the loop at the deadline so that a handler that
// never completes cannot keep the process alive.
void GameServer::Impl::WaitForSessions(double deadline) {
    graceTimer->expires_after(std::chrono::milliseconds(20));
    // Polls every 20 ms because sessions end on other threads and nobody reports the last one.
    // Stopping the contexts is what makes their run calls return, as the work guards in Run would
    // otherwise keep them going.
    graceTimer->async_wait([this, deadline](beast::error_code) {
        bool empty = false;
        {
            std::lock_guard lock(registryMutex);
            empty = sessions.empty();
        }
        if (empty || Now() >= deadline) return StopAll();
        WaitForSessions(deadline);
    });
}

GameServer::GameServer(ServerConfig config) : impl(std::make_unique<Impl>(std::move(config))) {}
GameServer::~GameServer() = default;

// Prepares everything that can fail, so Run starts with all ports bound. The order counts: the
// capacity plan supplies the player cap for the match settings, and the web port is opened before
// the match ports so that they can step around it.
bool GameServer::Open(std::string& error) {
    Impl& s = *impl;
    beast::error_code ec;
    auto address = asio::ip::make_address(s.config.listen, ec);
    if (ec) {
        error = "cannot listen on " + s.config.listen + ": not an address";
        return false;
    }
    auto damagePerShot = LoadDamagePerShot(s.config.weapons);
    if (!damagePerShot) {
        error = damagePerShot.error();
        return false;
    }
    s.capacity = PlanCapacity(RaiseDescriptorLimit(), static_cast<int>(s.config.matches.size()), s.config.playerCap,
                              s.config.connections);
    // A negative web port switches the web service off, and Run then finds the acceptor closed.
    // With 0 the system picks a free port, so the number is read back from the socket.
    if (s.config.webPort < 0) {
        s.webPort = -1;
    } else if (!s.Bind(s.webAcceptor, {address, static_cast<unsigned short>(s.config.webPort)}, ec)) {
        error = "cannot open web port " + std::to_string(s.config.webPort) + ": " + ec.message();
        return false;
    } else {
        s.webPort = s.webAcceptor.local_endpoint().port();
    }

    static const char* mapNames[] = {"Shipment", "Warehouse", "Town", "Desert", "Village"};
    int previous = -1;
    for (std::size_t i = 0; i < s.config.matches.size(); ++i) {
        const MatchConfig& config = s.config.matches[i];
        bool explicitPort = config.port >= 0 || i == 0;
        // The match's own port comes first, then firstPort for the first match, then the one after
        // the previous match. From 7000 the second gets 7001, or 7002 if 7001 is the web port.
        // `previous` holds the requested number, so after a 0 the next match also asks the system
        // for a port.
        int port = config.port >= 0 ? config.port : i == 0 ? s.config.firstPort : previous == 0 ? 0 : previous + 1;
        MatchSettings settings;
        settings.map = config.map;
        settings.mode = config.mode;
        settings.gameSeconds = s.config.gameSeconds;
        settings.countdownSeconds = s.config.countdownSeconds;
        settings.playerCap = s.capacity.playersPerMatch;
        settings.damagePerShot = *damagePerShot;
        settings.tanks = config.tanks >= 0 ? config.tanks : DefaultTanks(config.map);
        settings.planes = config.planes >= 0 ? config.planes : DefaultPlanes(config.map);
        auto console = [&s](const std::string& line) { s.MatchLine(line); };
        auto slot = std::make_unique<MatchSlot>(settings, s.Now(), s.ioc, console);
        // A negative value takes over the server's setting. The planned player cap limits it: 10
        // bots in a match of 8 places become 8.
        slot->fillBots = std::min(config.fillBots >= 0 ? config.fillBots : s.config.fillBots, settings.playerCap);
        // Spreads the matches over the loops in turn: with four contexts the fifth match shares
        // the first context with the first match.
        slot->context = s.contexts[i % s.contexts.size()].get();
        bool bound = false;
        // Only a match without a port of its own moves on when a port is taken; for an explicit
        // one the first failed bind ends the search, as it does for 0, where there is no next
        // number to try.
        for (int attempt = 0; attempt < 100 && port <= 65535; ++attempt) {
            if (port != 0 && port == s.webPort) {
                ++port;
                continue;
            }
            if (s.Bind(slot->acceptor, {address, static_cast<unsigned short>(port)}, ec)) {
                bound = true;
                break;
            }
            if (explicitPort || port == 0) break;
            ++port;
        }
        if (!bound) {
            error = "cannot open the port of match " + std::to_string(i + 1) + " (" + std::to_string(port) +
                    "): " + ec.message();
            return false;
        }
        slot->port = slot->acceptor.local_endpoint().port();
        slot->publicAddress = config.publicAddress;
        slot->publicPort = config.publicPort;
        previous = port;
        settings.label = "match on port " + std::to_string(slot->port);
        slot->name = config.name.empty() ? std::string(mapNames[config.map % 5]) + " " + std::to_string(slot->port)
                                         : CleanText(config.name, 64);
        // The label names the real port, known only once bound.
        slot->match = Match(settings, s.Now(), console);
        s.slots.push_back(std::move(slot));
    }
    return true;
}

std::vector<int> GameServer::MatchPorts() const {
    std::vector<int> ports;
    for (const auto& slot : impl->slots) ports.push_back(slot->port);
    return ports;
}

int GameServer::WebPort() const { return impl->webPort; }

const Capacity& GameServer::Plan() const { return impl->capacity; }

// Each counter is read on its own while connections go on moving, so the numbers are close to one
// another in time but not one exact snapshot.
ConnectionCounts GameServer::Counts() const {
    const Impl& s = *impl;
    ConnectionCounts counts;
    auto stage = [&s](Stage which) { return s.stages[static_cast<std::size_t>(which)].load(); };
    counts.webRequests = stage(Stage::WebRequest);
    counts.gameRequests = stage(Stage::GameRequest);
    counts.awaitingRequestId = stage(Stage::AwaitingRequestId);
    counts.awaitingFirstState = stage(Stage::AwaitingFirstState);
    counts.playing = stage(Stage::Playing);
    for (std::size_t i = 0; i < counts.refused.size(); ++i)
        counts.refused[i] = s.refusals.Total(static_cast<Refusal>(i));
    return counts;
}

// Blocks until a drain or a stop has finished. The calling thread runs the first context and,
// through FillTick, starts the bots, which end with that thread; the other contexts get a thread
// each.
void GameServer::Run() {
    Impl& s = *impl;
    if (s.webAcceptor.is_open()) s.Accept(s.webAcceptor, nullptr);
    for (auto& slot : s.slots) s.Accept(slot->acceptor, slot.get());
    s.FlushRefusals();
    s.listening = true;
    s.WaitForSignal();
    s.heartbeatTimer.emplace(s.ioc);
    s.Heartbeat(std::chrono::steady_clock::now());
    const bool fills = std::any_of(s.slots.begin(), s.slots.end(), [](const auto& slot) { return slot->fillBots > 0; });
    if (fills && s.config.botClient.empty()) {
        ConsoleLine("fillBots: no game binary to run bots with (give --bot-client PATH); no bots");
    } else if (fills) {
        s.filler = std::make_unique<BotFiller>(s.config.botClient, s.config.maxBots,
                                               [](const std::string& line) { ConsoleLine(line); });
        s.fillTimer.emplace(s.ioc);
        s.FillTick();
    }
    // Keep a context running while it has no connection to serve; without them its run call would
    // return at once and later connections on it would not be served.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& context : s.contexts) guards.push_back(asio::make_work_guard(*context));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < s.contexts.size(); ++i) pool.emplace_back([&s, i] { s.contexts[i]->run(); });
    s.contexts[0]->run();
    for (auto& thread : pool) thread.join();
    // What is still open after the grace is cut here, while the matches and counters its
    // handlers touch still exist.
    for (auto& session : s.OpenSessions()) session->Shutdown();
    for (auto& context : s.contexts) {
        // A stopped context runs nothing until it is restarted. Polling then completes the
        // handlers of the closed sockets, which drops the last references to their sessions. The
        // loop ends when a poll finds no work, or after 1000 rounds if handlers keep producing
        // more.
        context->restart();
        for (int round = 0; round < 1000 && context->poll() > 0; ++round) {
        }
    }
    // Every bot is gone before the server reports that it stopped.
    if (s.filler) s.filler->Finish(std::chrono::seconds(3));
}

std::vector<MatchStatus> GameServer::Matches() const {
    std::vector<MatchStatus> out;
    std::string address = impl->AnnouncedAddress();
    for (const auto& slot : impl->slots) {
        MatchStatus status;
        status.port = slot->port;
        status.name = slot->name;
        {
            // This lock ends before the match's own is taken, so the two are not held together
            // here and no order between them has to be kept.
            std::lock_guard lock(impl->listsMutex);
            status.address = slot->publicAddress.empty() ? address : slot->publicAddress;
            status.publicPort = slot->publicPort > 0 ? slot->publicPort : slot->port;
        }
        std::lock_guard lock(slot->mutex);
        status.map = slot->match.Settings().map;
        status.mode = slot->match.Settings().mode;
        status.players = slot->match.PlayersOnline();
        status.cap = slot->match.Settings().playerCap;
        status.connections = slot->match.Connections();
        status.refusals = slot->match.Refusals();
        out.push_back(std::move(status));
    }
    return out;
}

// The heartbeat starts at 0 on the same time line as Now, so before Run this gives the time since
// the server object was built.
double GameServer::SecondsSinceHeartbeat() const { return impl->Now() - impl->lastHeartbeat.load(); }

bool GameServer::Ready() const { return impl->listening && !impl->draining && !impl->stopping; }
bool GameServer::Draining() const { return impl->draining || impl->stopping; }
ServerMetrics& GameServer::Metrics() { return impl->metrics; }

void GameServer::Drain() {
    // Callable from any thread, since the drain itself must run on the first loop. Called before
    // Run, it waits in the queue until the loop starts.
    asio::post(impl->ioc, [this] { impl->BeginDrain(); });
}

void GameServer::ReplaceLists(std::vector<ListedServer> servers, std::string noticeEnglish, std::string noticeChinese,
                              AdvertConfig adverts) {
    // Built before the lock is taken, so requests wait only for the swap of a pointer. A request
    // that already holds the old lists finishes with them.
    auto made = std::make_shared<const WebLists>(
        WebLists{std::move(servers), std::move(noticeEnglish), std::move(noticeChinese), std::move(adverts)});
    std::lock_guard lock(impl->listsMutex);
    impl->lists = std::move(made);
}

void GameServer::SetRegisteredNotices(std::string english, std::string chinese) {
    // Both texts change under one lock. An empty one brings back this process's own notice for
    // that language.
    std::lock_guard lock(impl->listsMutex);
    impl->registeredEnglish = std::move(english);
    impl->registeredChinese = std::move(chinese);
}

void GameServer::SetRegisteredServers(std::vector<ListedServer> servers) {
    std::lock_guard lock(impl->listsMutex);
    impl->registered = std::move(servers);
}

void GameServer::SetPublicEndpoint(std::size_t index, const std::string& address, int port) {
    // An unknown index is ignored. An empty address or a port of 0 or less leaves the value in
    // place, so one half can be set without the other, but neither can be cleared this way.
    if (index >= impl->slots.size()) return;
    std::lock_guard lock(impl->listsMutex);
    if (!address.empty()) impl->slots[index]->publicAddress = address;
    if (port > 0) impl->slots[index]->publicPort = port;
}

// Neither hook is locked, so register them before Run. They are called on the first loop, where a
// slow one holds up accepts and the heartbeat.
void GameServer::OnDrain(std::function<void()> hook) { impl->drainHooks.push_back(std::move(hook)); }
void GameServer::OnReload(std::function<void()> hook) { impl->reloadHook = std::move(hook); }

}  // namespace kestrune::server
