#pragma once

#include <cstdio>
#include <string>

#include "engine/scene/Object.h"

namespace engine {
class World;
}  // namespace engine

namespace kestrune {

class NetworkManager;

// `--trace-positions FILE`: after every frame, where each soldier of the match is shown, stamped
// with the wall clock, so that what a client showed can be laid beside what another player did
// (scripts/network-faults.sh measures remote soldiers through bad networks with it). Text, one
// record a line, fields split by spaces; T is microseconds of the system clock (CLOCK_REALTIME):
//   p T ID X Y Z DYING LOCAL   a soldier's place this frame (LOCAL 1: this client's own player)
//   n T COUNT                  a frame in which snapshots arrived (COUNT: applied so far)
//   e T WHAT                   match (a match scene began), stopped (the connection was lost or
//                              the server refused: the popup is up)
class PositionTrace {
public:
    PositionTrace() = default;
    PositionTrace(const PositionTrace&) = delete;
    PositionTrace& operator=(const PositionTrace&) = delete;
    ~PositionTrace();

    // False with `error` when the file cannot be written.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const { return file != nullptr; }
    // After every frame; a frame without a match writes nothing.
    void Sample(engine::World& world);

private:
    std::FILE* file = nullptr;
    engine::Ref<NetworkManager> match;
    long snapshots = 0;
    bool stopped = false;
};

}  // namespace kestrune
