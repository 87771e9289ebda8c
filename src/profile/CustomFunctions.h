#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Small stateless helpers every part of the game uses: the run-time translation table (it follows the
// "language" setting) and a few device services.
class CustomFunctions {
public:
    // The Chinese text of an English key when "language" is "Chinese"; otherwise, or for an unknown
    // key, the text itself. Keys match exactly, spaces and case included.
    static std::string TranslateText(const std::string& s);
    // The protocol version the connect URL carries.
    static std::string GetServerVersion();
    static bool GetIsMobile();
    static void CopyToClipboard(const std::string& s);
    static std::string PasteFromClipboard();
    // Well-formed UTF-8: every invalid sequence (stray bytes, overlong forms, encoded surrogate halves,
    // truncated tails) becomes U+FFFD, as a decode and re-encode round trip does.
    static std::string ConvertToUtf8(std::string_view str);

    // The language value that selects Chinese.
    static constexpr std::string_view chineseLanguage = "Chinese";
    static bool IsChinese();
};

}  // namespace kestrune
