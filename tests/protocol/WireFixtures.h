#pragma once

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
