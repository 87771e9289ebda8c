/*
 * Runs a WebSocket client on Boost.Beast, with its work split between the main thread and the I/O
 * thread. Each public operation makes a shared operation state, then either waits for a journal
 * result or attaches an observer and calls the Impl method of the same name. That method checks
 * the main-thread state and posts the work to the I/O thread, whose handler posts the result back
 * to update the state and complete the operation. Posted network work holds a shared pointer to
 * the Impl, which can therefore outlive its WebSocket. A connect must come first, since it creates
 * the Io that the other operations use.
 */
#include "engine/net/WebSocket.h"

#include "engine/net/NetCore.h"  // first of the Boost includes: it brings <utility> ahead of them
#include "engine/net/NetJournal.h"
#include "engine/net/Url.h"
#include "engine/scene/World.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <type_traits>

namespace engine {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

template <class T>
using OpState = detail::NetOperationState<T>;

NetResult Failure(std::string why) { return NetResult{NetStatus::Error, std::move(why)}; }
NetResult ClosedResult(std::string why) { return NetResult{NetStatus::Closed, std::move(why)}; }

}  // namespace

// Fields are split by thread: the main-thread ones change only in the main-thread methods and in
// completions posted to the main thread; the I/O ones only on the I/O thread. readBuffer is handed
// from one to the other: a read fills it, then the main thread hands it out in pieces, and the next
// read starts only once every piece has gone.
struct WebSocket::Impl final : detail::NetIoObject, std::enable_shared_from_this<WebSocket::Impl> {
    // The objects bound to the io_context are grouped so that Detach can destroy them together
    // while the Impl itself lives on in pending handlers.
    struct Io {
        explicit Io(asio::io_context& ioc) : resolver(ioc), ws(ioc), timer(ioc) {}
        tcp::resolver resolver;
        websocket::stream<beast::tcp_stream> ws;
        asio::steady_timer timer;
    };

    Impl(std::weak_ptr<detail::NetCore> c, WebSocketOptions o) : core(std::move(c)), options(o) {}

    // Main thread: a recording keeps every result; a replay takes them from the recording instead
    // of the network.
    NetJournal* journal = nullptr;
    std::uint32_t serial = 0;
    bool replaying() const { return journal && journal->mode() == NetJournal::Mode::Replay; }
    template <class T>
    void Observe(NetJournal::Op kind, const std::shared_ptr<OpState<T>>& op);
    template <class T>
    void Replay(NetJournal::Op kind, const std::shared_ptr<OpState<T>>& op);

    // Main thread.
    std::weak_ptr<detail::NetCore> core;
    // Const, so both threads may read it without a lock.
    const WebSocketOptions options;
    WebSocketState state = WebSocketState::None;
    // Set before the work is posted and cleared in the completion on the main thread, so
    // sendBuffer serves one message at a time.
    bool sending = false;
    bool receiving = false;
    std::size_t heldOffset = 0;  // readBuffer[heldOffset, heldSize) waits for the next Receive
    std::size_t heldSize = 0;
    std::string closedWhy = "not connected";

    // I/O thread; Io is destroyed by Detach once that thread has stopped.
    detail::NetCore* ioCore = nullptr;
    std::unique_ptr<Io> io;
    // True from StartConnect until EndConnect. It lets the attempt end only once, and tells a late
    // deadline that there is nothing left to cut off.
    bool connecting = false;
    bool timedOut = false;
    bool connectCancelled = false;
    // The I/O thread's own record that a close has begun. Work already on that thread tests this
    // flag, because state belongs to the main thread.
    bool closeStarted = false;
    std::string sendBuffer;

    beast::flat_buffer readBuffer;

    void Detach() override { io.reset(); }

    // Main thread: the result arrives at the next completion point, or at once when the world is gone.
    template <class T>
    void Finish(const std::shared_ptr<OpState<T>>& op, T value) {
        // The lambda shares ownership of op, so the result still has a place to go when the caller
        // has dropped its NetOperation.
        if (auto c = core.lock())
            c->PostToMain([op, v = std::move(value)]() mutable { op->Complete(std::move(v)); });
        else
            op->Complete(std::move(value));
    }
    // I/O thread: fn runs on the main thread at the next completion point.
    void ToMain(std::function<void()> fn) { ioCore->PostToMain(std::move(fn)); }

