#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The little-endian byte forms the engine's own files and streams use (recordings, network event
// lists): fixed 32-bit words, and varints of 7 bits a byte, low first, high bit set while more follow.
inline void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// A sticky-error reader of those forms: after the first failure every read returns zero (or empty)
// and `ok` stays false, so a decoder reads a whole record and checks once.
struct ByteReader {
    std::string_view data;
    std::size_t pos = 0;
    bool ok = true;

    bool Need(std::size_t n) {
        if (!ok || data.size() - pos < n) ok = false;
        return ok;
    }
    std::uint8_t U8() {
        if (!Need(1)) return 0;
        return static_cast<std::uint8_t>(data[pos++]);
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[pos++])) << (8 * i);
        return v;
    }
    // More than ten bytes (past 64 bits) is damage, not a number.
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = U8();
            if (!ok) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    float Float() { return std::bit_cast<float>(U32()); }
    std::string_view Bytes(std::uint64_t n) {
        if (!Need(static_cast<std::size_t>(n))) return {};
        std::string_view s = data.substr(pos, static_cast<std::size_t>(n));
        pos += static_cast<std::size_t>(n);
        return s;
    }
};

}  // namespace engine
