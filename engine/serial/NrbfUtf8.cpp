/*
 * Converts between UTF-8 bytes and code points, and cleans whole strings. The lead byte alone
 * fixes a sequence's length, and the decoder then checks the other bytes and the resulting value
 * against it. The sanitiser walks its input with these two and puts U+FFFD where decoding fails.
 */
#include "engine/serial/NrbfUtf8.h"

namespace engine {

// C0 and C1 are left out because they could only begin overlong forms, and F5 upwards because they
// would pass U+10FFFF. Continuation bytes, 80 to BF, also give 0.
std::size_t NrbfUtf8SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The view must hold the sequence and nothing after it. On failure codePoint is left untouched.
bool NrbfDecodeUtf8(std::string_view s, std::uint32_t& codePoint) {
    if (s.empty()) return false;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    std::size_t length = NrbfUtf8SequenceLength(byte(0));
    if (length == 0 || length != s.size()) return false;
    if (length == 1) {
        codePoint = byte(0);
        return true;
    }
    // The mask keeps the lead's payload bits, 0x0F for length 3, so E2 82 AC builds up as 0x2,
    // 0x82, 0x20AC.
    std::uint32_t cp = byte(0) & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: E0 80 80 decodes to 0, which is below 0x800, so it is refused as
    // overlong.
    static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    codePoint = cp;
    return true;
}

void NrbfAppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string NrbfSanitizeUtf8(std::string_view bytes) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        std::size_t length = NrbfUtf8SequenceLength(lead);
        std::uint32_t cp = 0;
        if (length != 0 && i + length <= bytes.size() && NrbfDecodeUtf8(bytes.substr(i, length), cp)) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Advancing by one byte lets a valid character right after a broken sequence survive:
            // E2 82 41 becomes two U+FFFD and then A.
            NrbfAppendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

}  // namespace engine