    void Connect(std::string_view text, const std::shared_ptr<OpState<NetResult>>& op);
    void Send(std::string text, const std::shared_ptr<OpState<NetResult>>& op);
    void Receive(std::size_t maxBytes, const std::shared_ptr<OpState<WebSocketMessage>>& op);
    void Close(const std::shared_ptr<OpState<NetResult>>& op);
    void Abandon();

    WebSocketMessage TakePiece(std::size_t maxBytes);
    void StartConnect(const Url& url, const std::shared_ptr<OpState<NetResult>>& op);
    void EndConnect(beast::error_code ec, const std::shared_ptr<OpState<NetResult>>& op);
    void CancelConnect();
    template <class Handler>
    void StartClose(Handler&& handler);
    std::string DescribeReadError(beast::error_code ec) const;
};

// The checks run before anything changes, so a refused URL leaves the socket at None and Connect
// may be called again. Only an attempt that gets as far as Connecting uses the socket up.
void WebSocket::Impl::Connect(std::string_view text, const std::shared_ptr<OpState<NetResult>>& op) {
    if (state != WebSocketState::None) return Finish(op, Failure("this socket has already connected once"));
    UrlResult parsed = ParseUrl(text);
    if (!parsed) return Finish(op, Failure(parsed.error));
    if (parsed.url->scheme != "ws") return Finish(op, Failure("invalid URL: a WebSocket address starts with ws://"));
    auto c = core.lock();
    if (!c) return Finish(op, Failure("the network is shut down"));
    state = WebSocketState::Connecting;
    // io and ioCore belong to the I/O thread but are set here, before any work is posted, so that
    // thread first meets them complete.
    io = std::make_unique<Io>(c->context());
    ioCore = c.get();
    c->Adopt(shared_from_this());
    c->PostToIo([self = shared_from_this(), url = std::move(*parsed.url), op] { self->StartConnect(url, op); });
}

void WebSocket::Impl::StartConnect(const Url& url, const std::shared_ptr<OpState<NetResult>>& op) {
    connecting = true;
    // One deadline over lookup, connect and handshake: the resolver has no time-out of its own.
    io->timer.expires_after(options.connectTimeout);
    io->timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || !self->connecting) return;  // cancelled, or the connect ended just before
        // Set before the cancel and the close, which make the pending step end with an error. That
        // error leads to EndConnect, where the flag turns it into "connect timed out".
        self->timedOut = true;
        self->io->resolver.cancel();
        beast::get_lowest_layer(self->io->ws).close();
    });
    // url is captured by value: the parameter refers to the posted lambda's copy, which is gone by
    // the time this handler runs.
    detail::ConnectTo(io->resolver, beast::get_lowest_layer(io->ws), url.host, url.port,
                      [self = shared_from_this(), url, op](beast::error_code ec) {
                          if (ec) return self->EndConnect(ec, op);
                          auto& ws = self->io->ws;
                          // One small request, one small reply: waiting to coalesce writes only adds delayed-ACK
                          // stalls.
                          beast::error_code ignored;
                          beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
                          // The size limit and text mode are set before the handshake, so they
                          // hold from the first message on.
                          ws.read_message_max(self->options.maxMessageBytes);
                          ws.text(true);
                          ws.async_handshake(url.HostHeader(), url.target,
                                             [self, op](beast::error_code ec2) { self->EndConnect(ec2, op); });
                      });
}

