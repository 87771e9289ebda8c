/*
 * Works through a parsed snapshot in the order timer, scores, feed, records, and turns each part
 * into plain steps while it updates the MatchModel, so a later record sees what an earlier one
 * changed. UpdatePlayersPlan parses the text, hands it to PlanSnapshot and logs the outcome.
 * PlanSnapshot sends a record to PlanOwnRecord, to PlanKnownRecord or into a NewSoldier step,
 * depending on its id. A missing section or a bad record ends the work early; such a plan keeps
 * its earlier steps but holds no removals and no startGame.
 */
#include "src/match/SnapshotPlan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "protocol/WireNumbers.h"

namespace kestrune {

std::string Untranslated(const std::string& s) { return s; }

std::string TimerText(int timer, const Translate& translate) {
    // 64 bits: the magnitude of the lowest 32-bit timer does not fit in 32.
    const std::int64_t magnitude = std::llabs(static_cast<long long>(timer));
    auto twoDigits = [](std::int64_t v) {
        std::string text = std::to_string(v);
        // Pads a single digit and leaves longer numbers whole, so 100 minutes stay "100".
        return text.size() == 1 ? "0" + text : text;
    };
    // For example 3725 gives "62:05", and -75 gives "01:15", with the prefix added below.
    std::string clock = twoDigits(magnitude / 60) + ":" + twoDigits(magnitude % 60);
    if (timer < 0) return translate("Game starts in:") + " " + clock;
    return clock;
}

namespace {

// A linear search keeps the keys in order of first appearance, and a repeated key overwrites its
// score in place: (2,5), (4,1), (2,7) ends as (2,7), (4,1).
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
    // An empty search text would match at every position and the loop would not end.
    if (from.empty() || from == to) return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Continues behind the inserted text, so a translation that contains its own source phrase
        // is not replaced again without end.
        at += to.size();
    }
}

std::string FeedText(const std::vector<std::string>& entries, const Translate& translate) {
    // "blew up self" goes before "blew up", so it is translated as one phrase.
    static const char* const phrases[] = {"blew up self",  "blew up",         "killed",
                                          "left the game", "joined the game", "Server restarting"};
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Drawn as one line of the feed: no control from the server reaches the screen or splits it.
        std::string entry = engine::StripControls(entries[i]);
        // An entry with a colon anywhere in it skips translation, even when it contains one of the
        // phrases.
        if (entry.find(':') == std::string::npos) {
            for (const char* phrase : phrases) ReplaceAll(entry, phrase, translate(phrase));
        }
        // The break goes between entries, so the text has no trailing empty line and an empty feed
        // gives an empty string.
        if (i > 0) text += '\n';
        text += entry;
    }
    return text;
}

using protocol::SnapshotRecord;

engine::Vector3 Vector(const double (&v)[3]) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Uses only the damage and the attacker of the local player's record. The hit goes to the
// soldier's health on foot and to vehicleHealth while riding.
std::optional<WireError> PlanOwnRecord(const SnapshotRecord& r, std::size_t offset, MatchModel& model,
                                       SnapshotPlan& plan) {
    using Riding = MatchModel::Riding;
    auto& local = model.local;
    const auto damage = static_cast<float>(r.damage);
    // Written as a negated comparison so that NaN is dropped along with zero and negative damage.
    // This comes before the attacker check, so a record without effective damage needs no
    // attacker.
    if (!(damage > 0) || local.dying || local.immuneTimer > 0) return std::nullopt;
    if (!r.hasAttacker) {
        return WireError{"damage reported without its attacker", offset};
    }
    OwnDamage step{damage, r.attackerName, r.attackerId, local.riding, false};
    if (local.riding == Riding::None) {
        local.health -= damage;
        if (local.health <= 0) {
            step.killed = true;
            model.killerId = r.attackerId;
            model.latestMessage = r.attackerName + " killed " + model.playerName;
            model.cannotChangeLatest = true;
        }
    } else {
        // A vehicle kill counts only on the hit that crosses zero. With health 10, hits of 8 give
        // 2, then -6 with killed set; a third hit lowers it to -14 and is an ordinary step.
        const bool wasAlive = local.vehicleHealth > 0;
        local.vehicleHealth -= damage;
        if (wasAlive && local.vehicleHealth <= 0) {
            step.killed = true;
            model.killerId = r.attackerId;
        }
    }
    plan.records.push_back(std::move(step));
    return std::nullopt;
}

