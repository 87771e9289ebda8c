/*
 * Reads and writes the small pieces of text the protocol is made of: numbers, separated lists,
 * percent-encoded segments and cleaned-up free text. The parsers accept a text as a whole or
 * return nullopt, so a caller never sees a half-read value. The Append functions add to the end of
 * the caller's string, which lets a long message grow in one buffer. Split and CutUtf8 return
 * views, so the text passed to them must outlive the result.
 */
#include "server/protocol/WireText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kestrune::server {

std::optional<long long> ParseInteger(std::string_view text) {
    // Twenty characters is the length of the smallest long long with its sign, so longer text is
    // refused up front.
    if (text.empty() || text.size() > 20) return std::nullopt;
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // An overflow sets ec, and trailing characters leave ptr short of the end: "12a" fails instead
    // of giving 12.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
    // from_chars also takes "inf", "nan" and hex digits after "0x" in some modes; allow only the
    // characters of a plain decimal so that those never get through.
    if (text.empty() || text.size() > 64) return std::nullopt;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+';
        if (!ok) return std::nullopt;
    }
    // A plus sign passes the filter only for exponents such as "1e+3"; at the front it is refused.
    if (text[0] == '+') return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The character filter does not check the order, so this line does: "1.2.3" stops at the
    // second dot and fails.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

void AppendInteger(std::string& out, long long value) {
    // A long long needs at most 20 characters, so the conversion cannot run out of room and ec can
    // be ignored.
    char buffer[24];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, ptr);
}

// Lower case without padding: 255 gives "ff" and 10 gives "a".
void AppendHex(std::string& out, unsigned value) {
    char buffer[16];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    (void)ec;
    out.append(buffer, ptr);
}

// Truncates to the given decimals and drops trailing zeros. 12.5 with 3 decimals scales to 12500,
// splits into 12 and 500, and is written as "12.5".
void AppendDecimal(std::string& out, double value, int decimals, double limit) {
    static constexpr long long powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    // This must come before the limits, because NaN passes both comparisons and would reach the
    // integer cast. Infinity becomes 0 too, not the limit.
    if (!std::isfinite(value)) value = 0;
    // Limiting before scaling bounds the length of the output. The limit times the power of ten
    // must itself fit in a long long.
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    const long long p = powers[decimals];
    // Values come from decimal text, so 12.345 may be stored as 12.34499...; the small nudge keeps
    // truncation from losing the last written digit.
    double scaled = value * static_cast<double>(p);
    scaled += scaled >= 0 ? 1e-6 : -1e-6;
    long long units = static_cast<long long>(std::trunc(scaled));
    // Small negatives end here as well: -0.05 with one decimal truncates to 0 and gives "0", not
    // "-0".
    if (units == 0) {
        out.push_back('0');
        return;
    }
    // The sign is written by hand because the whole part may be 0: -0.5 would otherwise lose its
    // minus.
    if (units < 0) {
        out.push_back('-');
        units = -units;
    }
    AppendInteger(out, units / p);
    long long fraction = units % p;
    if (fraction == 0) return;
    char digits[8];
    int count = decimals;
    // Filling from the right keeps leading zeros: 12.05 with two decimals leaves a fraction of 5,
    // stored as "05".
    for (int i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    while (count > 0 && digits[count - 1] == '0') --count;
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(count));
}

std::string FormatDecimal(double value, int decimals, double limit) {
    std::string out;
    AppendDecimal(out, value, decimals, limit);
    return out;
}

// Gives one part more than there are separators and keeps empty ones: "a||b" gives three parts and
// an empty text gives one. Callers may therefore read the first part without a check.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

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
    // Starting at C2 leaves out C0 and C1, which could only begin overlong two-byte forms.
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
    // A sequence cut off by the end of the text is invalid, and testing this first keeps the loop
    // from reading past it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC in hexadecimal.
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

// Decodes once only: "%2541" becomes "%41", not "A". A "+" stays a plus, and the decoded bytes are
// not checked as UTF-8.
std::optional<std::string> PercentDecode(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out.push_back(segment[i]);
            continue;
        }
        // Both digits must be present: "%2" at the end fails, while "%41" just passes.
        if (i + 2 >= segment.size()) return std::nullopt;
        int high = HexValue(segment[i + 1]);
        int low = HexValue(segment[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

// Drops what may not appear and stops at the first kept character that does not fit, even if a
// shorter one follows. With 4 bytes allowed, "abc€d" gives "abc".
std::string CleanText(std::string_view text, std::size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Skipping a single byte lets a valid character right after a broken lead byte
            // survive.
            ++i;
            continue;
        }
        if (length == 1) {
            char c = text[i];
            // "|", "=" and "+" separate parts, fields and sections in a snapshot, so a name or
            // message holding one would shift everything after it.
            bool drop = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '|' || c == '=' || c == '+' ||
                        c == '&';
            if (!drop) {
                if (out.size() + 1 > maxBytes) break;
                out.push_back(c);
            }
        } else {
            if (out.size() + length > maxBytes) break;
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte left out. If it continues a character, the cut moves back to
    // that character's start: "ab€" is 5 bytes, and cutting at 4 gives "ab".
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace kestrune::server
