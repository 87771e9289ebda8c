/*
 * Turns match state into the "="-joined line sent to the server and reads the server's text back
 * into plain values. On the way out, BuildClientStateLine cuts most floats with FormatFloat,
 * prints them with FormatDecimal and appends them in a fixed order, since fields are known only by
 * position. On the way in, ClassifyServerMessage decides the kind of message, and ParseIdMessage
 * splits an id message and reads its parts with ParseInt. Unreadable text comes back as an empty
 * optional, key 0 or a WireError with a byte offset. No function keeps state between calls, so the
 * order of calls matters only to the caller.
 */
#include "src/match/WireFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

namespace kestrune {

std::string WireError::ToString() const { return message + " (at byte " + std::to_string(offset) + ")"; }

std::string Untranslated(const std::string& s) { return s; }

// Cuts rather than rounds: 1.239 with 2 digits scales to about 123.9, becomes 123 and returns
// 1.23. Passing through an integer also turns a small negative such as -0.04 with 1 digit into
// plain 0, not -0.
float FormatFloat(float input, int digits) {
    const auto p = static_cast<float>(std::pow(10.0, digits));
    const float scaled = input * p;
    std::int32_t whole = 0;
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // which is undefined for NaN and for values outside the 32-bit range.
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

// Example: 12.345 prints as "1.234500e+01", giving digits "12345" and exponent 1, so two digits go
// before the point.
std::string FormatDecimal(float value) {
    if (!std::isfinite(value) || value == 0) return "0";
    // Scientific with 6 decimals rounds to 7 significant digits; the digits are then laid out
    // positionally so the text never carries an exponent.
    char buffer[48];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 6);
    if (ec != std::errc()) return "0";
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos || e < 1) return "0";
    std::string digits(1, text[0]);
    // Skips the "." at index 1, so digits holds the bare significant digits and the point's place
    // is known only from the exponent.
    if (e > 2) digits.append(text.substr(2, e - 2));
    std::string_view exponentText = text.substr(e + 1);
    const bool negativeExponent = !exponentText.empty() && exponentText.front() == '-';
    // The "+" must go as well as the "-", because from_chars does not accept a leading plus and
    // would leave the exponent at 0.
    if (!exponentText.empty() && (exponentText.front() == '-' || exponentText.front() == '+')) {
        exponentText.remove_prefix(1);
    }
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent) exponent = -exponent;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    const int before = exponent + 1;  // digits before the decimal point
    // Below 1 the gap after the point is filled with zeros: 0.05 has exponent -2, so before is -1
    // and one zero precedes the "5".
    if (before <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-before), '0');
        out += digits;
    } else if (static_cast<std::size_t>(before) >= digits.size()) {
        // Whole numbers get back the zeros trimmed above: 270 has digits "27" and before = 3, so
        // one "0" is added.
        out += digits;
        out.append(static_cast<std::size_t>(before) - digits.size(), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(before));
        out += '.';
        out.append(digits, static_cast<std::size_t>(before));
    }
    return out;
}

std::optional<float> ParseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    float value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars stops quietly at the first character it can't use, so ptr must reach the end or
    // "1.5x" would pass as 1.5. It also accepts "inf" and "nan", hence the finite check.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ParseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

int ParseHexKey(std::string_view text) {
    if (text.empty()) return 0;
    // Checked by hand because from_chars would take a leading "-" and return a negative key. "1F"
    // gives 31, "-1" gives 0.
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return 0;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    if (ec != std::errc() || ptr != end) return 0;
    return value;
}

namespace {

// The separator goes in front of a field and is left out only while the line is empty, so the
// first field must have text to hold its position.
void AppendField(std::string& line, std::string_view field) {
    if (!line.empty()) line += '=';
    line += field;
}

std::string Flag(bool b) { return b ? "1" : "0"; }

// The message travels inside one field of a line that the server splits at "=" and copies into
// feeds split at "|" and snapshots split at "+": such a character would shift every later field.
std::string WithoutSeparators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Separators are dropped, not escaped, so "a=b" is sent as "ab".
        if (c != '=' && c != '|' && c != '+') out += c;
    }
    return out;
}

}  // namespace

