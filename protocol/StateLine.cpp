/*
 * Writes and reads the client state line by walking stateLineFields, so wire order and field types
 * come from that table and the code supplies the step for each type. The builder emits as many
 * table rows as the vehicle state calls for, joined by "=". The parser resets the state, splits
 * the line, finds the message by counting from both ends, lays the fields out in table order and
 * then reads them through a FieldReader that carries the error. Helpers keyed by field number tie
 * table rows to ClientState members for both directions.
 */
#include "protocol/StateLine.h"

#include <algorithm>
#include <array>

#include "protocol/FieldReader.h"
#include "protocol/WireNumbers.h"

namespace kestrune::protocol {

namespace {

// Builder and parser both index the table by position yet pick members by number, so row i must
// hold number i + 1. Checked at compile time: swapping two rows stops the build instead of sending
// values into the wrong members.
constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < std::size(stateLineFields); ++i) {
        if (stateLineFields[i].number != static_cast<int>(i + 1)) return false;
    }
    return true;
}
static_assert(NumberedInOrder(), "the state line table lists its fields in wire order");

// Where each numbered field lives in the record; the builder and the parser share these.
template <class State>
auto& DecimalField(State& s, int number) {
    // The default case serves field 21, so a new Decimal row needs its own case here or it would
    // share vehicleValue2. State is a template parameter so that the builder gets a const
    // reference and the parser a writable one.
    switch (number) {
        case 1:
        case 2:
        case 3:
            return s.position[number - 1];
        case 4:
        case 5:
        case 6:
            return s.angles[number - 4];
        case 15:
            return s.spine;
        case 16:
            return s.crouch;
        case 17:
            return s.pickup;
        case 20:
            return s.vehicleValue1;
        default:
            return s.vehicleValue2;
    }
}

template <class State>
auto& FlagSlot(State& s, int number) {
    return number == 7 ? s.moving : s.running;
}

long long GetInteger(const ClientState& s, int number) {
    switch (number) {
        case 8:
            return s.shots;
        case 11:
            return s.skin;
        case 18:
            return static_cast<long long>(s.vehicleState);
        default:
            return s.vehicleId;
    }
}

// Must stay in step with GetInteger, where the default is likewise field 19. The narrowing casts
// rely on the table's ranges, which the parser hands to the reader: skin -1 to 4, vehicle state 0
// to 3, vehicle id 0 to 99.
void SetInteger(ClientState& s, int number, long long value) {
    switch (number) {
        case 8:
            s.shots = value;
            break;
        case 11:
            s.skin = static_cast<int>(value);
            break;
        case 18:
            s.vehicleState = static_cast<VehicleState>(value);
            break;
        default:
            s.vehicleId = static_cast<int>(value);
            break;
    }
}

void AppendTruncated(std::string& out, double value, int decimals) {
    AppendDecimal(out, FormatFloat(static_cast<float>(value), decimals));
}

void AppendMessage(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c != '=' && c != '|' && c != '+') out.push_back(c);
    }
}

void ReadWeaponCode(FieldReader& reader, std::size_t index, ClientState& state) {
    const std::string_view code = reader.Text(index);
    // At most three digits leave one or two for the weapon, and together with the digit check
    // below this is what lets the ParseInteger result be dereferenced unchecked.
    if (code.empty() || code.size() > 3) return reader.Fail(index, "a weapon code");
    for (char c : code)
        if (c < '0' || c > '9') return reader.Fail(index, "a weapon code");
    // One digit alone is read as a weapon without attachment.
    if (code.size() == 1) {
        state.weapon = code[0] - '0';
    } else {
        state.attachment = code[0] - '0';
        state.weapon = static_cast<int>(*ParseInteger(code.substr(1)));
    }
    // Checked after both forms are stored, so "517" fails on weapon 17 and "610" on attachment 6;
    // the rejected values stay in the state.
    if (state.attachment > maxAttachmentId || state.weapon > maxWeaponId) reader.Fail(index, "a weapon code");
}

