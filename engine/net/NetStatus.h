#pragma once

#include <cstdint>

namespace engine {

enum class NetStatus : std::uint8_t {
    Ok,
    Error,   // the operation failed; error says why
    Closed,  // the connection is closed (by the peer, by us, or it never opened)
};

}  // namespace engine
