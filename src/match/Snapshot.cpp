/*
 * Turns a snapshot message into a plan of steps for the game to carry out, in two stages.
 * ParseSnapshot cuts the text into records, feed, scores and timer, and keeps what it had read
 * when it meets an error. PlanSnapshot compares that with the MatchModel and updates the model as
 * it goes, so messages must be planned in the order they are to take effect. An error does not
 * discard the work: the plan holds the steps reached before it, together with the error.
 * UpdatePlayersPlan joins the two stages and logs damage and errors.
 */
#include "src/match/Snapshot.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace kestrune {

namespace {

// A view into the message, which must outlive it. The offset lets an error name its place in the
// whole message however deep the splitting went.
struct Piece {
    std::string_view text;
    std::size_t offset = 0;  // in the whole message
};

// Returns at least one piece, so callers may read the first unchecked: empty text gives one empty
// piece, and a separator at the end gives an empty last one. `base` is where `text` starts in the
// message: "a|bc" with base 10 gives "a" at 10 and "bc" at 12.
std::vector<Piece> Split(std::string_view text, char separator, std::size_t base) {
    std::vector<Piece> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back({text.substr(start), base + start});
            return pieces;
        }
        pieces.push_back({text.substr(start, at - start), base + start});
        start = at + 1;
    }
}

std::string Quoted(std::string_view text) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string&&.
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

WireError FieldError(const Piece& field, std::size_t index, std::string_view expected) {
    return WireError{
        "record field " + std::to_string(index) + " " + Quoted(field.text) + " is not " + std::string(expected),
        field.offset};
}