// The common end of a connect attempt, whether it failed in lookup or TCP connect, or got as far
// as the handshake. The guard lets the first call through and ignores a later one.
void WebSocket::Impl::EndConnect(beast::error_code ec, const std::shared_ptr<OpState<NetResult>>& op) {
    if (!connecting) return;
    connecting = false;
    io->timer.cancel();
    // The flags are tested before ec because a cancelled lookup or closed socket also shows up as
    // an error, whose text would hide the cause. With both flags set, the time-out is reported.
    NetResult result;
    // The deadline may have closed the socket just as the handshake succeeded: the time-out wins.
    if (timedOut)
        result = Failure("connect timed out");
    else if (connectCancelled)
        result = Failure("connect cancelled");
    else if (ec)
        result = Failure(ec.message());
    if (result.ok()) {
        // From here on only the closing handshake is timed; reads wait as long as the game wants.
        websocket::stream_base::timeout timeouts{};
        // Beast uses this one limit for the opening and the closing handshake; the opening one is
        // over, so closeTimeout can take its place.
        timeouts.handshake_timeout = options.closeTimeout;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        io->ws.set_option(timeouts);
    } else {
        beast::error_code ignored;
        beast::get_lowest_layer(io->ws).socket().close(ignored);
    }
    ToMain([self = shared_from_this(), op, result]() mutable {
        // The state changes before Complete, because Complete resumes the waiting tasks, and those
        // may test isOpen or call Send straight away.
        self->state = result.ok() ? WebSocketState::Open : WebSocketState::Closed;
        if (!result.ok()) self->closedWhy = "not connected";
        op->Complete(std::move(result));
    });
}

// Only interrupts the pending step. Its handler then ends with an error and calls EndConnect,
// which closes the attempt and completes the Connect operation.
void WebSocket::Impl::CancelConnect() {
    if (!connecting) return;
    connectCancelled = true;
    io->resolver.cancel();
    beast::get_lowest_layer(io->ws).close();
}

// The order of the checks decides the status: a closing or closed socket answers Closed, while one
// that is not yet open answers Error.
void WebSocket::Impl::Send(std::string text, const std::shared_ptr<OpState<NetResult>>& op) {
    if (state == WebSocketState::Closing || state == WebSocketState::Closed) return Finish(op, ClosedResult(closedWhy));
    if (state != WebSocketState::Open) return Finish(op, Failure("not connected"));
    if (sending) return Finish(op, Failure("a send is already pending"));
    auto c = core.lock();
    if (!c) return Finish(op, Failure("the network is shut down"));
    sending = true;
    c->PostToIo([self = shared_from_this(), text = std::move(text), op]() mutable {
        // Each way out of the posted send goes through done, so sending is cleared whatever the
        // result, before the waiting task can start another Send.
        auto done = [self, op](NetResult result) {
            self->ToMain([self, op, result]() mutable {
                self->sending = false;
                if (!result.ok()) self->state = WebSocketState::Closed;
                op->Complete(std::move(result));
            });
        };
        // Beast allows no message after our close frame; the main thread may not have seen the close yet.
        if (self->closeStarted) return done(ClosedResult("connection closed"));
        // async_write only refers to the bytes. They move out of the lambda, which ends on return,
        // into a field that lives until the write is over.
        self->sendBuffer = std::move(text);
        self->io->ws.async_write(asio::buffer(self->sendBuffer), [self, done](beast::error_code ec, std::size_t) {
            if (!ec) return done(NetResult{});
            if (ec == websocket::error::closed) return done(ClosedResult("connection closed"));
            done(Failure(ec.message()));
        });
    });
}

// Hands out the next part of the held message and moves heldOffset past it. For 10 bytes and a
// maxBytes of 4 the pieces are 4, 4 and 2 bytes long, with heldOffset at 4, 8 and then 10, where
// endOfMessage becomes true. An empty message gives one empty piece that is already the end.
WebSocketMessage WebSocket::Impl::TakePiece(std::size_t maxBytes) {
    // flat_buffer keeps its bytes in one contiguous block, so a pointer and an offset are enough
    // to reach any piece.
    const char* data = static_cast<const char*>(readBuffer.data().data());
    std::size_t n = std::min(maxBytes, heldSize - heldOffset);
    WebSocketMessage message;
    message.text.assign(data + heldOffset, n);
    heldOffset += n;
    message.endOfMessage = heldOffset == heldSize;
    // With both at zero, Receive finds nothing held and goes to the network for the next message.
    if (message.endOfMessage) heldOffset = heldSize = 0;
    return message;
}

