#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Length of the UTF-8 sequence that starts with this byte, 0 when it cannot start one.
std::size_t NrbfUtf8SequenceLength(std::uint8_t lead);
// Decodes exactly one well-formed sequence (no overlong forms, no surrogates).
bool NrbfDecodeUtf8(std::string_view sequence, std::uint32_t& codePoint);
void NrbfAppendUtf8(std::string& out, std::uint32_t codePoint);
// Strings from a file are shown and re-saved as text, so malformed bytes become U+FFFD, as the
// runtime's own decoder does, instead of reaching a JSON printer or a text renderer as they are.
std::string NrbfSanitizeUtf8(std::string_view bytes);

}  // namespace engine
