#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/task/Task.h"

namespace engine {
class WebSocket;
}

namespace kestrune {

class NetworkManager;

// Carries the match protocol over one WebSocket to the game server: one message out per send tick,
// then exactly one reply read back and handed to the match manager. The two flags keep at most one
// send or one receive outstanding; everything here runs on the main thread.
class NativeWebsocket final : public engine::Component {
public:
    engine::Ref<NetworkManager> networkMaster;
    std::string u;
    bool sendThreadWaiting = false;
    bool threadWaiting = false;
    // The last exchange's round trip, from the send to its reply, in milliseconds of wall time;
    // -1 before the first.
    float roundTripMs = -1;

    NativeWebsocket();
    ~NativeWebsocket() override;

    // Connects to `u`, then starts the send tick; a failure is logged and nothing more happens.
    void Connect();
    void EstablishWebsocket(const std::string& uri);
    engine::Task TimedRetriver();
    void SaySomething(const std::string& message);
    // Starts the closing handshake and does not wait for it; any failure is ignored.
    void CloseWebSocket();

    // Messages sent so far (tests and the log read them).
    long sentMessages() const { return sent; }

private:
    std::unique_ptr<engine::WebSocket> cws;
    long sent = 0;
    std::chrono::steady_clock::time_point sendStarted;

    engine::Task ConnectTask();
    engine::Task SendTask(std::string message);
    engine::Task GetStuff();
    void Dispatch(const std::string& text);
};

// The browser build's transport: carries no behaviour.
class WebGLWebsocket final : public engine::Component {
public:
    engine::Ref<NetworkManager> networkMaster;
};

}  // namespace kestrune
