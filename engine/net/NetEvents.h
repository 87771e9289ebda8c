#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/NetStatus.h"

namespace engine {

// One network result as a recording keeps it, and the byte form of a frame's list of them.
enum class NetOp : std::uint8_t { Connect, Send, Receive, Close };
struct NetEvent {
    std::uint32_t socket = 0;  // sockets are numbered in the order they are made
    NetOp op = NetOp::Connect;
    NetStatus status = NetStatus::Ok;
    std::string error;
    std::string text;  // a received piece
    bool endOfMessage = true;
    bool operator==(const NetEvent&) const = default;
};

std::string EncodeNetEvents(const std::vector<NetEvent>& events);
// False with `error` (and no events) when the bytes are not a list of events.
bool DecodeNetEvents(std::string_view bytes, std::vector<NetEvent>& events, std::string& error);

}  // namespace engine
