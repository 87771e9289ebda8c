#pragma once

#include "engine/net/NetOperation.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class World;

struct WebSocketOptions {
    // Name lookup, TCP connect and the opening handshake together; a server that never answers fails.
    std::chrono::milliseconds connectTimeout{10000};
    // The closing handshake: a peer that never answers our close frame is cut off after this.
    std::chrono::milliseconds closeTimeout{5000};
    // A longer incoming message fails the connection (the peer is sent "message too big").
    std::size_t maxMessageBytes = 1 << 20;
};

enum class WebSocketState : std::uint8_t { None, Connecting, Open, Closing, Closed };

// One piece of an incoming message: the whole message, or at most the size a Receive asked for.
struct WebSocketMessage : NetResult {
    std::string text;          // the bytes as received (UTF-8 for text; a piece may end inside a character)
    bool endOfMessage = true;  // false when the rest of this message waits for the next Receive
};

// A WebSocket client for text messages over ws://. Every operation is asynchronous and completes on
// the main thread at the world's completion point. At most one Send and one Receive may be pending at
// a time; a second one fails at once with an error. Destroying the socket (or its world) with
// operations pending is safe: their results are dropped and an open connection is closed.
//
// In a task of a component:
//     socket.emplace(gameObject().world());             // std::optional<engine::WebSocket>
//     NetResult connected = co_await socket->Connect(url);
//     NetResult sent = co_await socket->Send(line);
//     WebSocketMessage reply = co_await socket->Receive(1024);  // a longer reply continues next time
class WebSocket {
public:
    static constexpr std::size_t wholeMessage = std::numeric_limits<std::size_t>::max();

    explicit WebSocket(World& world, WebSocketOptions options = {});
    ~WebSocket();
    WebSocket(WebSocket&&) noexcept;
    WebSocket& operator=(WebSocket&&) noexcept;
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Once per socket: a ws:// URL (anything else fails with an error).
    [[nodiscard]] NetOperation<NetResult> Connect(std::string_view url);
    // One complete text message.
    [[nodiscard]] NetOperation<NetResult> Send(std::string text);
    // The next message, or its next piece of at most maxBytes: the rest of a longer message is kept
    // and handed out by the following Receives without touching the network. Status Closed once the
    // connection has closed, with the peer's close code and reason in error.
    [[nodiscard]] NetOperation<WebSocketMessage> Receive(std::size_t maxBytes = wholeMessage);
    // Starts the closing handshake with a close frame without status code; a pending Receive then
    // ends with Closed. Closing a socket that is not open fails harmlessly; a pending connect is cut.
    NetOperation<NetResult> Close();

    // As seen on the main thread: it changes only at completion points.
    WebSocketState state() const;
    bool isOpen() const { return state() == WebSocketState::Open; }

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace engine
