/*
 * Decodes the percent escapes of a URL segment and reduces text to what the wire can carry.
 * Decoding yields raw bytes, which may be control characters, separators or broken UTF-8, so text
 * that needs both steps must be decoded first and cleaned second. In the other order %7C would
 * pass the cleaning and then become a bar.
 */
#include "server/protocol/WireText.h"

#include <algorithm>
#include <cstdint>

namespace kestrune::server {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0, C1 and F5 to FF cannot start a valid sequence; they and stray continuation bytes end in
    // the last branch.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC builds 0x02, 0x82, then 0x20AC.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out.push_back(segment[i]);
            continue;
        }
        // Two digits must follow: for "%4" i + 2 equals the size, 2, and the segment is refused.
        if (i + 2 >= segment.size()) return std::nullopt;
        int high = HexValue(segment[i + 1]);
        int low = HexValue(segment[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string CleanText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8Length(text, i);
        // Skipping a single byte lets a valid character right after a broken one survive.
        if (length == 0) {
            ++i;
            continue;
        }
        if (length == 1) {
            char c = text[i];
            bool drop =
                static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '|' || c == '=' || c == '+' || c == '&';
            if (!drop) {
                if (out.size() + 1 > maxBytes) break;
                out.push_back(c);
            }
        } else {
            // Stopping here, instead of trying shorter characters further on, keeps the result a
            // prefix of the cleaned text: a limit of 4 cuts "abcé", 5 bytes, to "abc".
            if (out.size() + length > maxBytes) break;
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

}  // namespace kestrune::server
