#pragma once

#include <cstddef>
#include <string>

#include "engine/util/Result.h"

namespace kestrune::protocol {

// Where a message stopped being readable and why; offset is the byte of the raw message.
struct WireError {
    std::string message;
    std::size_t offset = 0;

    std::string ToString() const { return message + " (at byte " + std::to_string(offset) + ")"; }
};

template <class T>
using WireResult = engine::Result<T, WireError>;

}  // namespace kestrune::protocol
