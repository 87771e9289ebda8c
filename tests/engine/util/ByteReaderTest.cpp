/*
 * Checks that varints and fixed-size numbers written to a string are read back unchanged, and that
 * a failed read clears ok. Once ok is false, later reads give zero or empty results, so a caller
 * can read several values and test ok once at the end.
 */
#include "engine/util/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace engine {
namespace {

TEST(ByteReader, VarintsRoundTripAtTheirByteBoundaries) {
    // A varint byte carries 7 bits: 127 fits in one byte and 128 needs two, 16383 fits in two and
    // 16384 needs three.
    for (std::uint64_t v : {0ull, 1ull, 127ull, 128ull, 16383ull, 16384ull, 0xFFFFFFFFull, ~0ull}) {
        std::string bytes;
        PutVarint(bytes, v);
        ByteReader r{bytes};
        EXPECT_EQ(r.Varint(), v);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.pos, bytes.size()) << v;
    }
}

TEST(ByteReader, DamageStopsEveryLaterRead) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Ten continuation bytes already carry 70 bits, so the eleventh lies beyond a 64-bit value.
    const Case cases[] = {
        {"a varint cut short", std::string("\x80\x80", 2)},
        {"a varint past 64 bits", std::string(10, '\x80') + '\x01'},
        {"nothing at all", std::string()},
    };
    for (const Case& c : cases) {
        ByteReader r{c.bytes};
        EXPECT_EQ(r.Varint(), 0u) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        // Sticky: a later read that would fit still gives nothing.
        EXPECT_EQ(r.U8(), 0u) << c.what;
        EXPECT_TRUE(r.Bytes(0).empty()) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
    }
}

TEST(ByteReader, BytesPastTheEndFailWithoutReading) {
    std::string bytes;
    PutU32(bytes, 0x04030201u);
    ByteReader r{bytes};
    EXPECT_EQ(r.Bytes(5), "");
    EXPECT_FALSE(r.ok);
    ByteReader whole{bytes};
    EXPECT_EQ(whole.U32(), 0x04030201u);
    EXPECT_TRUE(whole.ok);
}

}  // namespace
}  // namespace engine