// Works on a local copy of the riding state and writes to remote only after the checks have
// passed, so a rejected record changes neither its riding state nor its online flag.
std::optional<WireError> PlanKnownRecord(SnapshotRecord& r, std::size_t offset, MatchModel& model,
                                         MatchModel::Remote& remote, SnapshotPlan& plan) {
    using Riding = MatchModel::Riding;
    using Kind = VehicleAction::Kind;
    RemoteUpdate update;
    const auto value1 = static_cast<float>(r.vehicleValue1);
    const auto value2 = static_cast<float>(r.vehicleValue2);

    Riding riding = remote.riding;
    VehicleAction& action = update.vehicle;
    const bool rides = riding != Riding::None;
    // Checks the id against the map's count before the action is filled in: with 3 tanks, ids 0 to
    // 2 can be boarded, while -1 and 3 end the snapshot with an error.
    auto board = [&](Riding kind, std::size_t count, const char* what) -> std::optional<WireError> {
        if (r.vehicleId < 0 || static_cast<std::size_t>(r.vehicleId) >= count) {
            return WireError{std::string(what) + " " + std::to_string(r.vehicleId) + " is not on this map (it has " +
                                 std::to_string(count) + ")",
                             offset};
        }
        action.kind = kind == Riding::Tank ? Kind::BoardTank : Kind::BoardPlane;
        action.index = r.vehicleId;
        riding = kind;
        return std::nullopt;
    };
    switch (r.vehicleState) {
        case 1:
            if (rides) {
                action = {Kind::TurnTank, 0, value1, value2, false};
            } else if (auto error = board(Riding::Tank, model.tankCount, "tank")) {
                return error;
            }
            break;
        case 2:
            if (rides) {
                action = {Kind::SetPlaneSpeed, 0, value1, 0, false};
            } else if (auto error = board(Riding::Plane, model.airplaneCount, "plane")) {
                return error;
            }
            break;
        case 3:
            if (rides) {
                // The plane flag is read from riding, so this must come before riding is reset.
                action = {Kind::BlowUpAndExit, 0, 0, 0, riding == Riding::Plane};
                riding = Riding::None;
            }
            break;
        default:
            // Zero and negative states mean no vehicle, and a rider gets out. States above 3 leave
            // the riding state as it is.
            if (r.vehicleState <= 0 && rides) {
                action.kind = Kind::Exit;
                riding = Riding::None;
            }
            break;
    }
    // A soldier on foot takes the reported weapon from its list at once; a rider keeps its own.
    if (riding == Riding::None && (r.weapon < 0 || static_cast<std::size_t>(r.weapon) >= model.weaponCount)) {
        // riding is already the state after this record's vehicle step, so a soldier who gets out
        // here needs a valid weapon and one who boards does not. With 4 weapons, 0 to 3 pass.
        return WireError{"weapon " + std::to_string(r.weapon) + " is not in the soldier's list (it has " +
                             std::to_string(model.weaponCount) + ")",
                         offset};
    }
    remote.riding = riding;
    remote.online = true;
    // The record is moved out here, so the caller must not read it after a successful return.
    update.record = std::move(r);
    plan.records.push_back(std::move(update));
    return std::nullopt;
}

}  // namespace