// Runs on the I/O thread, since it reads the close reason from the stream. Code 1000 with reason
// "bye" gives "connection closed (1000 bye)"; without a code the text stays "connection closed".
std::string WebSocket::Impl::DescribeReadError(beast::error_code ec) const {
    if (ec == websocket::error::closed) {
        const websocket::close_reason& why = io->ws.reason();
        std::string text = "connection closed";
        if (why.code != websocket::close_code::none) {
            text += " (" + std::to_string(why.code);
            if (!why.reason.empty()) text += " " + std::string(why.reason.data(), why.reason.size());
            text += ")";
        }
        return text;
    }
    if (ec == websocket::error::message_too_big)
        return "message too big (more than " + std::to_string(options.maxMessageBytes) + " bytes)";
    return ec.message();
}

void WebSocket::Impl::Receive(std::size_t maxBytes, const std::shared_ptr<OpState<WebSocketMessage>>& op) {
    auto fail = [&](NetStatus status, std::string why) {
        WebSocketMessage m;
        m.status = status;
        m.error = std::move(why);
        Finish(op, std::move(m));
    };
    // With zero bytes TakePiece would return an empty piece of a held message and never advance,
    // so a loop waiting for endOfMessage would not finish.
    if (maxBytes == 0) return fail(NetStatus::Error, "a receive needs room for at least one byte");
    if (receiving) return fail(NetStatus::Error, "a receive is already pending");
    auto c = core.lock();
    // Tested before the state, so the rest of a message can still be taken after the connection
    // has closed.
    if (heldOffset < heldSize) {
        // The rest of the last message: no network, but still delivered at a completion point.
        if (!c) return Finish(op, TakePiece(maxBytes));
        // Set although no read is running, so the rule of one pending Receive holds here as well,
        // until the piece is handed out.
        receiving = true;
        c->PostToMain([self = shared_from_this(), op, maxBytes] {
            self->receiving = false;
            op->Complete(self->TakePiece(maxBytes));
        });
        return;
    }
    if (state == WebSocketState::Closed) return fail(NetStatus::Closed, closedWhy);
    // Closing passes this test too: a Receive may start while our close is under way and learns
    // the outcome from the read itself.
    if (state != WebSocketState::Open && state != WebSocketState::Closing)
        return fail(NetStatus::Error, "not connected");
    if (!c) return fail(NetStatus::Error, "the network is shut down");
    receiving = true;
    c->PostToIo([self = shared_from_this(), op, maxBytes] {
        // async_read appends to the buffer, so the previous message has to go first. The main
        // thread no longer needs it: this read was posted only with nothing held and no other
        // Receive pending.
        self->readBuffer.clear();
        self->io->ws.async_read(self->readBuffer, [self, op, maxBytes](beast::error_code ec, std::size_t size) {
            if (ec) {
                WebSocketMessage m;
                // Our own close takes the reading over from a pending read, which Beast then
                // ends as aborted: for the reader that is the connection closing.
                bool ours = self->closeStarted && ec == asio::error::operation_aborted;
                m.status = ec == websocket::error::closed || ours ? NetStatus::Closed : NetStatus::Error;
                m.error = ours ? "connection closed" : self->DescribeReadError(ec);
                self->ToMain([self, op, m]() mutable {
                    self->receiving = false;
                    self->state = WebSocketState::Closed;
                    // Kept as the answer to later calls. With the default limit, an oversized
                    // message leaves "connection closed after an error: message too big (more than
                    // 1048576 bytes)".
                    self->closedWhy =
                        m.status == NetStatus::Closed ? m.error : "connection closed after an error: " + m.error;
                    op->Complete(std::move(m));
                });
                return;
            }
            // From here the buffer belongs to the main thread. size covers the whole message
            // because the buffer was empty when the read began.
            self->ToMain([self, op, maxBytes, size] {
                self->receiving = false;
                self->heldOffset = 0;
                self->heldSize = size;
                op->Complete(self->TakePiece(maxBytes));
            });
        });
    });
}

// Both Close and Abandon start their closing handshake here, and the flag keeps a second
// async_close from being started on the stream. A late caller's handler is run directly with
// already_started.
template <class Handler>
void WebSocket::Impl::StartClose(Handler&& handler) {
    if (closeStarted) return handler(beast::error_code(asio::error::already_started));
    closeStarted = true;
    // No status code: the peer reads this as 1005, "no status received".
    io->ws.async_close(websocket::close_reason(websocket::close_code::none), std::forward<Handler>(handler));
}

