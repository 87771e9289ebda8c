#pragma once

#include <cstddef>
#include <string_view>

#include "engine/serial/Nrbf.h"

namespace engine {

struct NrbfReadLimits {
    // Nested inline records (value types inside value types); deeper input is refused, so a hostile
    // stream cannot exhaust the stack.
    std::size_t maxDepth = 64;
    // Members and elements kept in memory: a fixed allowance plus a few per byte of the stream. A
    // run of nulls is a few bytes that stand for up to 2^31 elements, so counts are bounded by this
    // budget rather than trusted, and memory stays a small multiple of the input's size. Real data
    // needs far less: an Int32 element takes four bytes, a dictionary entry more than ten.
    std::size_t baseValues = 4096;
    std::size_t valuesPerByte = 2;
};

// Reads one serialised object graph (header to end record). Every record kind a .NET binary
// formatter writes for plain data is understood; method calls are refused. References are resolved
// after the whole stream is read, so forward references work and a dangling one is an error.
// Truncated, malformed or oversized input yields an error with the byte offset, never a crash.
NrbfResult<NrbfDocument> ReadNrbf(std::string_view bytes, const NrbfReadLimits& limits = {});

}  // namespace engine
