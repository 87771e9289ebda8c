#pragma once

#include <functional>
#include <memory>
#include <string>

// The operators' HTTP port: /healthz (the process serves), /readyz (ready for players, 503
// otherwise) and /metrics (Prometheus text format). It runs on a thread of its own, so that it
// answers whatever the game ports are doing.
namespace kestrune::server {

struct AdminHandlers {
    std::function<bool()> ready;
    std::function<std::string()> metrics;
};

class AdminServer {
public:
    explicit AdminServer(AdminHandlers handlers);
    ~AdminServer();
    AdminServer(const AdminServer&) = delete;
    AdminServer& operator=(const AdminServer&) = delete;

    // Binds HOST:PORT (port 0: any free port); false with `error` when it cannot.
    bool Open(const std::string& address, int port, std::string& error);
    int Port() const;
    void Start();
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// "HOST:PORT", "[V6]:PORT" or ":PORT" split; false when it is neither.
bool SplitHostPort(const std::string& text, std::string& host, int& port);

}  // namespace kestrune::server