std::string BuildClientStateLine(const ClientState& s) {
    using Vehicle = ClientState::Vehicle;
    const bool riding = s.vehicle != Vehicle::None;
    std::string line;
    AppendField(line, FormatDecimal(FormatFloat(s.position.x, 3)));
    AppendField(line, FormatDecimal(FormatFloat(s.position.y, 3)));
    AppendField(line, FormatDecimal(FormatFloat(s.position.z, 3)));
    AppendField(line, FormatDecimal(FormatFloat(s.angles.x, 1)));
    AppendField(line, FormatDecimal(FormatFloat(s.angles.y, 2)));
    // The third angle is reloadRotation on foot, sent with three decimals, and a vehicle angle
    // while riding, sent with one.
    AppendField(line, FormatDecimal(FormatFloat(s.angles.z, riding ? 1 : 3)));
    // A paused player is reported as standing still unless bot controls are driving the soldier.
    AppendField(line, Flag(s.moving && (!s.paused || s.useBotControls)));
    AppendField(line, std::to_string(s.shootingCumulationDelta));
    AppendField(line, Flag(s.running));
    if (s.holdsWeapon) {
        // A settings file edited by hand could hold any number; the receivers read exactly one digit.
        const int attachment = s.heldAttachment >= 0 && s.heldAttachment <= maxAttachmentId ? s.heldAttachment : 0;
        // Attachment and gun id are joined without a separator, the first character being the
        // attachment: attachment 2 on gun 13 is "213". A two-digit attachment would shift the gun
        // id.
        AppendField(line, std::to_string(attachment) + std::to_string(s.heldGunId));
    } else {
        AppendField(line, "00");
    }
    AppendField(line, std::to_string(s.soldierCountry));
    if (s.damagedTargets.empty()) {
        AppendField(line, "0");
    } else {
        std::string damage;
        // Pairs run in ascending victim id: 12.5 to player 4 and 30 to player 7 give
        // "4|12.5|7|30". Amounts skip FormatFloat, so they are rounded to seven significant digits
        // instead of cut.
        for (const auto& [target, amount] : s.damagedTargets) {
            if (!damage.empty()) damage += '|';
            damage += std::to_string(target) + "|" + FormatDecimal(amount);
        }
        AppendField(line, damage);
    }
    AppendField(line, Flag(s.dying) + "|" + std::to_string(s.killerId));
    line += '=';  // the message may be empty, which AppendField would not show
    line += WithoutSeparators(s.latestMessage);
    line += '=';
    line += FormatDecimal(FormatFloat(s.spineRotation, 3));
    AppendField(line, FormatDecimal(FormatFloat(s.crouchRotation, 3)));
    AppendField(line, FormatDecimal(FormatFloat(s.pickupGunRotation, 3)));
    switch (s.vehicle) {
        case Vehicle::None:
            // Code 3 is sent only on foot; while riding, diedFromVehicle is not looked at.
            AppendField(line, s.diedFromVehicle ? "3" : "0");
            break;
        case Vehicle::Tank:
            AppendField(line, "1");
            AppendField(line, std::to_string(s.vehicleId));
            AppendField(line, FormatDecimal(FormatFloat(s.vehicleValue1, 2)));
            AppendField(line, FormatDecimal(FormatFloat(s.vehicleValue2, 1)));
            break;
        case Vehicle::Plane:
            AppendField(line, "2");
            AppendField(line, std::to_string(s.vehicleId));
            AppendField(line, FormatDecimal(FormatFloat(s.vehicleValue1, 1)));
            break;
    }
    return line;
}

ServerMessageKind ClassifyServerMessage(std::string_view message) {
    std::size_t bars = 0, pluses = 0;
    for (char c : message) {
        bars += c == '|';
        pluses += c == '+';
    }
    // A snapshot can hold exactly two "|" too (a lone player: "-1=0|-2=0|4=0" and nothing else with
    // one), but it always has "+" between its sections, which an id message never has.
    if (bars == 2 && pluses == 0) return ServerMessageKind::IdMessage;
    if (message == invalidFormatMessage) return ServerMessageKind::InvalidFormat;
    // Whatever matched neither test ends up here, including an id message with the wrong number of
    // bars, so the snapshot reader must cope with malformed text.
    return ServerMessageKind::Snapshot;
}

WireResult<IdMessage> ParseIdMessage(std::string_view message) {
    // Each part keeps its start byte so that an error can point at it: in "7||2" the empty map
    // part is reported at byte 2. Empty parts count, also after a trailing bar.
    std::vector<std::pair<std::string_view, std::size_t>> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = message.find('|', start);
        parts.emplace_back(message.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start),
                           start);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (parts.size() != 3) {
        return WireError{"an id message has three parts, this one " + std::to_string(parts.size()), 0};
    }
    int values[3] = {};
    static constexpr const char* names[3] = {"id", "map", "mode"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = ParseInt(parts[i].first);
        if (!value) {
            return WireError{
                std::string("the ") + names[i] + " \"" + std::string(parts[i].first) + "\" is not an integer",
                parts[i].second};
        }
        values[i] = *value;
    }
    return IdMessage{values[0], values[1], values[2]};
}

// Example: -75 gives "Game starts in: 01:15" untranslated, and 6000 gives "100:00". translate is
// called only for a negative timer, and an empty std::function would throw there.
std::string TimerText(int timer, const Translate& translate) {
    // 64 bits: the magnitude of the lowest 32-bit timer does not fit in 32.
    const std::int64_t magnitude = std::llabs(static_cast<long long>(timer));
    auto twoDigits = [](std::int64_t v) {
        std::string text = std::to_string(v);
        return text.size() == 1 ? "0" + text : text;
    };
    std::string clock = twoDigits(magnitude / 60) + ":" + twoDigits(magnitude % 60);
    if (timer < 0) return translate("Game starts in:") + " " + clock;
    return clock;
}

}  // namespace kestrune