// Fills one record; the first field that breaks the grammar gives the error.
std::optional<WireError> ParseRecord(const std::vector<Piece>& f, std::size_t offset, ParsedRecord& r) {
    r.offset = offset;
    // Fields 0 to 18 are read below without another size check, so recordFieldCount must not fall
    // under 19.
    if (f.size() < recordFieldCount) {
        return WireError{
            "a record needs " + std::to_string(recordFieldCount) + " fields, this one has " + std::to_string(f.size()),
            offset};
    }
    r.key = ParseHexKey(f[0].text);
    // Fields 1 to 6 fill these in turn: field 1 goes to position.x, field 6 to rotation.z.
    float* vectors[6] = {&r.position.x, &r.position.y, &r.position.z, &r.rotation.x, &r.rotation.y, &r.rotation.z};
    for (std::size_t i = 1; i <= 6; ++i) {
        auto value = ParseDecimal(f[i].text);
        if (!value) return FieldError(f[i], i, "a number");
        *vectors[i - 1] = *value;
    }
    // The flag fields (7, 9 and 13) cannot fail: whatever is not exactly "1" reads as false.
    r.moving = f[7].text == "1";
    if (f[8].text != "0") {
        const auto parts = Split(f[8].text, '|', f[8].offset);
        // The number of parts is tested first because parts[1] exists only if there was a
        // separator. "3|12" gives count 3 and code 12; "3" and "3|12|1" are errors.
        auto count = parts.size() == 2 ? ParseInt(parts[0].text) : std::nullopt;
        auto code = parts.size() == 2 ? ParseInt(parts[1].text) : std::nullopt;
        if (!count || !code) return FieldError(f[8], 8, "\"0\" or a shot count and code");
        r.hasShootingReport = true;
        r.shootingCount = *count;
        r.shootingCode = *code;
    }
    r.running = f[9].text == "1";
    {
        const std::string_view code = f[10].text;
        // The first digit is the attachment and the rest the weapon: "213" gives 2 and 13. A field
        // shorter than two characters leaves `weapon` empty, and testing that first keeps code[0]
        // from being read in an empty field. The weapon's range is checked in PlanKnownRecord,
        // where the length of the list is known.
        auto weapon = code.size() >= 2 ? ParseInt(code.substr(1)) : std::nullopt;
        if (!weapon || code[0] < '0' || code[0] > '9') return FieldError(f[10], 10, "a weapon code");
        r.attachment = code[0] - '0';
        r.weapon = *weapon;
    }
    auto skin = ParseInt(f[11].text);
    if (!skin) return FieldError(f[11], 11, "an integer");
    r.skin = *skin;
    {
        // Damage alone, or damage, attacker name and attacker id.
        const auto parts = Split(f[12].text, '|', f[12].offset);
        auto damage = ParseDecimal(parts[0].text);
        // Two parts would be an attacker's name without the id, so they are refused; "12.5" and
        // "12.5|name|7" both pass.
        if (!damage || parts.size() == 2) return FieldError(f[12], 12, "damage with its attacker");
        r.damage = *damage;
        if (parts.size() >= 3) {
            auto attacker = ParseInt(parts[2].text);
            if (!attacker) return FieldError(f[12], 12, "damage with its attacker");
            r.hasAttacker = true;
            r.attackerName = std::string(parts[1].text);
            r.attackerId = *attacker;
        }
    }
    r.dying = f[13].text == "1";
    float* angles[3] = {&r.spineRotation, &r.crouchRotation, &r.pickupGunRotation};
    // Field 16, between them, is the player's name, so the indexes are listed rather than counted
    // up.
    const std::size_t angleFields[3] = {14, 15, 17};
    for (std::size_t i = 0; i < 3; ++i) {
        auto value = ParseDecimal(f[angleFields[i]].text);
        if (!value) return FieldError(f[angleFields[i]], angleFields[i], "a number");
        *angles[i] = *value;
    }
    r.playerName = std::string(f[16].text);
    auto state = ParseInt(f[18].text);
    if (!state) return FieldError(f[18], 18, "a vehicle state");
    r.vehicleState = *state;
    if (r.vehicleState == 1 || r.vehicleState == 2) {
        // State 1 has two values after the vehicle number and so reaches field 21; state 2 has one
        // and ends at field 20. A record in another state may stop at field 18.
        const std::size_t needed = r.vehicleState == 1 ? 22 : 21;
        if (f.size() < needed) {
            return WireError{"a record in a vehicle needs " + std::to_string(needed) + " fields, this one has " +
                                 std::to_string(f.size()),
                             offset};
        }
        auto id = ParseInt(f[19].text);
        if (!id) return FieldError(f[19], 19, "a vehicle number");
        r.vehicleId = *id;
        auto value1 = ParseDecimal(f[20].text);
        if (!value1) return FieldError(f[20], 20, "a number");
        r.vehicleValue1 = *value1;
        if (r.vehicleState == 1) {
            auto value2 = ParseDecimal(f[21].text);
            if (!value2) return FieldError(f[21], 21, "a number");
            r.vehicleValue2 = *value2;
        }
    }
    return std::nullopt;
}

}  // namespace