void ReadDamage(FieldReader& reader, std::size_t index, ClientState& state) {
    const std::string_view text = reader.Text(index);
    if (text == "0") return;
    // Id and damage pairs, all joined by "|"; read in place, the line is read on every message.
    const std::size_t parts = static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')) + 1;
    // "3|12.5|4|7" has three bars, hence four parts and two pairs. An empty field counts as one
    // part and fails here; no damage must be written as "0".
    if (parts % 2 != 0) return reader.Fail(index, "id and damage pairs");
    if (parts / 2 > maxDamageEntries) return reader.Fail(index, "a damage list of at most 16 entries");
    std::size_t start = 0;
    // Hands out the next part and steps past its bar. After the last part start lies beyond the
    // end, where substr would throw, so it must be called no more than `parts` times.
    auto next = [&text, &start] {
        const std::size_t at = std::min(text.find('|', start), text.size());
        const std::string_view part = text.substr(start, at - start);
        start = at + 1;
        return part;
    };
    for (std::size_t i = 0; i < parts; i += 2) {
        const auto target = ParseInteger(next());
        const auto damage = ParseDecimal(next());
        if (!target || !damage) return reader.Fail(index, "a list of id and damage pairs");
        state.damage.push_back({*target, *damage});
    }
}

void ReadDeath(FieldReader& reader, std::size_t index, ClientState& state) {
    const std::string_view text = reader.Text(index);
    const std::size_t bar = text.find('|');
    if (bar != std::string_view::npos && text.find('|', bar + 1) != std::string_view::npos)
        return reader.Fail(index, "a death flag and killer id");
    // Without a bar, substr(0, npos) takes the whole text: "1" means dying with killerId left at
    // -1 by Reset, while "1|7" also sets killer 7.
    const auto dying = ParseInteger(text.substr(0, bar));
    if (!dying) return reader.Fail(index, "a death flag and killer id");
    state.dying = *dying == 1;
    if (bar != std::string_view::npos) {
        const auto killer = ParseInteger(text.substr(bar + 1));
        if (!killer) return reader.Fail(index, "a death flag and killer id");
        state.killerId = *killer;
    }
}

// Back to a default state, keeping the storage of its list and text for the next line.
void Reset(ClientState& state) {
    // Assigning a fresh ClientState would replace these buffers, so they are moved out first and
    // moved back, emptied, afterwards.
    std::vector<DamageReport> damage = std::move(state.damage);
    std::string message = std::move(state.message);
    damage.clear();
    message.clear();
    state = ClientState{};
    state.damage = std::move(damage);
    state.message = std::move(message);
}

}  // namespace

// VehicleDestroyed falls in with on foot at 18 fields. The vehicle's fields are the table's last
// rows, so each shorter form is simply a prefix of the longest.
std::size_t StateLineFieldCount(VehicleState state) {
    return state == VehicleState::Tank ? 21 : state == VehicleState::Plane ? 20 : 18;
}

void AppendStateLine(std::string& out, const ClientState& s) {
    const std::size_t count = StateLineFieldCount(s.vehicleState);
    for (std::size_t i = 0; i < count; ++i) {
        const WireField& field = stateLineFields[i];
        if (i > 0) out.push_back('=');
        switch (field.type) {
            case FieldType::Decimal:
                AppendTruncated(out, DecimalField(s, field.number), field.decimals.For(s.vehicleState));
                break;
            case FieldType::Integer:
                AppendInteger(out, GetInteger(s, field.number));
                break;
            case FieldType::Flag:
                out.push_back(FlagSlot(s, field.number) ? '1' : '0');
                break;
            case FieldType::WeaponCode:
                // A settings file edited by hand could hold any attachment; receivers read one digit.
                AppendInteger(out, s.attachment >= 0 && s.attachment <= maxAttachmentId ? s.attachment : 0);
                // No separator is needed because the attachment is exactly one digit: 5 and 16
                // give "516", which ReadWeaponCode splits after the first character.
                AppendInteger(out, s.weapon);
                break;
            case FieldType::DamageList:
                if (s.damage.empty()) out.push_back('0');
                for (std::size_t d = 0; d < s.damage.size(); ++d) {
                    if (d > 0) out.push_back('|');
                    AppendInteger(out, s.damage[d].target);
                    out.push_back('|');
                    AppendDecimal(out, static_cast<float>(s.damage[d].damage));
                }
                break;
            case FieldType::Death:
                out.push_back(s.dying ? '1' : '0');
                out.push_back('|');
                AppendInteger(out, s.killerId);
                break;
            case FieldType::Text:
                AppendMessage(out, s.message);
                break;
            default:
                break;
        }
    }
}

