#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// PNG encoding of RGBA pixels stored bottom row first (as textures and the screen keep them).
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& rgba, int width, int height);
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace engine
