#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

// Reads a fixture under tests/data whole, as a test's input.
inline std::string ReadFixture(const std::string& path) {
    std::ifstream in(std::string(KESTRUNE_TEST_DATA) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A number read back from the wire is the one written, within the decimals its table entry `field`
// gives it when riding `ridden` (and a float's rounding).
template <class Field, class Ridden>
void ExpectWithinDecimals(double got, double sent, const Field& field, Ridden ridden) {
    const int decimals = field.decimals.For(ridden);
    EXPECT_LE(std::fabs(got - sent), std::pow(10.0, -decimals) + std::fabs(sent) * 1e-6) << field.name;
}

// The position (fields 1-3) and angles (fields 4-6) of a record read back, as above; `field(n)` is
// the table entry of field n.
template <class Record, class FieldOf, class Ridden>
void ExpectPoseReadBack(const Record& got, const Record& sent, FieldOf field, Ridden ridden) {
    for (std::size_t k = 0; k < 3; ++k) {
        ExpectWithinDecimals(got.position[k], sent.position[k], field(1 + k), ridden);
        ExpectWithinDecimals(got.angles[k], sent.angles[k], field(4 + k), ridden);
    }
}
