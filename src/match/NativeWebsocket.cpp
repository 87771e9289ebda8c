/*
 * Runs the client's side of the exchange as a chain of coroutines: connect, a frame-driven tick
 * that sends one message, one receive, then dispatch of the reply by its kind to the match
 * manager. sendThreadWaiting is up from the send until it succeeds and threadWaiting from the
 * receive until its reply arrives; the tick skips its turn while either is up. A failed send or
 * receive leaves its flag up, so the tick starts no further exchange. networkMaster must be set by
 * the time the connection opens, since the tick ends at once without it.
 */
#include "src/match/NativeWebsocket.h"

#include <utility>

#include "engine/log/Log.h"
#include "engine/net/WebSocket.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "protocol/Messages.h"
#include "src/match/NetworkManager.h"
#include "src/match/ReceiveText.h"

namespace kestrune {

NativeWebsocket::NativeWebsocket() = default;
// Defined here, where engine::WebSocket is a complete type: the unique_ptr member needs that to
// delete it, and the header only forward-declares the class.
NativeWebsocket::~NativeWebsocket() = default;

void NativeWebsocket::EstablishWebsocket(const std::string& uri) {
    u = uri;
    Connect();
}

void NativeWebsocket::Connect() { StartTask(ConnectTask()); }

engine::Task NativeWebsocket::ConnectTask() {
    cws = std::make_unique<engine::WebSocket>(gameObject().world());
    const engine::NetResult result = co_await cws->Connect(u);
    if (!result.ok()) {
        engine::Log::Write("woe " + result.error);
        if (networkMaster) networkMaster->TransportFailed();
        co_return;
    }
    if (cws->isOpen()) engine::Log::Write("connected");
    StartTask(TimedRetriver());
}

engine::Task NativeWebsocket::TimedRetriver() {
    if (!networkMaster || networkMaster->callTime == 0) co_return;
    float t = 0;
    co_await engine::NextFrame();
    while (networkMaster) {
        t += engine::Time::deltaTime();
        // With callTime 0.05 and frames of 0.02 s, t reaches 0.06 on the third frame and the send
        // happens then; the extra 0.01 is dropped when t returns to 0. A skipped turn also waits a
        // full callTime.
        if (t >= networkMaster->callTime) {
            if (threadWaiting || sendThreadWaiting) {
                engine::Log::Write("thread not finished");
            } else {
                SaySomething(networkMaster->playerId == unassignedPlayerId ? std::string(protocol::requestIdMessage)
                                                                           : networkMaster->GetPlayerData());
            }
            // A callTime set to 0 while the loop runs passes the test above on the next frame, so
            // the tick ends here after one last turn.
            if (networkMaster->callTime == 0) co_return;
            t = 0;
        }
        co_await engine::NextFrame();
    }
}

void NativeWebsocket::SaySomething(const std::string& message) {
    sendThreadWaiting = true;
    // The one-shot events are already written into the message; they are cleared now so that each
    // is reported exactly once.
    if (networkMaster) networkMaster->ResetTriggers();
    sendStarted = std::chrono::steady_clock::now();
    StartTask(SendTask(message));
}

engine::Task NativeWebsocket::SendTask(std::string message) {
    if (!cws) co_return;  // the flag stays set: the tick reports the stall
    const engine::NetResult result = co_await cws->Send(std::move(message));
    if (!result.ok()) {
        // Left set on purpose: no further exchange starts, and the match's timeout ends the game.
        engine::Log::Write("send failed: " + result.error);
        if (networkMaster) networkMaster->TransportFailed();
        co_return;
    }
    ++sent;
    sendThreadWaiting = false;
    StartTask(GetStuff());
}

engine::Task NativeWebsocket::GetStuff() {
    threadWaiting = true;
    const engine::WebSocketMessage reply = co_await cws->Receive(receiveBufferSize);
    if (!reply.ok()) {
        engine::Log::Write("receive failed: " + reply.error);
        if (networkMaster) networkMaster->TransportFailed();
        co_return;
    }
    // Lowered before Dispatch, so a reply that cannot be parsed is dropped and the next tick still
    // sends.
    threadWaiting = false;
    roundTripMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - sendStarted).count();
    Dispatch(DecodeReceivedPiece(reply.text));
}

void NativeWebsocket::Dispatch(const std::string& text) {
    if (!networkMaster) return;
    using protocol::ServerMessageKind;
    switch (protocol::ClassifyServerMessage(text)) {
        case ServerMessageKind::IdMessage: {
            const auto id = protocol::ParseIdMessage(text);
            if (!id) {
                engine::Log::Write(id.error().ToString() + ": " + text);
                return;
            }
            networkMaster->ReceivedId(id->id, id->mapNum, id->gameMode);
            return;
        }
        case ServerMessageKind::InvalidFormat:
            return;
        case ServerMessageKind::Snapshot:
            networkMaster->UpdatePlayers(text);
            return;
    }
}

void NativeWebsocket::CloseWebSocket() {
    if (!cws) return;
    (void)cws->Close();
}

}  // namespace kestrune
