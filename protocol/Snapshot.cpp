/*
 * Writes game snapshots as text that fits a byte limit, and reads them back. A message is a run of
 * player records, then the kill feed, the scores and the timer, joined by "+". Builder and parser
 * both walk snapshotRecordFields and share the accessors that map a field number to a record
 * member, so a change to the table reaches both directions. BuildSnapshot tries successive decimal
 * caps until records and tail fit, then gives the room left to the feed. ParseSnapshot finds the
 * last three sections from the end and takes what precedes them as records.
 */
#include "protocol/Snapshot.h"

#include <algorithm>
#include <utility>

#include "protocol/FieldReader.h"
#include "protocol/WireNumbers.h"

namespace kestrune::protocol {

namespace {

// Both directions index the table by wire position but pick members by number, so the two must be
// equal or values would land in the wrong members.
constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < std::size(snapshotRecordFields); ++i) {
        if (snapshotRecordFields[i].number != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(NumberedInOrder(), "the record table lists its fields in wire order");

// Where each numbered field lives in the record; the builder and the parser share these.
template <class Record>
auto& DecimalField(Record& r, int number) {
    // A number without a case of its own falls through to vehicleValue2, so a new decimal field in
    // the table needs a case here too.
    switch (number) {
        case 1:
        case 2:
        case 3:
            return r.position[number - 1];
        case 4:
        case 5:
        case 6:
            return r.angles[number - 4];
        case 12:
            return r.damage;
        case 14:
            return r.spine;
        case 15:
            return r.crouch;
        case 17:
            return r.pickup;
        case 20:
            return r.vehicleValue1;
        default:
            return r.vehicleValue2;
    }
}

template <class Record>
auto& FlagField(Record& r, int number) {
    // This yields the member itself, not a copy, so the parser can assign through it. Any number
    // but 7 and 9 means dying.
    return number == 7 ? r.moving : number == 9 ? r.running : r.dying;
}

template <class Record>
auto& IntegerField(Record& r, int number) {
    return number == 11 ? r.skin : number == 18 ? r.vehicleState : r.vehicleId;
}

// An unknown state such as 7 counts as on foot, in agreement with RecordFieldCount.
VehicleState Ridden(int vehicleState) {
    return vehicleState == 1 ? VehicleState::Tank : vehicleState == 2 ? VehicleState::Plane : VehicleState::OnFoot;
}

// Collects a record's characters on the stack and appends them to the message in a few pieces: the
// builder runs once per receiver per tick, and a call per character is most of its cost otherwise.
class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out(out) {}
    // A copy would flush the same buffered characters a second time.
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    // The end of the record reaches `out` only here, so `out` is incomplete while the writer
    // lives.
    ~RecordWriter() { Flush(); }

    [[gnu::always_inline]] void Put(char c) {
        Room(1);
        buffer[used++] = c;
    }
    [[gnu::always_inline]] void Integer(long long value) {
        Room(maxNumberChars);
        // WriteInteger returns the position after its last character, so its distance from the
        // buffer's start is the new fill. Room must come first, because the number is written
        // straight into the buffer.
        used = static_cast<std::size_t>(WriteInteger(buffer + used, value) - buffer);
    }
    [[gnu::always_inline]] void Hex(unsigned value) {
        Room(maxNumberChars);
        used = static_cast<std::size_t>(WriteHex(buffer + used, value) - buffer);
    }
    [[gnu::always_inline]] void Clamped(double value, int decimals, double limit) {
        Room(maxNumberChars);
        used = static_cast<std::size_t>(WriteClamped(buffer + used, value, decimals, limit) - buffer);
    }
    void Text(std::string_view text) {
        // Text goes directly to `out`, whatever its length, so the characters already buffered
        // must go first to keep the order.
        Flush();
        out += text;
    }

private:
    [[gnu::always_inline]] void Room(std::size_t size) {
        // A flush frees the whole buffer, so a single request must not exceed its 256 bytes.
        if (used + size > sizeof buffer) Flush();
    }
    void Flush() {
        out.append(buffer, used);
        used = 0;
    }

    std::string& out;
    char buffer[256];
    std::size_t used = 0;
};

// One field, chosen at compile time from the table: unrolled, the table costs nothing over
// hand-written code.
template <std::size_t Index>
void AppendField(RecordWriter& w, const SnapshotRecord& r, VehicleState ridden, int cap, bool attackers) {
    constexpr RecordField field = snapshotRecordFields[Index];
    // The separator goes before each field but the first, so a record has no "=" at its end.
    if constexpr (Index > 0) w.Put('=');
    if constexpr (field.type == FieldType::HexId) {
        w.Hex(static_cast<unsigned>(r.id));
    } else if constexpr (field.type == FieldType::Decimal) {
        // The cap can only lower the precision: a field with 3 decimals is written with 1 under
        // cap 1, and still with 3 under cap 5.
        w.Clamped(DecimalField(r, field.number), std::min(field.decimals.For(ridden), cap), field.limit);
    } else if constexpr (field.type == FieldType::Flag) {
        w.Put(FlagField(r, field.number) ? '1' : '0');
    } else if constexpr (field.type == FieldType::Integer) {
        w.Integer(IntegerField(r, field.number));
    } else if constexpr (field.type == FieldType::ShotReport) {
        if (r.hasShots) {
            w.Integer(std::min<long long>(r.shotCount, maxShotCount));
            w.Put('|');
            // The cast comes before the remainder because a negative code would otherwise leave a
            // negative remainder.
            w.Integer(static_cast<unsigned>(r.shotCode) % shotCodeRange);
        } else {
            // ReadShotReport takes a bare "0" as no report.
            w.Put('0');
        }
    } else if constexpr (field.type == FieldType::WeaponCode) {
        // The two numbers are joined without a separator: attachment 2 and weapon 13 give "213".
        // The reader takes the first character as the attachment, so that must be a single digit.
        w.Integer(r.attachment);
        w.Integer(r.weapon);
    } else if constexpr (field.type == FieldType::DamageReceived) {
        w.Clamped(r.damage, std::min(field.decimals.onFoot, cap), field.limit);
        // With its three parts, the own record's damage field also keeps a lone player's snapshot
        // from having exactly two "|", which a client would take for an id message.
        if (attackers && r.hasAttacker) {
            w.Put('|');
            w.Text(r.attackerName);
            w.Put('|');
            w.Integer(r.attackerId);
        }
    } else if constexpr (field.type == FieldType::Text) {
        w.Text(r.name);
    }
}

void AppendRecord(std::string& out, const SnapshotRecord& r, int cap, bool attackers) {
    const std::size_t count = RecordFieldCount(r.vehicleState);
    const VehicleState ridden = Ridden(r.vehicleState);
    RecordWriter w(out);
    // The lambda is called at once to unpack the table indices, and the comma fold runs them in
    // wire order. Indices at or past the count write nothing: for a plane the count is 21, so
    // field 21 is left out.
    [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        ((Index < count ? AppendField<Index>(w, r, ridden, cap, attackers) : void()), ...);
    }
    (std::make_index_sequence<std::size(snapshotRecordFields)>{});
}

void AppendScores(std::string& out, const std::vector<ScoreItem>& scores) {
    bool first = true;
    for (const ScoreItem& item : scores) {
        if (!first) out.push_back('|');
        first = false;
        AppendInteger(out, item.key);
        out.push_back('=');
        // Negative keys belong to teams and have their own limit. A score below zero is written as
        // 0.
        const long long limit = item.key < 0 ? maxTeamScore : maxPlayerScore;
        AppendInteger(out, std::clamp(item.score, 0LL, limit));
    }
}

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

void ReadShotReport(FieldReader& reader, std::size_t i, SnapshotRecord& r) {
    if (reader.Text(i) == "0") return;
    const std::vector<std::string_view> parts = Split(reader.Text(i), '|');
    // The size test comes first, so a text with one part never has a second one read.
    const auto count = parts.size() == 2 ? ParseInt(parts[0]) : std::nullopt;
    const auto code = parts.size() == 2 ? ParseInt(parts[1]) : std::nullopt;
    if (!count || !code) return reader.Fail(i, "\"0\" or a shot count and code");
    r.hasShots = true;
    r.shotCount = *count;
    r.shotCode = *code;
}

void ReadWeaponCode(FieldReader& reader, std::size_t i, SnapshotRecord& r) {
    const std::string_view code = reader.Text(i);
    // "213" is read as attachment 2 and weapon 13. A code shorter than two characters leaves
    // weapon empty, which stops the condition below before it looks at code[0].
    const auto weapon = code.size() >= 2 ? ParseInt(code.substr(1)) : std::nullopt;
    if (!weapon || code[0] < '0' || code[0] > '9') return reader.Fail(i, "a weapon code");
    r.attachment = code[0] - '0';
    r.weapon = *weapon;
}

void ReadDamageReceived(FieldReader& reader, std::size_t i, SnapshotRecord& r) {
    // Damage alone, or damage, attacker name and attacker id.
    const std::vector<std::string_view> parts = Split(reader.Text(i), '|');
    // Split gives at least one part even for empty text, so parts[0] exists. Two parts are
    // refused, since a name without an id fits neither form.
    const auto damage = ParseFloat(parts[0]);
    if (!damage || parts.size() == 2) return reader.Fail(i, "damage with its attacker");
    r.damage = *damage;
    if (parts.size() >= 3) {
        const auto attacker = ParseInt(parts[2]);
        // The damage is already stored by now, but ParseSnapshot drops a record that has an error.
        if (!attacker) return reader.Fail(i, "damage with its attacker");
        r.hasAttacker = true;
        r.attackerName = std::string(parts[1]);
        r.attackerId = *attacker;
    }
}

// Fills one record; the first field that breaks the grammar gives the error.
std::optional<WireError> ParseRecord(const std::vector<Field>& fields, std::size_t offset, SnapshotRecord& r) {
    if (fields.size() < recordFieldCount) {
        return WireError{"a record needs " + std::to_string(recordFieldCount) + " fields, this one has " +
                             std::to_string(fields.size()),
                         offset};
    }
    // Numbering starts at 0 so that errors name the field by its number in the table.
    FieldReader reader(fields, "record field", 0);
    std::size_t count = recordFieldCount;
    for (std::size_t i = 0; i < count && reader.Ok(); ++i) {
        const RecordField& field = snapshotRecordFields[i];
        switch (field.type) {
            case FieldType::HexId:
                r.id = ParseHexKey(reader.Text(i));
                break;
            case FieldType::Decimal:
                DecimalField(r, field.number) = reader.Float(i);
                break;
            case FieldType::Flag:
                FlagField(r, field.number) = reader.Flag(i);
                break;
            case FieldType::Integer:
                if (const auto value = ParseInt(reader.Text(i))) {
                    IntegerField(r, field.number) = *value;
                } else {
                    reader.Fail(i, field.number == 11   ? "an integer"
                                   : field.number == 18 ? "a vehicle state"
                                                        : "a vehicle number");
                }
                break;
            case FieldType::ShotReport:
                ReadShotReport(reader, i, r);
                break;
            case FieldType::WeaponCode:
                ReadWeaponCode(reader, i, r);
                break;
            case FieldType::DamageReceived:
                ReadDamageReceived(reader, i, r);
                break;
            case FieldType::Text:
                r.name = std::string(reader.Text(i));
                break;
            default:
                break;
        }
        // The vehicle state decides how many fields follow, so the loop's end moves once it is
        // read: state 1 raises it to 22. The size must be checked before the loop goes on, because
        // the reader indexes the fields without a bounds check. Fields beyond the count are
        // ignored.
        if (field.number == 18 && reader.Ok()) {
            count = RecordFieldCount(r.vehicleState);
            if (fields.size() < count) {
                return WireError{"a record in a vehicle needs " + std::to_string(count) + " fields, this one has " +
                                     std::to_string(fields.size()),
                                 offset};
            }
        }
    }
    return reader.TakeError();
}

}  // namespace

// On foot a record ends with field 18, the vehicle state. A plane adds fields 19 and 20, and a
// tank also 21. Builder and parser both take the length from here.
std::size_t RecordFieldCount(int vehicleState) { return vehicleState == 1 ? 22 : vehicleState == 2 ? 21 : 19; }

// Fills only what the player's own state holds. The id, name, shot report and received damage stay
// as they were and are the caller's to set.
void CopyStateToRecord(const ClientState& s, SnapshotRecord& r) {
    for (int i = 0; i < 3; ++i) {
        r.position[i] = s.position[i];
        r.angles[i] = s.angles[i];
    }
    r.moving = s.moving;
    r.running = s.running;
    r.attachment = s.attachment;
    r.weapon = s.weapon;
    r.skin = s.skin;
    r.dying = s.dying;
    r.spine = s.spine;
    r.crouch = s.crouch;
    r.pickup = s.pickup;
    // The enum's numbers go on the wire, so they must stay 1 for a tank and 2 for a plane, as
    // Ridden and RecordFieldCount expect.
    r.vehicleState = static_cast<int>(s.vehicleState);
    const bool riding = s.vehicleState == VehicleState::Tank || s.vehicleState == VehicleState::Plane;
    // Values the vehicle doesn't use become 0, which also clears what a reused record held before.
    r.vehicleId = riding ? s.vehicleId : 0;
    r.vehicleValue1 = riding ? s.vehicleValue1 : 0;
    r.vehicleValue2 = s.vehicleState == VehicleState::Tank ? s.vehicleValue2 : 0;
}

// Adds no "+" after the record; the caller must put one before the next section.
void AppendSnapshotRecord(std::string& out, const SnapshotRecord& record, int cap, bool attackers) {
    AppendRecord(out, record, cap, attackers);
}

// The leading "+" closes the feed section. With no scores and a timer of 90 the tail is "++90", so
// the section count stays the same.
void AppendSnapshotTail(std::string& out, const std::vector<ScoreItem>& scores, long long timer) {
    out.push_back('+');
    AppendScores(out, scores);
    out.push_back('+');
    AppendInteger(out, timer);
}

void AppendFeedAndTail(std::string& out, std::span<const std::string_view> feed, std::string_view tail,
                       std::size_t maxBytes) {
    // Newest feed lines first, as many as the room allows, then written oldest first.
    const std::size_t room = maxBytes > out.size() + tail.size() ? maxBytes - out.size() - tail.size() : 0;
    std::size_t used = 0;
    std::size_t firstKept = feed.size();
    while (firstKept > 0) {
        // A line after the first kept one also pays for its "|". With lines of 10, 20 and 30 bytes
        // and room for 55, the newest costs 30 and the next 21, making 51; the oldest would need
        // 11 more and is dropped.
        const std::size_t cost = feed[firstKept - 1].size() + (used > 0 ? 1 : 0);
        if (used + cost > room) break;
        used += cost;
        --firstKept;
    }
    if (firstKept == feed.size() && !feed.empty()) {
        // Not even the newest line fits whole: show as much of it as there is room for.
        out += CutUtf8(feed.back(), room);
    }
    for (std::size_t i = firstKept; i < feed.size(); ++i) {
        if (i > firstKept) out.push_back('|');
        out += feed[i];
    }
    // The tail is written even when there was no room for it, so the message keeps its last
    // sections but can exceed maxBytes.
    out += tail;
}

int BuildSnapshot(const SnapshotInput& input, std::string& out, std::size_t maxBytes) {
    std::string tail;
    AppendSnapshotTail(tail, input.scores, input.timer);

    // Each form rebuilds the records from nothing under its own cap. From form 1 on, the other
    // players' records also lose their attacker, while the own record keeps it.
    int form = 0;
    for (; form <= 4; ++form) {
        const int cap = SnapshotCap(form);
        out.clear();
        for (const SnapshotRecord& record : input.others) {
            AppendRecord(out, record, cap, form == 0);
            out.push_back('+');
        }
        if (input.hasOwn) {
            AppendRecord(out, input.own, cap, true);
            out.push_back('+');
        }
        // The feed is not counted, because it is cut to whatever room remains.
        if (out.size() + tail.size() <= maxBytes) break;
    }
    // No form fitted. `out` still holds the records of form 4, since the loop clears it only at
    // the start of a pass, so form 4 is what gets returned.
    if (form > 4) form = 4;
    AppendFeedAndTail(out, input.feed, tail, maxBytes);
    return form;
}

// The timer, scores, feed and records are read in that order, and the first error ends the work.
// What was stored before it stays in the result beside the error, so a caller must look at the
// error before taking the snapshot as whole.
SnapshotParse ParseSnapshot(std::string_view message) {
    SnapshotParse result;
    const std::vector<Field> sections = SplitFields(message, '+');
    if (sections.size() < 3) {
        result.error = WireError{"a snapshot needs a kill feed, a score list and a timer, this one has " +
                                     std::to_string(sections.size()) + " section(s)",
                                 0};
        return result;
    }
    // Counting from the end allows any number of records: in "a+b+c+d+e" the feed is c, the scores
    // d and the timer e, leaving a and b as records.
    const Field& feed = sections[sections.size() - 3];
    const Field& scores = sections[sections.size() - 2];
    const Field& timer = sections[sections.size() - 1];

    const auto gameTimer = ParseInt(timer.text);
    if (!gameTimer) {
        result.error = WireError{"the timer " + Quoted(timer.text) + " is not an integer", timer.offset};
        return result;
    }
    result.snapshot.timer = *gameTimer;

    // Scores are gathered here and moved over only once the whole list has been read, so a bad
    // item leaves none of them in the snapshot.
    std::vector<ScoreItem> items;
    std::vector<Field> parts;
    for (const Field& item : SplitFields(scores.text, '|', scores.offset)) {
        // An empty score list splits into one empty item, which is skipped here. The test also
        // guarantees that parts[1] exists below.
        if (item.text.find('=') == std::string_view::npos) continue;
        SplitFields(item.text, '=', item.offset, parts);
        const auto key = ParseInt(parts[0].text);
        const auto score = ParseInt(parts[1].text);
        if (!key || !score) {
            result.error = WireError{"the score item " + Quoted(item.text) + " is not key=score", item.offset};
            return result;
        }
        items.push_back({*key, *score});
    }
    result.snapshot.scores = std::move(items);

    std::vector<std::string> entries;
    // The entries are copied, so they don't depend on the message staying alive. An empty feed
    // gives one empty entry.
    for (const Field& entry : SplitFields(feed.text, '|', feed.offset)) entries.emplace_back(entry.text);
    result.snapshot.feed = std::move(entries);

    std::vector<Field> fields;
    for (std::size_t i = 0; i + 3 < sections.size(); ++i) {
        SplitFields(sections[i].text, '=', sections[i].offset, fields);
        // A section of one or two fields, an empty one included, is passed over without an error.
        // Anything longer must be a full record.
        if (fields.size() <= 2) continue;
        SnapshotRecord record;
        if (auto error = ParseRecord(fields, sections[i].offset, record)) {
            result.error = std::move(error);
            return result;
        }
        result.snapshot.records.push_back(std::move(record));
        // Kept in step with records: the same index in both lists means the same record.
        result.snapshot.recordOffsets.push_back(sections[i].offset);
    }
    return result;
}

}  // namespace kestrune::protocol
