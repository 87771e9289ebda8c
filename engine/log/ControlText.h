#pragma once

#include <string>
#include <string_view>

namespace engine {

// Text from outside (a server, a web service) may carry characters that do not print: C0 and C1
// controls (NUL, BEL, backspace, ESC sequences, line breaks) and the bidirectional embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069) that reorder what follows them.

// The text holds one of them.
bool HasControls(std::string_view text);
// The text without those characters, for drawing; keepNewlines leaves '\n' (a text of lines).
std::string StripControls(std::string_view text, bool keepNewlines = false);
// The text with each of them written as an escape (\x07, \u{202E}), for the console and log
// files: nothing is lost and no line can end early or pass for another.
std::string EscapeControls(std::string_view text);

}  // namespace engine
