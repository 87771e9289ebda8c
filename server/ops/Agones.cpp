/*
 * Keeps a fleet's sidecar informed about this server over loopback HTTP. Start blocks while it
 * fetches the public ports and hands them to the endpoints callback, then starts a thread on which
 * Loop reports readiness, health and labels. Other threads reach that loop through two flags:
 * draining, an atomic, and stop, guarded by the mutex. Shutdown ends the loop before it sends its
 * own request, so the two never talk to the sidecar at once.
 */
#include "server/ops/Agones.h"

#include <nlohmann/json.hpp>

#include "server/Console.h"
#include "server/ops/HttpClient.h"

namespace kestrune::server {

namespace {

constexpr auto callTimeout = std::chrono::seconds(2);

}  // namespace

std::vector<FleetEndpoint> FleetEndpoints(const std::string& gameServerJson, std::size_t matchCount) {
    std::vector<FleetEndpoint> out;
    // Parsing without exceptions: bad text yields a discarded value, which is not an object, so
    // the result is an empty list.
    nlohmann::json root = nlohmann::json::parse(gameServerJson, nullptr, false);
    if (!root.is_object() || !root.contains("status") || !root["status"].is_object()) return out;
    const nlohmann::json& status = root["status"];
    std::string address = status.value("address", std::string());
    if (!status.contains("ports") || !status["ports"].is_array()) return out;
    const nlohmann::json& ports = status["ports"];
    for (const nlohmann::json& entry : ports) {
        if (!entry.is_object() || !entry.contains("port") || !entry["port"].is_number_integer()) continue;
        int port = entry["port"].get<int>();
        if (port < 1 || port > 65535) continue;
        std::string name = entry.value("name", std::string());
        std::size_t match = 0;
        // "match-2" gives match 2, while "match-" has no digits, makes stoul throw and is skipped.
        // A port named otherwise is taken, as match 0, only when it is the sole entry.
        if (name.rfind("match-", 0) == 0) {
            try {
                match = std::stoul(name.substr(6));
            } catch (const std::exception&) {
                continue;
            }
        } else if (ports.size() != 1) {
            continue;
        }
        if (match < matchCount) out.push_back({match, address, port});
    }
    return out;
}

AgonesClient::AgonesClient(int port, std::size_t matchCount, Players players, Endpoints endpoints,
                           std::chrono::milliseconds healthPeriod)
    : port(port),
      matchCount(matchCount),
      players(std::move(players)),
      endpoints(std::move(endpoints)),
      healthPeriod(healthPeriod) {}

// Ends the thread without asking the sidecar for a shutdown. After Shutdown the thread is already
// joined and only the flag is set again.
AgonesClient::~AgonesClient() {
    {
        std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    }
    if (thread.joinable()) thread.join();
}

// True only for a 2xx status; on failure the answer string is left as it was. It changes no
// member, so Start and Shutdown can use it on the caller's thread and Loop on its own.
bool AgonesClient::Call(const std::string& method, const std::string& target, const std::string& body,
                        std::string* answer) {
    auto reply = HttpCall("127.0.0.1", port, method, target, body, callTimeout);
    if (!reply || reply->status < 200 || reply->status >= 300) return false;
    if (answer) *answer = std::move(reply->body);
    return true;
}

void AgonesClient::Start(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    std::string gameServer;
    bool fetched = false;
    // The deadline is checked between attempts, so a call already under way may run past it. A
    // wait of zero makes no attempt at all.
    for (int attempt = 0; attempt < 1000 && std::chrono::steady_clock::now() < deadline; ++attempt) {
        if ((fetched = Call("GET", "/gameserver", "", &gameServer))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (fetched) {
        auto found = FleetEndpoints(gameServer, matchCount);
        // Runs on the caller's thread before Loop exists, so the callback is done before Ready is
        // sent.
        endpoints(found);
        ConsoleLine("fleet: " + std::to_string(found.size()) + " public port(s) from the SDK");
    } else {
        ConsoleWarning("fleet: the SDK sidecar did not answer GET /gameserver; announcing the bound ports");
    }
    thread = std::thread([this] { Loop(); });
}

void AgonesClient::Draining() {
    // Only marks the state; Loop sends the label on a later pass, so the caller does not wait for
    // HTTP.
    draining = true;
    std::lock_guard lock(mutex);
    wake.notify_all();
}

void AgonesClient::Loop() {
    bool ready = false;
    bool drainingLabelled = false;
    // No real player count is -1, so even an empty server sends its first label.
    int labelled = -1;
    bool warned = false;
    while (true) {
        if (!ready) {
            ready = Call("POST", "/ready", "{}");
            if (ready) ConsoleLine("fleet: Ready");
        }
        bool healthy = Call("POST", "/health", "{}");
        if (!healthy && !warned) ConsoleWarning("fleet: the SDK sidecar does not answer; trying again");
        // Gives one warning per outage: it stays set while calls fail and is cleared by the next
        // success.
        warned = !healthy;
        int now = players();
        if (healthy && now != labelled) {
            nlohmann::json label = {{"key", "players"}, {"value", std::to_string(now)}};
            // Remembered only once accepted, so a failed PUT is repeated on the next pass.
            if (Call("PUT", "/metadata/label", label.dump())) labelled = now;
        }
        if (healthy && draining && !drainingLabelled) {
            nlohmann::json label = {{"key", "draining"}, {"value", "true"}};
            drainingLabelled = Call("PUT", "/metadata/label", label.dump());
        }
        // The lock is taken after the calls and held just for the wait, so setting stop never has
        // to wait for HTTP. Until Ready is accepted the pause is 500 ms, then healthPeriod.
        std::unique_lock lock(mutex);
        wake.wait_for(lock, ready ? healthPeriod : std::chrono::milliseconds(500), [&] { return stop; });
        if (stop) break;
    }
}

void AgonesClient::Shutdown() {
    {
        std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    }
    // Waits for a pass in progress, so no health ping or label can follow the shutdown request.
    if (thread.joinable()) thread.join();
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (Call("POST", "/shutdown", "{}")) {
            ConsoleLine("fleet: Shutdown");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ConsoleWarning("fleet: Shutdown was not taken by the SDK sidecar");
}

}  // namespace kestrune::server