std::string BuildStateLine(const ClientState& state) {
    std::string out;
    out.reserve(128);  // a line on foot with a short message: one allocation, not four
    AppendStateLine(out, state);
    return out;
}

std::optional<WireError> ParseStateLine(std::string_view line, ClientState& state, std::vector<Field>& fields) {
    Reset(state);
    SplitFields(line, '=', 0, fields);
    const std::size_t n = fields.size();
    if (n < 18) return WireError{"expected at least 18 fields, got " + std::to_string(n), line.size()};

    // Fields after the message: spine, crouch, pickup, vehicle state and the vehicle's own fields.
    std::size_t tail = 4;
    // Eighteen fields leave no room for an "=" in the message. With exactly 20 or 21, the vehicle
    // state is looked for at index 17, its place when the message is a single field.
    if (n == 18) {
        tail = 4;
    } else if (n == 20 && fields[17].text == "2") {
        tail = 6;
    } else if (n == 21 && fields[17].text == "1") {
        tail = 7;
    } else if (n >= 21 && fields[n - 4].text == "1") {
        // A tank's line ends in state, id and two values, so its state is fourth from the end
        // however many "=" the message holds.
        tail = 7;
    } else if (n >= 20 && fields[n - 3].text == "2") {
        // A plane has one value fewer, which puts its state third from the end. Lines matching no
        // case keep the on-foot tail of 4.
        tail = 6;
    }

    // Re-index the line as if the message held no "=": fields 1-13, the message, then the tail.
    constexpr std::size_t head = messageField - 1;
    std::array<Field, std::size(stateLineFields)> layout{};
    for (std::size_t i = 0; i < head; ++i) layout[i] = fields[i];
    // Each tail length goes with a minimum n (18, 20 or 21), so messageEnd is at least 14 and the
    // message spans at least one field, even if empty.
    const std::size_t messageEnd = n - tail;
    const std::size_t messageStart = fields[head].offset;
    // Cutting from the line itself keeps the inner "=". On foot with 19 fields, messageEnd is 15,
    // so fields 13 and 14, "a" and "b", become "a=b" again.
    const std::size_t messageStop = fields[messageEnd - 1].offset + fields[messageEnd - 1].text.size();
    layout[head] = {line.substr(messageStart, messageStop - messageStart), messageStart};
    for (std::size_t i = 0; i < tail; ++i) layout[head + 1 + i] = fields[messageEnd + i];
    const std::size_t count = head + 1 + tail;

    FieldReader reader(std::span<const Field>(layout.data(), count), "field", 1);
    for (std::size_t i = 0; i < count; ++i) {
        const WireField& field = stateLineFields[i];
        switch (field.type) {
            case FieldType::Decimal:
                DecimalField(state, field.number) = reader.Decimal(i);
                break;
            case FieldType::Integer:
                SetInteger(state, field.number, reader.Integer(i, field.low, field.high));
                break;
            case FieldType::Flag:
                FlagSlot(state, field.number) = reader.Integer(i, field.low, field.high) == 1;
                break;
            case FieldType::WeaponCode:
                if (reader.Ok()) ReadWeaponCode(reader, i, state);
                break;
            case FieldType::DamageList:
                if (reader.Ok()) ReadDamage(reader, i, state);
                break;
            case FieldType::Death:
                if (reader.Ok()) ReadDeath(reader, i, state);
                break;
            case FieldType::Text:
                state.message.assign(reader.Text(i));
                break;
            default:
                break;
        }
        // Tested as soon as the state is read, before the vehicle's own fields: 18 fields with
        // state 1 fail, since a tank needs 21, while state 3 passes with 18.
        if (field.number == static_cast<int>(vehicleStateField) && reader.Ok() &&
            count != StateLineFieldCount(state.vehicleState)) {
            // A rider's line must carry the vehicle's fields: a tank 21, a plane 20.
            reader.Fail(i, "a vehicle state that matches the field count");
        }
    }
    return reader.TakeError();
}

WireResult<ClientState> ParseStateLine(std::string_view line) {
    ClientState state;
    std::vector<Field> fields;
    if (auto error = ParseStateLine(line, state, fields)) return *error;
    return state;
}

}  // namespace kestrune::protocol