void WebSocket::Impl::Close(const std::shared_ptr<OpState<NetResult>>& op) {
    if (state == WebSocketState::None || state == WebSocketState::Closed) return Finish(op, ClosedResult(closedWhy));
    if (state == WebSocketState::Closing) return Finish(op, Failure("already closing"));
    auto c = core.lock();
    if (!c) return Finish(op, Failure("the network is shut down"));
    if (state == WebSocketState::Connecting) {
        // The connect's own completion reports "connect cancelled" and marks the socket closed.
        c->PostToIo([self = shared_from_this(), op] {
            self->CancelConnect();
            self->ToMain([op] { op->Complete(NetResult{}); });
        });
        return;
    }
    // Set here and not on the I/O thread, so that the very next Send or Close on the main thread
    // is already refused.
    state = WebSocketState::Closing;
    c->PostToIo([self = shared_from_this(), op] {
        self->StartClose([self, op](beast::error_code ec) {
            NetResult result = ec ? Failure(ec.message()) : NetResult{};
            self->ToMain([self, op, result]() mutable {
                self->state = WebSocketState::Closed;
                // A pending Receive may have finished first and stored the peer's code and reason;
                // only the initial text is replaced.
                if (self->closedWhy == "not connected") self->closedWhy = "connection closed";
                op->Complete(std::move(result));
            });
        });
    });
}

// Called when the WebSocket is destroyed or assigned over. Without io no connection was ever
// begun, or it has been detached, so there is nothing to end. The posted lambda holds the Impl,
// which keeps the stream's owner alive until the close handler has run.
void WebSocket::Impl::Abandon() {
    auto c = core.lock();
    if (!c || !io) return;
    // Nobody reads the results any more; the connection still ends cleanly and in bounded time.
    c->PostToIo([self = shared_from_this()] {
        if (self->connecting)
            self->CancelConnect();
        else if (self->io->ws.is_open() && !self->closeStarted)
            self->StartClose([self](beast::error_code) {});
    });
}

template <class T>
void WebSocket::Impl::Observe(NetJournal::Op kind, const std::shared_ptr<OpState<T>>& op) {
    if (!journal || journal->mode() != NetJournal::Mode::Record) return;
    // Copies what it needs instead of holding the Impl, so the operation does not keep the socket
    // alive and can still be recorded after the socket is gone.
    op->observer = [journal = journal, weakCore = core, serial = serial, kind](const T& result) {
        if (weakCore.expired()) return;  // the world and its journal are gone
        NetJournal::Event e;
        e.socket = serial;
        e.op = kind;
        e.status = result.status;
        e.error = result.error;
        // NetResult has no text or endOfMessage, so this branch must be compiled out for it; the
        // event then keeps its defaults for both.
        if constexpr (std::is_same_v<T, WebSocketMessage>) {
            e.text = result.text;
            e.endOfMessage = result.endOfMessage;
        }
        journal->Record(std::move(e));
    };
}

template <class T>
void WebSocket::Impl::Replay(NetJournal::Op kind, const std::shared_ptr<OpState<T>>& op) {
    // The socket's state follows the recorded results as it followed the real ones.
    if (kind == NetJournal::Op::Connect && state == WebSocketState::None) state = WebSocketState::Connecting;
    if (kind == NetJournal::Op::Close && state == WebSocketState::Open) state = WebSocketState::Closing;
    // The Impl is held weakly, unlike in the network handlers: a destroyed socket needs no state
    // update, but op is still completed for a task that waits on it.
    journal->Expect(serial, kind, [self = weak_from_this(), op, kind](const NetJournal::Event& e) {
        T result;
        result.status = e.status;
        result.error = e.error;
        if constexpr (std::is_same_v<T, WebSocketMessage>) {
            result.text = e.text;
            result.endOfMessage = e.endOfMessage;
        }
        if (auto s = self.lock()) {
            if (kind == NetJournal::Op::Connect)
                s->state = result.ok() ? WebSocketState::Open : WebSocketState::Closed;
            else if (kind == NetJournal::Op::Close || !result.ok())
                s->state = WebSocketState::Closed;
        }
        op->Complete(std::move(result));
    });
}

