#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the match protocol: numbers as the wire writes them, splitting, and the cleaning
// of names and chat that players send. Plain functions, no sockets.
namespace kestrune::server {

// A parse result: the value, or the error and the byte position where reading stopped.
template <typename T>
struct Result {
    std::optional<T> value;
    std::string error;
    std::size_t position = 0;

    explicit operator bool() const { return value.has_value(); }
    static Result Fail(std::string what, std::size_t at) { return Result{std::nullopt, std::move(what), at}; }
};

// Decimal integer with an optional leading "-"; nothing else may follow.
std::optional<long long> ParseInteger(std::string_view text);
// Decimal number with an optional "-" and fraction ("12.345", "-0.5", "270"); an exponent is
// accepted too, since general number formats write one for very small values. Only finite values.
std::optional<double> ParseDecimal(std::string_view text);

// The wire's number format: truncated toward zero to `decimals`, clamped to ±limit, no trailing
// zeros, no exponent, "0" for zero and negative zero.
std::string FormatDecimal(double value, int decimals, double limit);
// Appends the same text without allocating.
void AppendDecimal(std::string& out, double value, int decimals, double limit);
void AppendInteger(std::string& out, long long value);
void AppendHex(std::string& out, unsigned value);

// Splits at every occurrence of `separator`; an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator);

// Decodes %XX escapes of a URL path segment; nullopt for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view segment);

// Keeps valid UTF-8 only, drops control characters and the wire's separators ("|", "=", "+", "&"),
// and cuts the result to at most maxBytes without splitting a character.
std::string CleanText(std::string_view text, std::size_t maxBytes);

// Cuts valid UTF-8 text to at most maxBytes on a character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace kestrune::server