SnapshotParse ParseSnapshot(std::string_view message) {
    SnapshotParse result;
    const auto sections = Split(message, '+', 0);
    if (sections.size() < 3) {
        result.error = WireError{"a snapshot needs a kill feed, a score list and a timer, this one has " +
                                     std::to_string(sections.size()) + " section(s)",
                                 0};
        return result;
    }
    // The number of records varies, so the fixed parts are found from the end: of five sections, 0
    // and 1 are records, 2 is the feed, 3 the scores and 4 the timer.
    const Piece& feed = sections[sections.size() - 3];
    const Piece& scores = sections[sections.size() - 2];
    const Piece& timer = sections[sections.size() - 1];

    // Parsed in the order PlanSnapshot uses the parts, not the order of the message: timer,
    // scores, feed, records. An unset part tells PlanSnapshot that parsing stopped there, so the
    // two orders must stay the same.
    auto gameTimer = ParseInt(timer.text);
    if (!gameTimer) {
        result.error = WireError{"the timer " + Quoted(timer.text) + " is not an integer", timer.offset};
        return result;
    }
    result.snapshot.timer = *gameTimer;

    std::vector<ScoreItem> items;
    for (const Piece& item : Split(scores.text, '|', scores.offset)) {
        // An empty score list splits into one empty piece, which is skipped here. The '=' also
        // guarantees that parts[1] exists.
        if (item.text.find('=') == std::string_view::npos) continue;
        const auto parts = Split(item.text, '=', item.offset);
        auto key = ParseInt(parts[0].text);
        auto score = ParseInt(parts[1].text);
        if (!key || !score) {
            result.error = WireError{"the score item " + Quoted(item.text) + " is not key=score", item.offset};
            return result;
        }
        items.push_back({*key, *score});
    }
    result.snapshot.scores = std::move(items);

    std::vector<std::string> entries;
    for (const Piece& entry : Split(feed.text, '|', feed.offset)) entries.emplace_back(entry.text);
    result.snapshot.feed = std::move(entries);

    for (std::size_t i = 0; i + 3 < sections.size(); ++i) {
        const auto fields = Split(sections[i].text, '=', sections[i].offset);
        // A section of one or two fields, such as an empty one, is passed over; from three fields
        // on it counts as a record and must be complete.
        if (fields.size() <= 2) continue;
        ParsedRecord record;
        if (auto error = ParseRecord(fields, sections[i].offset, record)) {
            // The records before the bad one stay in the result; the bad one is left out and those
            // after it are not read.
            result.error = std::move(error);
            return result;
        }
        result.snapshot.records.push_back(std::move(record));
    }
    return result;
}

namespace {

// A repeated key keeps its first place and takes the latest score: 4=10, 6=5, 4=12 ends as 4=12,
// 6=5.
void PutScore(std::vector<std::pair<int, int>>& team, int key, int score) {
    for (auto& entry : team) {
        if (entry.first == key) {
            entry.second = score;
            return;
        }
    }
    team.emplace_back(key, score);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty `from` would be found at every position and the loop would not end.
    if (from.empty() || from == to) return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps past the inserted text, so a translation that contains the phrase itself is not
        // replaced again and again.
        at += to.size();
    }
}

std::string FeedText(const std::vector<std::string>& entries, const Translate& translate) {
    // "blew up self" goes before "blew up", so it is translated as one phrase.
    static const char* const phrases[] = {"blew up self",  "blew up",         "killed",
                                          "left the game", "joined the game", "Server restarting"};
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string entry = entries[i];
        // An entry with a colon is shown as it came, even if it contains one of the phrases.
        if (entry.find(':') == std::string::npos) {
            for (const char* phrase : phrases) ReplaceAll(entry, phrase, translate(phrase));
        }
        if (i > 0) text += '\n';
        text += entry;
    }
    return text;
}

std::optional<WireError> PlanOwnRecord(const ParsedRecord& r, MatchModel& model, SnapshotPlan& plan) {
    using Riding = MatchModel::Riding;
    auto& local = model.local;
    // Written as !(damage > 0) so that a NaN is turned away too. These cases return before the
    // attacker is checked, so a missing attacker is no error in them.
    if (!(r.damage > 0) || local.dying || local.immuneTimer > 0) return std::nullopt;
    if (!r.hasAttacker) {
        return WireError{"damage reported without its attacker", r.offset};
    }
    // Notes what the player was riding when hit; `killed` is set below once the new health is
    // known.
    OwnDamage step{r.damage, r.attackerName, r.attackerId, local.riding, false};
    if (local.riding == Riding::None) {
        local.health -= r.damage;
        if (local.health <= 0) {
            step.killed = true;
            model.killerId = r.attackerId;
            model.latestMessage = r.attackerName + " killed " + model.playerName;
            model.cannotChangeLatest = true;
        }
    } else {
        // Only the hit that brings the vehicle from above zero to zero or less counts as the kill:
        // 10 less 15 does, a further hit at -5 does not.
        const bool wasAlive = local.vehicleHealth > 0;
        local.vehicleHealth -= r.damage;
        if (wasAlive && local.vehicleHealth <= 0) {
            step.killed = true;
            model.killerId = r.attackerId;
        }
    }
    plan.records.push_back(std::move(step));
    return std::nullopt;
}

