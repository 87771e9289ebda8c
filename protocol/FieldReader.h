#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/WireError.h"

// Splitting wire text into fields, and the one reader both parsers use over them.
namespace kestrune::protocol {

// One piece of a message and the byte where it starts in the whole message.
struct Field {
    std::string_view text;
    std::size_t offset = 0;
};

// Splits at every occurrence of `separator` into `out` (cleared first); an empty text gives one
// empty part. Offsets count from `base`, the position of `text` in its message.
void SplitFields(std::string_view text, char separator, std::size_t base, std::vector<Field>& out);
std::vector<Field> SplitFields(std::string_view text, char separator, std::size_t base = 0);
// The same without offsets.
std::vector<std::string_view> Split(std::string_view text, char separator);

// Cuts valid UTF-8 text to at most maxBytes on a character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);

// A sticky reader over the fields of one line or record: after the first error every read gives
// 0 and changes nothing, so a parser reads field after field and checks once at the end. The
// error names the field by its number on the wire ("field 8", "record field 12") and points at it.
class FieldReader {
public:
    // `label` names a field in errors; `firstNumber` is the number of fields[0].
    FieldReader(std::span<const Field> fields, std::string_view label, std::size_t firstNumber)
        : fields(fields), label(label), firstNumber(firstNumber) {}

    std::size_t Count() const { return fields.size(); }
    const Field& At(std::size_t index) const { return fields[index]; }
    std::string_view Text(std::size_t index) const { return fields[index].text; }

    // "1" is true, anything else false: never an error.
    bool Flag(std::size_t index) const { return fields[index].text == "1"; }
    // A finite decimal number (server side, double).
    double Decimal(std::size_t index);
    // The same grammar in the 32-bit float range (client side), widened without loss.
    double Float(std::size_t index);
    // A decimal integer within [low, high].
    long long Integer(std::size_t index, long long low, long long high);

    // Records "<label> <number> "<text>" is not <expected>" at the field, unless an error came first.
    void Fail(std::size_t index, std::string_view expected);
    // An error that belongs to the whole line or record rather than one field.
    void FailAt(std::size_t offset, std::string message);

    bool Ok() const { return !error.has_value(); }
    const std::optional<WireError>& Error() const { return error; }
    std::optional<WireError> TakeError() { return std::move(error); }

private:
    std::span<const Field> fields;
    std::string_view label;
    std::size_t firstNumber = 0;
    std::optional<WireError> error;
};

}  // namespace kestrune::protocol
