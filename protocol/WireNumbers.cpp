/*
 * Converts numbers to and from wire text, independent of the locale. The parsers go through two
 * shared templates that accept the whole text or nothing, so no caller receives a half-read
 * number. The integer, hex and clamped writers are layered: the Write functions put characters
 * into the caller's buffer and return the new end, and the Append functions run them on a local
 * buffer and add the result to a string. AppendDecimal is a separate route for floats that lays
 * out the digits itself. Nothing is kept between calls.
 */
#include "protocol/WireNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace kestrune::protocol {

namespace {

template <class T>
std::optional<T> WholeInteger(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    T value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // Leftover text fails just as overflow does: "12x" leaves ptr on the "x", and "99999999999"
    // sets ec when T is int.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> WholeDecimal(std::string_view text) {
    // from_chars also takes "inf", "nan" and, in some modes, hex digits: allow only the characters of
    // a plain decimal so that those never get through.
    if (text.empty() || text.size() > 64 || text[0] == '+') return std::nullopt;
    // This checks characters, not their order: "1-2" passes the loop and is refused below, because
    // from_chars stops at the second "-" and ptr does not reach the end. "+" is let through for
    // exponents such as "1E+05".
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+';
        if (!ok) return std::nullopt;
    }
    T value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<long long> ParseInteger(std::string_view text) {
    // The longest long long, "-9223372036854775808", has exactly 20 characters, so the cap turns
    // away only padded or out-of-range text.
    if (text.size() > 20) return std::nullopt;
    return WholeInteger<long long>(text, 10);
}

std::optional<int> ParseInt(std::string_view text) { return WholeInteger<int>(text, 10); }

std::optional<double> ParseDecimal(std::string_view text) { return WholeDecimal<double>(text); }

std::optional<float> ParseFloat(std::string_view text) { return WholeDecimal<float>(text); }

// from_chars would take a leading "-", so the digit check has to come first or "-1" would become
// key -1. "7fffffff" is the largest key; "80000000" overflows int and gives 0, which callers
// cannot tell from a written "0".
int ParseHexKey(std::string_view text) {
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return 0;
    }
    return WholeInteger<int>(text, 16).value_or(0);
}

// With 12.3456 and 2 digits, p is 100, scaled is about 1234.56, whole is 1234 and the result is
// 12.34. The range tests come before the cast because converting NaN or a float outside the int32
// range is undefined.
float FormatFloat(float input, int digits) {
    const auto p = static_cast<float>(std::pow(10.0, digits));
    const float scaled = input * p;
    std::int32_t whole = 0;
    if (std::isnan(scaled)) {
        whole = 0;
    } else if (scaled >= 2147483648.0f) {
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (scaled <= -2147483648.0f) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(scaled);
    }
    return static_cast<float>(whole) / p;
}

void AppendDecimal(std::string& out, float value) {
    if (!std::isfinite(value) || value == 0) {
        out.push_back('0');
        return;
    }
    // Scientific with 6 decimals rounds to 7 significant digits; the digits are then laid out
    // positionally so the text never carries an exponent.
    char buffer[48];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    if (ec != std::errc()) {
        out.push_back('0');
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos || e < 1) {
        out.push_back('0');
        return;
    }
    char digits[16];
    std::size_t count = 0;
    digits[count++] = text[0];
    for (std::size_t i = 2; i < e && count < sizeof digits; ++i) digits[count++] = text[i];
    std::string_view exponentText = text.substr(e + 1);
    const bool negativeExponent = !exponentText.empty() && exponentText.front() == '-';
    // from_chars reads no leading "+", so the sign is taken off here and applied to the exponent
    // afterwards.
    if (!exponentText.empty() && (exponentText.front() == '-' || exponentText.front() == '+')) {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent) exponent = -exponent;
    while (count > 1 && digits[count - 1] == '0') --count;
    const std::string_view significant(digits, count);

    if (negative) out.push_back('-');
    // 12.345 arrives as digits 12345 with exponent 1, so before is 2 and the text is "12.345". 270
    // has digits 27 and before 3, which pads one zero; 0.05 has exponent -2 and before -1, which
    // puts one zero after "0.".
    const int before = exponent + 1;  // digits before the decimal point
    if (before <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before), '0');
        out += significant;
    } else if (static_cast<std::size_t>(before) >= count) {
        out += significant;
        out.append(static_cast<std::size_t>(before) - count, '0');
    } else {
        out += significant.substr(0, static_cast<std::size_t>(before));
        out.push_back('.');
        out += significant.substr(static_cast<std::size_t>(before));
    }
}

std::string FormatDecimal(float value) {
    std::string out;
    AppendDecimal(out, value);
    return out;
}

// Writes no terminating null; the returned end is the only mark of the length.
char* WriteInteger(char* at, long long value) {
    // Flags, states, skins and weapon digits: most integers on the wire are one digit.
    if (value >= 0 && value < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    return std::to_chars(at, at + maxNumberChars, value).ptr;
}

char* WriteHex(char* at, unsigned value) { return std::to_chars(at, at + maxNumberChars, value, 16).ptr; }

char* WriteClamped(char* at, double value, int decimals, double limit) {
    static constexpr long long powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Most numbers of a snapshot are zero (all of the receiver's own record but its damage).
    if (value == 0 || !std::isfinite(value)) {
        *at = '0';
        return at + 1;
    }
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (value > limit) value = limit;
    if (value < -limit) value = -limit;
    const long long p = powers[decimals];
    // Values come from decimal text, so 12.345 may be stored as 12.34499...; the small nudge keeps
    // truncation from losing the last written digit.
    double scaled = value * static_cast<double>(p);
    scaled += scaled >= 0 ? 1e-6 : -1e-6;
    // 12.345 with 3 decimals gives 12345 units, split by p = 1000 into 12 and 345.
    long long units = static_cast<long long>(std::trunc(scaled));
    // Tested after truncation, so -0.0004 with 3 decimals comes out as "0" and not "-0".
    if (units == 0) {
        *at = '0';
        return at + 1;
    }
    if (units < 0) {
        *at++ = '-';
        units = -units;
    }
    at = WriteInteger(at, units / p);
    long long fraction = units % p;
    if (fraction == 0) return at;
    char digits[8];
    int count = decimals;
    // Filled from the right over all the decimals to keep leading zeros: 1.05 with 3 decimals has
    // fraction 50, stored as "050" and trimmed to "05".
    for (int i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    while (count > 0 && digits[count - 1] == '0') --count;
    *at++ = '.';
    for (int i = 0; i < count; ++i) *at++ = digits[i];
    return at;
}

void AppendInteger(std::string& out, long long value) {
    char buffer[maxNumberChars];
    out.append(buffer, WriteInteger(buffer, value));
}

void AppendHex(std::string& out, unsigned value) {
    char buffer[maxNumberChars];
    out.append(buffer, WriteHex(buffer, value));
}

void AppendClamped(std::string& out, double value, int decimals, double limit) {
    char buffer[maxNumberChars];
    out.append(buffer, WriteClamped(buffer, value, decimals, limit));
}

std::string FormatClamped(double value, int decimals, double limit) {
    std::string out;
    AppendClamped(out, value, decimals, limit);
    return out;
}

}  // namespace kestrune::protocol