std::optional<WireError> PlanKnownRecord(const ParsedRecord& r, MatchModel& model, MatchModel::Remote& remote,
                                         SnapshotPlan& plan) {
    using Riding = MatchModel::Riding;
    using Kind = VehicleAction::Kind;
    RemoteUpdate update;
    update.key = r.key;
    update.position = r.position;
    update.rotation = r.rotation;
    update.moving = r.moving;
    update.running = r.running;
    update.weapon = r.weapon;
    update.attachmentPrefabId = r.attachment;
    update.dying = r.dying;
    update.spineRotation = r.spineRotation;
    update.crouchRotation = r.crouchRotation;
    update.playerName = r.playerName;
    update.pickupGunRotation = r.pickupGunRotation;
    update.hasShootingReport = r.hasShootingReport;
    update.shootingCount = r.shootingCount;
    update.shootingCode = r.shootingCode;

    // Changed as a copy and written back after the vehicle and weapon checks, so a record that
    // fails leaves the remote's riding state as it was.
    Riding riding = remote.riding;
    VehicleAction& action = update.vehicle;
    const bool rides = riding != Riding::None;
    auto board = [&](Riding kind, std::size_t count, const char* what) -> std::optional<WireError> {
        // The negative test comes before the cast, which would turn -1 into a huge number. With a
        // count of 3, numbers 0 to 2 pass.
        if (r.vehicleId < 0 || static_cast<std::size_t>(r.vehicleId) >= count) {
            return WireError{std::string(what) + " " + std::to_string(r.vehicleId) + " is not on this map (it has " +
                                 std::to_string(count) + ")",
                             r.offset};
        }
        action.kind = kind == Riding::Tank ? Kind::BoardTank : Kind::BoardPlane;
        action.index = r.vehicleId;
        riding = kind;
        return std::nullopt;
    };
    // The reported state is weighed against what the model holds: for a soldier on foot, state 1
    // or 2 boards the vehicle and the record's values are not used; for a rider the same state
    // passes the values on.
    switch (r.vehicleState) {
        case 1:
            if (rides) {
                action = {Kind::TurnTank, 0, r.vehicleValue1, r.vehicleValue2, false};
            } else if (auto error = board(Riding::Tank, model.tankCount, "tank")) {
                return error;
            }
            break;
        case 2:
            if (rides) {
                action = {Kind::SetPlaneSpeed, 0, r.vehicleValue1, 0, false};
            } else if (auto error = board(Riding::Plane, model.airplaneCount, "plane")) {
                return error;
            }
            break;
        case 3:
            if (rides) {
                // The last value says whether the vehicle was a plane, so it must be read before
                // `riding` is reset.
                action = {Kind::BlowUpAndExit, 0, 0, 0, riding == Riding::Plane};
                riding = Riding::None;
            }
            break;
        default:
            // State 0 or below puts a rider back on foot; a state above 3 also lands here and
            // changes nothing.
            if (r.vehicleState <= 0 && rides) {
                action.kind = Kind::Exit;
                riding = Riding::None;
            }
            break;
    }
    // A soldier on foot takes the reported weapon from its list at once; a rider keeps its own.
    if (riding == Riding::None && (r.weapon < 0 || static_cast<std::size_t>(r.weapon) >= model.weaponCount)) {
        // The test takes `riding` as this record leaves it: a soldier just stepping out is
        // checked, one just boarding is not. With five weapons, 0 to 4 pass.
        return WireError{"weapon " + std::to_string(r.weapon) + " is not in the soldier's list (it has " +
                             std::to_string(model.weaponCount) + ")",
                         r.offset};
    }
    remote.riding = riding;
    remote.online = true;
    plan.records.push_back(std::move(update));
    return std::nullopt;
}

}  // namespace