WebSocket::WebSocket(World& world, WebSocketOptions options)
    : impl(std::make_shared<Impl>(detail::NetCoreOf(world), options)) {
    // The journal is attached only here. If it is absent or Off at this moment, the socket uses
    // the network for its whole life, so the mode must be set before sockets are made.
    if (NetJournal* journal = world.FindService<NetJournal>(); journal && journal->mode() != NetJournal::Mode::Off) {
        impl->journal = journal;
        // Taken in order of construction, starting at 1. Recorded results are looked up by this
        // number and the kind of operation, so a replay has to create its sockets in the recorded
        // order.
        impl->serial = journal->NextSocket();
    }
}

WebSocket::~WebSocket() {
    if (impl) impl->Abandon();
}

WebSocket::WebSocket(WebSocket&& o) noexcept = default;

WebSocket& WebSocket::operator=(WebSocket&& o) noexcept {
    // Without this test, a self-move would abandon the very connection it should keep. For any
    // other source the old connection must be ended explicitly, because replacing the pointer does
    // not run the WebSocket destructor.
    if (this != &o) {
        if (impl) impl->Abandon();
        impl = std::move(o.impl);
    }
    return *this;
}

namespace {
// The operation is complete before it is returned, so co_await continues without suspending. A
// moved-from socket has no Impl, and so no core through which to post a result.
template <class T>
NetOperation<T> Failed(T value) {
    auto op = std::make_shared<OpState<T>>();
    op->Complete(std::move(value));
    return NetOperation<T>(op);
}
}  // namespace

NetOperation<NetResult> WebSocket::Connect(std::string_view url) {
    if (!impl) return Failed(Failure("moved-from socket"));
    auto op = std::make_shared<OpState<NetResult>>();
    // The URL is not looked at in a replay.
    if (impl->replaying()) {
        impl->Replay(NetJournal::Op::Connect, op);
        return NetOperation<NetResult>(op);
    }
    // Attached before the work starts, so even a refusal by the checks in Impl::Connect is
    // recorded.
    impl->Observe(NetJournal::Op::Connect, op);
    impl->Connect(url, op);
    return NetOperation<NetResult>(op);
}

NetOperation<NetResult> WebSocket::Send(std::string text) {
    if (!impl) return Failed(Failure("moved-from socket"));
    auto op = std::make_shared<OpState<NetResult>>();
    // The text goes unused in a replay: nothing is sent, and the task gets the recorded outcome.
    if (impl->replaying()) {
        impl->Replay(NetJournal::Op::Send, op);
        return NetOperation<NetResult>(op);
    }
    impl->Observe(NetJournal::Op::Send, op);
    impl->Send(std::move(text), op);
    return NetOperation<NetResult>(op);
}

NetOperation<WebSocketMessage> WebSocket::Receive(std::size_t maxBytes) {
    if (!impl) {
        // Receive returns a WebSocketMessage, which a plain NetResult from Failure cannot stand in
        // for, so the error is filled in by hand.
        WebSocketMessage m;
        m.status = NetStatus::Error;
        m.error = "moved-from socket";
        return Failed(std::move(m));
    }
    auto op = std::make_shared<OpState<WebSocketMessage>>();
    if (impl->replaying()) {
        // maxBytes plays no part here: the pieces come back as they were cut when recorded.
        impl->Replay(NetJournal::Op::Receive, op);
        return NetOperation<WebSocketMessage>(op);
    }
    impl->Observe(NetJournal::Op::Receive, op);
    impl->Receive(maxBytes, op);
    return NetOperation<WebSocketMessage>(op);
}

NetOperation<NetResult> WebSocket::Close() {
    if (!impl) return Failed(Failure("moved-from socket"));
    auto op = std::make_shared<OpState<NetResult>>();
    if (impl->replaying()) {
        impl->Replay(NetJournal::Op::Close, op);
        return NetOperation<NetResult>(op);
    }
    impl->Observe(NetJournal::Op::Close, op);
    // The caller may drop the returned operation without stopping the close, since the posted work
    // shares ownership of op.
    impl->Close(op);
    return NetOperation<NetResult>(op);
}

// A moved-from socket reports Closed. This reads a main-thread field without a lock, so it must be
// called on that thread.
WebSocketState WebSocket::state() const { return impl ? impl->state : WebSocketState::Closed; }

}  // namespace engine