SnapshotPlan PlanSnapshot(protocol::ParsedSnapshot snapshot, std::optional<WireError> parseError, MatchModel& model,
                          const Translate& translate) {
    SnapshotPlan plan;
    auto stop = [&](std::optional<WireError> error) {
        plan.error = std::move(error);
        return plan;
    };
    if (!snapshot.timer) return stop(std::move(parseError));
    const int timer = *snapshot.timer;
    plan.gameTimer = timer;
    // Compares with the previous snapshot's timer, so it must run before model.gameTimer is
    // overwritten: -1 followed by 5 sets it, 4 followed by 5 does not.
    plan.startDelayedRespawn = timer > 0 && model.gameTimer < 0;
    plan.timerText = TimerText(timer, translate);
    model.gameTimer = timer;

    if (!snapshot.scores) return stop(std::move(parseError));
    std::vector<std::pair<int, int>> teamA, teamB;
    for (const protocol::ScoreItem& item : *snapshot.scores) {
        // The reader keeps both within 32 bits.
        const auto key = static_cast<int>(item.key);
        // Even keys go to team A and odd ones to team B, except that -1 goes to A and -2 to B, the
        // reverse of their parity. The test is != 0 because the remainder of a negative odd key is
        // -1.
        const bool second = key == -2 || (key != -1 && key % 2 != 0);
        PutScore(second ? teamB : teamA, key, static_cast<int>(item.score));
    }
    plan.teamA = std::move(teamA);
    plan.teamB = std::move(teamB);

    if (!snapshot.feed) return stop(std::move(parseError));
    plan.messageBoxText = FeedText(*snapshot.feed, translate);

    plan.clearOnlineFlags = true;
    // Records read below set the flag again; whoever is still offline after the loop is removed.
    for (auto& [key, remote] : model.players) remote.online = false;
    for (std::size_t i = 0; i < snapshot.records.size(); ++i) {
        SnapshotRecord& record = snapshot.records[i];
        const std::size_t offset = snapshot.recordOffsets[i];
        if (record.id == model.playerId) {
            if (auto error = PlanOwnRecord(record, offset, model, plan)) return stop(std::move(error));
            continue;
        }
        auto known = model.players.find(record.id);
        if (known != model.players.end()) {
            if (auto error = PlanKnownRecord(record, offset, model, known->second, plan)) return stop(std::move(error));
            continue;
        }
        if (record.skin == -1) continue;  // no soldier until the player has chosen a skin
        plan.records.push_back(NewSoldier{record.id, record.skin, record.id % 2, Vector(record.position)});
        // Entered as online and on foot, so a second record for this id in the same snapshot takes
        // the known-player path and the removal loop spares it.
        model.players[record.id] = MatchModel::Remote{MatchModel::Riding::None, true};
    }
    // Checked after the loop, so the records read before the parse error are still planned.
    // Returning here also keeps a broken snapshot from using up firstTime or removing players it
    // did not get to list.
    if (parseError) return stop(std::move(parseError));

    if (model.firstTime) {
        plan.startGame = true;
        model.firstTime = false;
    }
    for (const auto& [key, remote] : model.players) {
        if (!remote.online) plan.removals.push_back(key);
    }
    return plan;
}

SnapshotPlan UpdatePlayersPlan(std::string_view message, MatchModel& model, const Translate& translate) {
    protocol::SnapshotParse parsed = protocol::ParseSnapshot(message);
    SnapshotPlan plan = PlanSnapshot(std::move(parsed.snapshot), std::move(parsed.error), model, translate);
    // Runs for a failed plan too, since damage planned before the error still counts.
    for (const RecordStep& step : plan.records) {
        if (const auto* damage = std::get_if<OwnDamage>(&step)) {
            engine::Log::Write("damaged: " + protocol::FormatDecimal(damage->damage) + " by " + damage->attackerName);
        }
    }
    if (plan.error) {
        engine::Log::Write("dropped snapshot: " + plan.error->ToString() + ": " + std::string(message));
    }
    return plan;
}

}  // namespace kestrune
