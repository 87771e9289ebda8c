/*
 * Parses a client's "="-joined line into a ClientState. ParseStateLine splits the line, works out
 * how many fields follow the message, and joins the message pieces again so that every field has a
 * fixed index. A FieldReader then reads the fields in order and keeps only the first error, which
 * is checked once at the end. On failure the caller gets the error text and a byte position in the
 * line, not a partly filled state.
 */
#include "server/protocol/StateLine.h"

namespace kestrune::server {
namespace {

// The text is a view into the parsed line, so a field is usable only as long as that line. The
// offset lets an error point at the place in the original line.
struct Field {
    std::string_view text;
    std::size_t offset = 0;
};

// A sticky reader over the fields: after the first error every read fails, and the caller
// checks once at the end.
class FieldReader {
public:
    explicit FieldReader(const std::vector<Field>& fields) : fields(fields) {}

    double Decimal(std::size_t index) {
        if (!Ok()) return 0;
        auto value = ParseDecimal(fields[index].text);
        // The comma expression records the error and then yields 0 as a placeholder. The
        // placeholder never reaches the caller, because the state is dropped once an error is set.
        if (!value) return Fail(index, "not a decimal number"), 0;
        return *value;
    }
    // Both bounds are inclusive: with -1 and 4, the values -1 and 4 pass and 5 fails.
    long long Integer(std::size_t index, long long low, long long high) {
        if (!Ok()) return 0;
        auto value = ParseInteger(fields[index].text);
        if (!value) return Fail(index, "not an integer"), 0;
        if (*value < low || *value > high) return Fail(index, "out of range"), 0;
        return *value;
    }
    void Fail(std::size_t index, const char* what) {
        if (!Ok()) return;
        // Indexes count from 0 but messages count from 1, so index 9 is reported as "field 10".
        // The text is never empty, which is what lets Ok() use it as the error flag.
        error = "field " + std::to_string(index + 1) + ": " + what;
        position = fields[index].offset;
    }
    bool Ok() const { return error.empty(); }

    // Held by reference: the vector must outlive the reader and must not change while it is in
    // use.
    const std::vector<Field>& fields;
    std::string error;
    std::size_t position = 0;
};

// The first digit is the attachment and the rest the weapon: "212" is attachment 2 with weapon 12,
// and "05" is weapon 5 without attachment.
void ReadWeaponCode(FieldReader& reader, std::size_t index, ClientState& state) {
    std::string_view code = reader.fields[index].text;
    if (code.empty() || code.size() > 3) return reader.Fail(index, "bad weapon code");
    for (char c : code)
        if (c < '0' || c > '9') return reader.Fail(index, "bad weapon code");
    // One digit alone is read as a weapon without attachment.
    if (code.size() == 1) {
        state.weapon = code[0] - '0';
    } else {
        state.attachment = code[0] - '0';
        // Reading the result unchecked is fine here because the loop above left only digits, and
        // one or two of them cannot overflow.
        state.weapon = static_cast<int>(*ParseInteger(code.substr(1)));
    }
    if (state.attachment > maxAttachmentId || state.weapon > maxWeaponId) reader.Fail(index, "bad weapon code");
}

void ReadDamage(FieldReader& reader, std::size_t index, ClientState& state) {
    std::string_view text = reader.fields[index].text;
    // A lone "0" means no damage. It has to be handled before the split, since a single part would
    // fail the pair test. "3|12.5|4|7" gives two reports.
    if (text == "0") return;
    std::vector<std::string_view> parts = Split(text, '|');
    if (parts.size() % 2 != 0) return reader.Fail(index, "damage list needs id and damage pairs");
    if (parts.size() / 2 > maxDamageEntries) return reader.Fail(index, "too many damage entries");
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        auto target = ParseInteger(parts[i]);
        auto damage = ParseDecimal(parts[i + 1]);
        if (!target || !damage) return reader.Fail(index, "bad damage entry");
        state.damage.push_back({*target, *damage});
    }
}

// Accepts "1" or "1|7", where the second part is the killer. Any integer other than 1 means not
// dying, and without a second part killerId keeps its -1.
void ReadDeath(FieldReader& reader, std::size_t index, ClientState& state) {
    std::vector<std::string_view> parts = Split(reader.fields[index].text, '|');
    if (parts.size() > 2) return reader.Fail(index, "bad death field");
    auto dying = ParseInteger(parts[0]);
    if (!dying) return reader.Fail(index, "bad death field");
    state.dying = *dying == 1;
    if (parts.size() == 2) {
        auto killer = ParseInteger(parts[1]);
        if (!killer) return reader.Fail(index, "bad killer id");
        state.killerId = *killer;
    }
}

}  // namespace

