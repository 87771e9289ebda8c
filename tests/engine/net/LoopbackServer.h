#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::testing {

// A small WebSocket and HTTP server on a loopback address (127.0.0.1 or ::1) at a port the system picks, on its own
// thread; it stops and joins when destroyed.
//
// WebSocket messages: "big N" is answered with N bytes "abc…z" repeating, "close" with a close
// handshake (1000 "bye"), "drop" by cutting the TCP connection, "silent" not at all; anything else
// is echoed. HTTP GET: "/ok" → 200 "hello", "/big" → 200 with 5000 bytes, the pages set with SetPage → 200 with their
// body, anything else → 404 "nope".
// A silent server accepts connections and never sends a byte.
class LoopbackServer {
public:
    enum class Mode { Normal, Silent };
    // Throws when the address cannot be bound (no IPv6 on this machine).
    explicit LoopbackServer(Mode mode = Mode::Normal, std::string_view address = "127.0.0.1");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const;
    std::string Url(std::string_view scheme, std::string_view path) const;

    // What the server saw, in order: "ws-open <target>", "ws-message <text>", "ws-closed <code>",
    // "ws-error", "http <target> <host header>".
    std::vector<std::string> Events() const;
    // Waits (bounded) until an event starting with prefix has been seen.
    bool WaitForEvent(std::string_view prefix, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // GET target answers 200 with body from now on.
    void SetPage(const std::string& target, std::string body);

    // A loopback port nobody listens on.
    static std::uint16_t RefusedPort();

    struct State;

private:
    std::unique_ptr<State> state;
};

}  // namespace engine::testing
