#pragma once

#include <optional>
#include <string>

// A small blocking WebSocket and HTTP client over loopback for the server's end-to-end tests.
// Written apart from the server's own networking so that the test does not share its faults.
namespace kestrune::server::test {

class TestWebSocket {
public:
    TestWebSocket() = default;
    ~TestWebSocket();
    TestWebSocket(const TestWebSocket&) = delete;
    TestWebSocket& operator=(const TestWebSocket&) = delete;

    // Connects from `from` (a loopback address) to 127.0.0.1:port and upgrades at path; false
    // when either fails.
    bool Connect(int port, const std::string& path, const std::string& from = "127.0.0.1");
    bool SendText(const std::string& text);
    // Sends raw bytes as they are (for malformed frames).
    bool SendRaw(const std::string& bytes);
    // The next text message; nullopt on close, error or after timeoutMs.
    std::optional<std::string> Receive(int timeoutMs = 5000);
    // True when the server closes the connection within timeoutMs.
    bool WaitClosed(int timeoutMs = 5000);
    void Close();
    // The status code of the close frame the server sent (1005 when it had none), or -1.
    int CloseCode() const { return closeCode; }

private:
    bool ReadExact(char* out, std::size_t size, int timeoutMs);
    int fd = -1;
    int closeCode = -1;
};

// One GET over a fresh connection: the status code and the body, or nullopt.
struct HttpReply {
    int status = 0;
    std::string body;
};
std::optional<HttpReply> HttpGet(int port, const std::string& path, int timeoutMs = 5000);
// Sends `request` as it is from `from` and reads the answer until the server closes or the time-out.
std::optional<HttpReply> HttpExchange(int port, const std::string& request, const std::string& from = "127.0.0.1",
                                      int timeoutMs = 5000);
// A plain TCP connection from `from` to 127.0.0.1:port (the caller closes it); -1 on failure.
int ConnectLoopback(int port, const std::string& from = "127.0.0.1");

// A text frame as a client sends it (masked).
std::string ClientFrame(const std::string& payload, unsigned char opcode = 0x1, bool fin = true);

}  // namespace kestrune::server::test