SnapshotPlan PlanSnapshot(const ParsedSnapshot& snapshot, std::optional<WireError> parseError, MatchModel& model,
                          const Translate& translate) {
    SnapshotPlan plan;
    auto stop = [&](std::optional<WireError> error) {
        plan.error = std::move(error);
        return plan;
    };
    // An unset part means parsing ended there, so the parse error goes out with what has been
    // planned and the later stages are skipped.
    if (!snapshot.timer) return stop(std::move(parseError));
    const int timer = *snapshot.timer;
    plan.gameTimer = timer;
    // Needs the previous timer, so it must come before model.gameTimer is overwritten: -1 followed
    // by 300 sets it, 300 followed by 299 does not.
    plan.startDelayedRespawn = timer > 0 && model.gameTimer < 0;
    plan.timerText = TimerText(timer, translate);
    model.gameTimer = timer;

    if (!snapshot.scores) return stop(std::move(parseError));
    std::vector<std::pair<int, int>> teamA, teamB;
    for (const ScoreItem& item : *snapshot.scores) {
        // By parity alone -2 would fall to the first team and -1 to the second, the reverse of
        // what they head, so both are named. Player 4 goes to teamA, player 5 to teamB.
        const bool second = item.key == -2 || (item.key != -1 && item.key % 2 != 0);
        PutScore(second ? teamB : teamA, item.key, item.score);
    }
    plan.teamA = std::move(teamA);
    plan.teamB = std::move(teamB);

    if (!snapshot.feed) return stop(std::move(parseError));
    plan.messageBoxText = FeedText(*snapshot.feed, translate);

    plan.clearOnlineFlags = true;
    // Everyone is marked absent, the records mark those they name as present, and whoever is still
    // absent at the end is listed for removal.
    for (auto& [key, remote] : model.players) remote.online = false;
    for (const ParsedRecord& record : snapshot.records) {
        if (record.key == model.playerId) {
            if (auto error = PlanOwnRecord(record, model, plan)) return stop(std::move(error));
            continue;
        }
        auto known = model.players.find(record.key);
        if (known != model.players.end()) {
            if (auto error = PlanKnownRecord(record, model, known->second, plan)) return stop(std::move(error));
            continue;
        }
        if (record.skin == -1) continue;  // no soldier until the player has chosen a skin
        // Takes only the skin, team and place from the record; its weapon or vehicle is not used
        // until a later record finds the player known. The model gets the entry at once, so a
        // second record with this key in the same message counts as an update, not as another new
        // soldier.
        plan.records.push_back(NewSoldier{record.key, record.skin, record.key % 2, record.position});
        model.players[record.key] = MatchModel::Remote{MatchModel::Riding::None, true};
    }
    // Players listed after a bad record were not seen, and going on would list them for removal.
    // The start of the game also waits for a snapshot that was read whole.
    if (parseError) return stop(std::move(parseError));

    if (model.firstTime) {
        plan.startGame = true;
        model.firstTime = false;
    }
    for (const auto& [key, remote] : model.players) {
        // The key is only listed here; the entry itself stays in model.players.
        if (!remote.online) plan.removals.push_back(key);
    }
    return plan;
}

// When plan.error is set, the model may already have changed and the plan may already hold steps,
// so an error does not mean that nothing happened.
SnapshotPlan UpdatePlayersPlan(std::string_view message, MatchModel& model, const Translate& translate) {
    SnapshotParse parsed = ParseSnapshot(message);
    SnapshotPlan plan = PlanSnapshot(parsed.snapshot, std::move(parsed.error), model, translate);
    // Logged from the plan, so damage ignored while dying or immune leaves no line.
    for (const RecordStep& step : plan.records) {
        if (const auto* damage = std::get_if<OwnDamage>(&step)) {
            engine::Log::Write("damaged: " + FormatDecimal(damage->damage) + " by " + damage->attackerName);
        }
    }
    if (plan.error) {
        engine::Log::Write("dropped snapshot: " + plan.error->ToString() + ": " + std::string(message));
    }
    return plan;
}

}  // namespace kestrune
