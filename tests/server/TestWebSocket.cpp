/*
 * Opens loopback TCP connections and speaks just enough HTTP and WebSocket to drive a server. Both
 * the WebSocket client and the one-shot HTTP exchange start from ConnectLoopback and send through
 * WriteAll. Connect performs the upgrade and leaves the socket in fd, from which Receive parses
 * frames by way of ReadExact, answering pings and closes as it goes. Waiting is done with poll
 * before each recv, so a silent server ends in a time-out and not a hang.
 */
#include "TestWebSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kestrune::server::test {
namespace {}  // namespace

int ConnectLoopback(int port, const std::string& from) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // Binding before connecting makes the server see `from` as the peer address. The source port
    // stays 0, so the kernel picks a free one. inet_pton returns 0 for malformed text, hence the
    // test against 1.
    if (::inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Turns off Nagle's algorithm, so a small frame goes out at once and does not wait for earlier
    // data to be acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

namespace {

// send may accept only part of the bytes, so the loop resumes at the first unsent one.
// MSG_NOSIGNAL turns a write to a closed peer into a false result; without it SIGPIPE would end
// the test process.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

// Builds header, mask key, then payload XORed with the key, repeating every four bytes. The fixed
// key keeps frames reproducible. "Hi" as final text becomes 81 82, 12 34 56 78, 5A 5D.
std::string ClientFrame(const std::string& payload, unsigned char opcode, bool fin) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else if (payload.size() < 65536) {
        // 126 announces a 16-bit big-endian length: 300 bytes are written as 01 2C.
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int i = 7; i >= 0; --i) frame.push_back(static_cast<char>((payload.size() >> (8 * i)) & 0xFF));
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return frame;
}

TestWebSocket::~TestWebSocket() { Close(); }

void TestWebSocket::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool TestWebSocket::Connect(int port, const std::string& path, const std::string& from) {
    Close();
    fd = ConnectLoopback(port, from);
    if (fd < 0) return false;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!WriteAll(fd, request)) return false;
    std::string header;
    char c = 0;
    // Reads one byte at a time so that a frame sent right behind the response headers stays in the
    // socket for Receive. The size limit stops a server that never ends its headers.
    while (header.size() < 8192 && header.find("\r\n\r\n") == std::string::npos) {
        if (!ReadExact(&c, 1, 5000)) return false;
        header.push_back(c);
    }
    return header.rfind("HTTP/1.1 101", 0) == 0;
}

bool TestWebSocket::SendText(const std::string& text) { return fd >= 0 && WriteAll(fd, ClientFrame(text)); }

bool TestWebSocket::SendRaw(const std::string& bytes) { return fd >= 0 && WriteAll(fd, bytes); }

// The deadline is fixed once and covers all the pieces, so a slow trickle of bytes cannot extend
// it. On false, bytes already taken are lost to the stream.
bool TestWebSocket::ReadExact(char* out, std::size_t size, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t got = 0;
    while (got < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(fd, static_cast<int>(left.count()))) return false;
        ssize_t n = ::recv(fd, out + got, size - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> TestWebSocket::Receive(int timeoutMs) {
    if (fd < 0) return std::nullopt;
    std::string message;
    // Bounded: a server that sent nothing but control frames would end here after 64 of them.
    for (int frames = 0; frames < 64; ++frames) {
        unsigned char head[2];
        if (!ReadExact(reinterpret_cast<char*>(head), 2, timeoutMs)) return std::nullopt;
        // The top bit of this byte is the mask flag, so only the lower seven give the length or
        // the 126/127 marker.
        std::uint64_t length = head[1] & 0x7F;
        if (length == 126) {
            unsigned char ext[2];
            if (!ReadExact(reinterpret_cast<char*>(ext), 2, timeoutMs)) return std::nullopt;
            length = (static_cast<std::uint64_t>(ext[0]) << 8) | ext[1];
        } else if (length == 127) {
            unsigned char ext[8];
            if (!ReadExact(reinterpret_cast<char*>(ext), 8, timeoutMs)) return std::nullopt;
            length = 0;
            for (unsigned char b : ext) length = (length << 8) | b;
        }
        // Checked before the allocation, so a corrupt length cannot demand a huge buffer; exactly
        // 1 MiB still passes.
        if (length > (1u << 20)) return std::nullopt;
        std::string payload(length, '\0');
        if (length > 0 && !ReadExact(payload.data(), length, timeoutMs)) return std::nullopt;
        unsigned opcode = head[0] & 0x0F;
        if (opcode == 0x8) {  // close: note its code and answer it, as a client does
            // The code is big-endian: 03 E8 gives 768 + 232 = 1000. The casts keep bytes above 7F
            // from being sign-extended.
            closeCode = payload.size() >= 2
                            ? (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1])
                            : 1005;
            SendRaw(ClientFrame(payload.substr(0, 2), 0x8));
            return std::nullopt;
        }
        if (opcode == 0x9) {  // ping: answer it and keep reading
            SendRaw(ClientFrame(payload, 0xA));
            continue;
        }
        if (opcode == 0xA) continue;
        // Fragments accumulate until one carries the final bit. Control frames between them were
        // handled above and never reach the message.
        message += payload;
        if (head[0] & 0x80) return message;
    }
    return std::nullopt;
}

bool TestWebSocket::WaitClosed(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        // Short polls let the deadline be rechecked. Pending data is read and dropped, since the
        // end of the stream only shows after it.
        if (!WaitReadable(fd, 50)) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Asks for "Connection: close" because HttpExchange reads until the server closes; a kept-alive
// connection would last the whole time-out.
std::optional<HttpReply> HttpGet(int port, const std::string& path, int timeoutMs) {
    return HttpExchange(
        port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n",
        "127.0.0.1", timeoutMs);
}

std::optional<HttpReply> HttpExchange(int port, const std::string& request, const std::string& from, int timeoutMs) {
    int fd = ConnectLoopback(port, from);
    if (fd < 0) return std::nullopt;
    if (!WriteAll(fd, request)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string response;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && response.size() < (1u << 20)) {
        if (!WaitReadable(fd, 50)) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t headerEnd = response.find("\r\n\r\n");
    if (response.rfind("HTTP/1.1 ", 0) != 0 || headerEnd == std::string::npos) return std::nullopt;
    HttpReply reply;
    // "HTTP/1.1 " is nine characters long, so the three status digits start at index 9.
    reply.status = std::atoi(response.substr(9, 3).c_str());
    reply.body = response.substr(headerEnd + 4);
    return reply;
}

}  // namespace kestrune::server::test
