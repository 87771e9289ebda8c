#include "engine/log/ControlText.h"

#include <cstdio>

namespace engine {
namespace {

// The length of the character at text[i] that must not be drawn (0: it may be drawn) and its code point.
std::size_t ControlAt(std::string_view text, std::size_t i, unsigned& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned b = byte(i);
    if (b < 0x20 || b == 0x7F) {
        code = b;
        return 1;
    }
    // C1 controls: U+0080 to U+009F, written C2 80 to C2 9F.
    if (b == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
        code = byte(i + 1);
        return 2;
    }
    // U+202A to U+202E: E2 80 AA to E2 80 AE; U+2066 to U+2069: E2 81 A6 to E2 81 A9.
    if (b == 0xE2 && i + 2 < text.size()) {
        const unsigned b1 = byte(i + 1), b2 = byte(i + 2);
        if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
            code = 0x2000 + ((b1 & 0x3F) << 6) + (b2 & 0x3F);
            return 3;
        }
    }
    return 0;
}

}  // namespace

bool HasControls(std::string_view text) {
    unsigned code = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ControlAt(text, i, code) > 0) return true;
    return false;
}

std::string StripControls(std::string_view text, bool keepNewlines) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        const std::size_t n = ControlAt(text, i, code);
        if (n == 0 || (keepNewlines && code == '\n')) {
            out += text[i];
            ++i;
            // Stripping may have joined the bytes around it into a control ("\xC2", NUL, "\x80" makes
            // U+0080): one that ends here is dropped too, so what is drawn never holds one.
            for (std::size_t length = 2; length <= 3 && length <= out.size(); ++length)
                if (ControlAt(out, out.size() - length, code) == length) {
                    out.resize(out.size() - length);
                    break;
                }
        } else {
            i += n;
        }
    }
    return out;
}

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned code = 0;
        const std::size_t n = ControlAt(text, i, code);
        if (n == 0) {
            out += text[i];
            ++i;
            continue;
        }
        char escaped[16];
        if (code < 0x100)
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
        else
            std::snprintf(escaped, sizeof escaped, "\\u{%04X}", code);
        out += escaped;
        i += n;
    }
    return out;
}

}  // namespace engine
