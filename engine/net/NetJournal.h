#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/NetEvents.h"
#include "engine/scene/World.h"

namespace engine {

// What the network handed to the main thread, frame by frame, so that a recorded run that talked to
// a server replays without one. Recording, every result of a WebSocket operation is kept as it
// completes; replaying, sockets never touch the network and each operation completes from the
// journal at the completion point of the frame where it completed when recorded.
//
// Made on first use (World::Service); a world without one, or with mode Off, uses the network.
class NetJournal final : public WorldSystem {
public:
    enum class Mode : std::uint8_t { Off, Record, Replay };
    using Op = NetOp;
    using Event = NetEvent;

    explicit NetJournal(World& world) : world(world) {}
    SystemOrder order() const override { return SystemOrder::NetJournal; }

    void SetMode(Mode m) { current = m; }
    Mode mode() const { return current; }
    std::uint32_t NextSocket() { return ++sockets; }

    // Recording: one completed result, then all of a frame's results at once (encoded; empty when
    // the frame had none).
    void Record(Event event);
    std::string TakeFrame();

    // Replaying: an operation waiting for its recorded result. `complete` runs on the main thread.
    void Expect(std::uint32_t socket, Op op, std::function<void(const Event&)> complete);
    // The recorded results of the frame about to run; they complete at its completion point. A
    // result that finds no operation waiting for it means the replay has left the recorded run: it
    // is counted, logged once and dropped.
    void Deliver(std::string_view frame);
    long mismatches() const { return missed; }

    static std::string Encode(const std::vector<Event>& events) { return EncodeNetEvents(events); }
    static bool Decode(std::string_view bytes, std::vector<Event>& events, std::string& error) {
        return DecodeNetEvents(bytes, events, error);
    }

private:
    void Complete(const std::vector<Event>& events);

    World& world;
    Mode current = Mode::Off;
    std::uint32_t sockets = 0;
    std::vector<Event> recorded;
    std::map<std::pair<std::uint32_t, Op>, std::function<void(const Event&)>> waiting;
    long missed = 0;
};

}  // namespace engine
