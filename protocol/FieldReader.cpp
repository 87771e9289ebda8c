/*
 * Cuts wire text into pieces that remember their byte offset, and reads numbers out of those
 * pieces. The pieces are views into the caller's text, so that text must outlive them. The
 * reader's number methods hand bad input to Fail, which keeps the first error together with the
 * offset of the field that caused it.
 */
#include "protocol/FieldReader.h"

#include "protocol/WireNumbers.h"

namespace kestrune::protocol {

// With base 10, "a=b" gives "a" at 10 and "b" at 12. A separator at the end gives a last empty
// piece.
void SplitFields(std::string_view text, char separator, std::size_t base, std::vector<Field>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back({text.substr(start), base + start});
            return;
        }
        out.push_back({text.substr(start, at - start), base + start});
        start = at + 1;
    }
}

std::vector<Field> SplitFields(std::string_view text, char separator, std::size_t base) {
    std::vector<Field> out;
    SplitFields(text, separator, base, out);
    return out;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character, so it moves back: two three-byte characters cut to 4 bytes keep 3.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

double FieldReader::Decimal(std::size_t index) {
    if (!Ok()) return 0;
    const auto value = ParseDecimal(fields[index].text);
    // Fail returns nothing, so the comma supplies the 0.
    if (!value) return Fail(index, "a number"), 0;
    return *value;
}

double FieldReader::Float(std::size_t index) {
    if (!Ok()) return 0;
    const auto value = ParseFloat(fields[index].text);
    if (!value) return Fail(index, "a number"), 0;
    return *value;
}

long long FieldReader::Integer(std::size_t index, long long low, long long high) {
    if (!Ok()) return 0;
    const auto value = ParseInteger(fields[index].text);
    if (!value) return Fail(index, "an integer"), 0;
    // Both bounds are allowed values.
    if (*value < low || *value > high) {
        std::string expected = "in ";
        AppendInteger(expected, low);
        expected += " to ";
        AppendInteger(expected, high);
        return Fail(index, expected), 0;
    }
    return *value;
}

void FieldReader::Fail(std::size_t index, std::string_view expected) {
    if (!Ok()) return;
    std::string message(label);
    message += ' ';
    // The number shown is the wire number: index 2 with firstNumber 1 reads as 3.
    AppendInteger(message, static_cast<long long>(firstNumber + index));
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string&&.
    message += " \"";
    message += fields[index].text;
    message += "\" is not ";
    message += expected;
    error = WireError{std::move(message), fields[index].offset};
}

void FieldReader::FailAt(std::size_t offset, std::string message) {
    if (!Ok()) return;
    error = WireError{std::move(message), offset};
}

}  // namespace kestrune::protocol
