#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text the server takes from players and the web: URL path segments, and the cleaning of names and
// chat before they go into snapshots. Numbers and splitting are the wire library's (protocol/).
namespace kestrune::server {

// Decodes %XX escapes of a URL path segment; nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view segment);

// Keeps valid UTF-8 only, drops control characters and the wire's separators ("|", "=", "+", "&"),
// and cuts the result to at most maxBytes without splitting a character.
std::string CleanText(std::string_view text, std::size_t maxBytes);

}  // namespace kestrune::server
