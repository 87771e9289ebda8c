#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Numbers as the wire writes them, for both ends. The grammar is one: decimal integers with an
// optional leading "-", decimal numbers in plain positional form with "." as the point (never the
// locale's). Where the two ends really differ, the difference has its own name: the client keeps
// its state in 32-bit floats and writes them in the general format after truncating them
// (FormatFloat, FormatDecimal); the server keeps doubles and writes a fixed number of decimals
// clamped to a limit, so that a snapshot always fits the client's read (AppendClamped).
namespace kestrune::protocol {

// Decimal integer with an optional leading "-", the whole text, at most 20 characters.
std::optional<long long> ParseInteger(std::string_view text);
// The same in the 32-bit range (what the client keeps).
std::optional<int> ParseInt(std::string_view text);
// Decimal number with an optional "-", fraction and exponent ("12.345", "-0.5", "270", "1E-05"),
// at most 64 characters; "+" in front, "inf", "nan", hexadecimal and anything not wholly a number
// give nothing, so a value from the wire is always finite.
std::optional<double> ParseDecimal(std::string_view text);
// The same grammar read into a 32-bit float: a value past the float range gives nothing.
std::optional<float> ParseFloat(std::string_view text);
// A record's key: hexadecimal digits without prefix or sign; anything else, or a value past the
// 32-bit range, is key 0.
int ParseHexKey(std::string_view text);

// Truncation to `digits` decimals: the integer part of input × 10^digits (toward zero, saturated to
// the 32-bit range, NaN as 0) divided by 10^digits, all in 32-bit floats.
float FormatFloat(float input, int digits);
// Plain positional form with at most 7 significant digits ("12.345", "-0.5", "270", "0"); never an
// exponent. NaN and infinities are written "0".
std::string FormatDecimal(float value);
void AppendDecimal(std::string& out, float value);

// Truncated toward zero to `decimals` (0 … 6), clamped to ±limit, no trailing zeros, no exponent,
// "0" for zero and negative zero; NaN and infinities as 0.
void AppendClamped(std::string& out, double value, int decimals, double limit);
std::string FormatClamped(double value, int decimals, double limit);

void AppendInteger(std::string& out, long long value);
void AppendHex(std::string& out, unsigned value);

// The same three into a character buffer with room for maxNumberChars; each returns the end of what it
// wrote. The snapshot builder writes a record's numbers this way and appends them at once.
inline constexpr std::size_t maxNumberChars = 32;
char* WriteClamped(char* at, double value, int decimals, double limit);
char* WriteInteger(char* at, long long value);
char* WriteHex(char* at, unsigned value);

}  // namespace kestrune::protocol