Result<ClientState> ParseStateLine(std::string_view line) {
    std::vector<Field> fields;
    std::size_t start = 0;
    for (std::string_view part : Split(line, '=')) {
        fields.push_back({part, start});
        // The extra 1 steps over the "=": in "12=3.5=7" the offsets are 0, 3 and 7.
        start += part.size() + 1;
    }
    const std::size_t n = fields.size();
    // This minimum also keeps the fixed and from-the-end indexes below inside the vector.
    if (n < 18) return Result<ClientState>::Fail("expected at least 18 fields, got " + std::to_string(n), line.size());

    // Fields after the message: spine, crouch, pickup, vehicle state and the vehicle's own fields.
    std::size_t tail = 4;
    // A rider's vehicle state is fourth from the end for a tank and third for a plane, however
    // many "=" the message holds. With 22 fields and a "1" fourth from the end, the tail is 7 and
    // the message spans fields 14 and 15. With no match the tail stays 4.
    if (n == 18) {
        tail = 4;
    } else if (n == 20 && fields[17].text == "2") {
        tail = 6;
    } else if (n == 21 && fields[17].text == "1") {
        tail = 7;
    } else if (n >= 21 && fields[n - 4].text == "1") {
        tail = 7;
    } else if (n >= 20 && fields[n - 3].text == "2") {
        tail = 6;
    }

    // Re-index the line as if the message held no "=": head fields 1-13, message 14, then the tail.
    std::vector<Field> layout(fields.begin(), fields.begin() + 13);
    // One past the last message field. Each longer tail demands enough fields above, so this is at
    // least 14 and the message has at least one piece, possibly empty.
    const std::size_t messageEnd = n - tail;
    const std::size_t messageStart = fields[13].offset;
    const std::size_t messageStop = fields[messageEnd - 1].offset + fields[messageEnd - 1].text.size();
    layout.push_back({line.substr(messageStart, messageStop - messageStart), messageStart});
    layout.insert(layout.end(), fields.begin() + static_cast<std::ptrdiff_t>(messageEnd), fields.end());

    ClientState state;
    FieldReader reader(layout);
    for (int i = 0; i < 3; ++i) state.position[i] = reader.Decimal(static_cast<std::size_t>(i));
    for (int i = 0; i < 3; ++i) state.angles[i] = reader.Decimal(static_cast<std::size_t>(3 + i));
    // Other integers within the range are accepted and read as false.
    state.moving = reader.Integer(6, -1000000, 1000000) == 1;
    state.shots = reader.Integer(7, 0, 1000000);
    state.running = reader.Integer(8, -1000000, 1000000) == 1;
    if (reader.Ok()) ReadWeaponCode(reader, 9, state);
    state.skin = static_cast<int>(reader.Integer(10, -1, maxSkin));
    if (reader.Ok()) ReadDamage(reader, 11, state);
    if (reader.Ok()) ReadDeath(reader, 12, state);
    // Copied, so the state does not depend on the caller's line staying alive.
    state.message = std::string(layout[13].text);
    state.spine = reader.Decimal(14);
    state.crouch = reader.Decimal(15);
    state.pickup = reader.Decimal(16);
    // The range 0 to 3 makes the cast below land on a named enumerator.
    long long vehicle = reader.Integer(17, 0, 3);
    if (reader.Ok()) {
        state.vehicleState = static_cast<VehicleState>(vehicle);
        bool riding = state.vehicleState == VehicleState::Tank || state.vehicleState == VehicleState::Plane;
        // A rider's line must carry the vehicle's fields: a tank 21, a plane 20.
        std::size_t wanted = state.vehicleState == VehicleState::Tank ? 7 : state.vehicleState == VehicleState::Plane ? 6 : 4;
        // The tail was chosen from raw text, so the parsed state must confirm it. State 2 in an
        // 18-field line wants 6 but has 4 and fails; state 3 takes 4, as on foot.
        if (riding != (tail > 4) || wanted != tail) reader.Fail(17, "vehicle state does not match the field count");
    }
    // Indexes 18 to 20 exist in the layout only for the longer tails, so the tail decides what may
    // be read.
    if (tail >= 6) {
        state.vehicleId = static_cast<int>(reader.Integer(18, 0, maxVehicleIndex));
        state.vehicleValue1 = reader.Decimal(19);
    }
    if (tail == 7) state.vehicleValue2 = reader.Decimal(20);

    if (!reader.Ok()) return Result<ClientState>::Fail(reader.error, reader.position);
    return Result<ClientState>{std::move(state), {}, 0};
}

}  // namespace kestrune::server
