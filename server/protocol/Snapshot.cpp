/*
 * Turns a SnapshotInput into the text one client receives: player records, kill feed, scores and
 * timer. BuildSnapshot writes the scores and timer first, because their size is the same in every
 * form, then rebuilds the records in ever tighter forms until both fit together. The feed is
 * measured last and gets only the bytes left over, so a long feed never costs the records
 * precision. The Append helpers write straight into the string they are given and keep no state
 * between calls.
 */
#include "server/protocol/Snapshot.h"

#include <algorithm>

#include "server/protocol/WireText.h"

namespace kestrune::server {
namespace {

// The cap only lowers precision. With cap 2, a position asking for 3 decimals gets 2, while an
// angle asking for 1 keeps 1.
void AppendNumber(std::string& out, double value, int decimals, int cap, double limit) {
    AppendDecimal(out, value, std::min(decimals, cap), limit);
}

void AppendRecord(std::string& out, const PlayerView& view, int cap, bool attackers) {
    const ClientState& s = *view.state;
    const bool tank = s.vehicleState == VehicleState::Tank;
    const bool plane = s.vehicleState == VehicleState::Plane;
    const bool riding = tank || plane;
    AppendHex(out, view.id);
    for (double p : s.position) {
        out.push_back('=');
        AppendNumber(out, p, 3, cap, positionLimit);
    }
    out.push_back('=');
    AppendNumber(out, s.angles[0], 1, cap, angleLimit);
    out.push_back('=');
    AppendNumber(out, s.angles[1], 2, cap, angleLimit);
    out.push_back('=');
    AppendNumber(out, s.angles[2], riding ? 1 : 3, cap, angleLimit);
    out += s.moving ? "=1=" : "=0=";
    // Shots go out as count and code, such as "3|57". Both are bounded to keep the field short:
    // 120 shots are written as 99, and code 1000 wraps to 0.
    if (view.shotCount > 0) {
        AppendInteger(out, std::min(view.shotCount, maxShotCount));
        out.push_back('|');
        AppendInteger(out, view.shotCode % shotCodeRange);
    } else {
        out.push_back('0');
    }
    out += s.running ? "=1=" : "=0=";
    // Attachment and weapon share one field with no separator: 2 and 12 become "212". A reader can
    // split this only while the attachment is a single digit, which maxAttachmentId ensures for
    // parsed states.
    AppendInteger(out, s.attachment);
    AppendInteger(out, s.weapon);
    out.push_back('=');
    AppendInteger(out, s.skin);
    out += "=0";
    if (attackers && view.attackerId >= 0) {
        out.push_back('|');
        out += view.attackerName;
        out.push_back('|');
        AppendInteger(out, view.attackerId);
    }
    out += s.dying ? "=1=" : "=0=";
    AppendNumber(out, s.spine, 3, cap, angleLimit);
    out.push_back('=');
    AppendNumber(out, s.crouch, 3, cap, angleLimit);
    out.push_back('=');
    out += view.name;
    out.push_back('=');
    AppendNumber(out, s.pickup, 3, cap, angleLimit);
    out.push_back('=');
    AppendInteger(out, static_cast<int>(s.vehicleState));
    // The record ends at the vehicle state on foot. A plane adds two more fields and a tank three,
    // so the field count must agree with the state just written.
    if (riding) {
        out.push_back('=');
        AppendInteger(out, s.vehicleId);
        out.push_back('=');
        AppendNumber(out, s.vehicleValue1, tank ? 2 : 1, cap, angleLimit);
        if (tank) {
            out.push_back('=');
            AppendNumber(out, s.vehicleValue2, 1, cap, angleLimit);
        }
    }
}

// Only field 12 of the own record is read; the rest is zeros as the record layout needs them.
// The damage field always has its three parts so that a reader that parses the attacker id
// before looking at the amount never fails on it.
void AppendOwnRecord(std::string& out, const OwnView& own, int cap) {
    AppendHex(out, own.id);
    out += "=0=0=0=0=0=0=0=0=0=00=0=";
    if (own.damage > 0) {
        AppendNumber(out, own.damage, 3, cap, damageLimit);
        out.push_back('|');
        out += own.attackerName;
        out.push_back('|');
        AppendInteger(out, own.attackerId);
    } else {
        out += "0||-1";
    }
    out += "=0=0=0=";
    out += own.name;
    out += "=0=0";
}

void AppendScores(std::string& out, const std::vector<ScoreItem>& scores) {
    bool first = true;
    for (const ScoreItem& item : scores) {
        if (!first) out.push_back('|');
        first = false;
        AppendInteger(out, item.key);
        out.push_back('=');
        // Negative keys are team totals and get the larger limit. A score below zero is written as
        // 0.
        long long limit = item.key < 0 ? maxTeamScore : maxPlayerScore;
        AppendInteger(out, std::clamp(item.score, 0LL, limit));
    }
}

}  // namespace

int BuildSnapshot(const SnapshotInput& input, std::string& out, std::size_t maxBytes) {
    std::string tail;  // "+" scores "+" timer
    tail.push_back('+');
    AppendScores(tail, input.scores);
    tail.push_back('+');
    AppendInteger(tail, input.timer);

    int form = 0;
    for (; form <= 4; ++form) {
        const int cap = form <= 1 ? 3 : 4 - form;
        out.clear();
        for (const PlayerView& view : input.others) {
            // A skipped view writes no "+" either, so no empty record appears.
            if (view.state == nullptr) continue;
            AppendRecord(out, view, cap, form == 0);
            out.push_back('+');
        }
        if (input.hasOwn) {
            AppendOwnRecord(out, input.own, cap);
            out.push_back('+');
        }
        if (out.size() + tail.size() <= maxBytes) break;
    }
    // When even form 4 was too long, the loop leaves the counter at 5 while `out` still holds the
    // form 4 text.
    if (form > 4) form = 4;

    // Newest feed lines first, as many as the room allows, then written oldest first.
    std::size_t room = maxBytes > out.size() + tail.size() ? maxBytes - out.size() - tail.size() : 0;
    std::size_t used = 0;
    std::size_t firstKept = input.feed.size();
    // Every line but the newest also pays for its "|". With room 20 and lines of 8, 9 and 7 bytes,
    // oldest first, the 7 fits, the 9 brings the total to 17, and the 8 would make 26, so the last
    // two are kept.
    while (firstKept > 0) {
        std::size_t cost = input.feed[firstKept - 1].size() + (used > 0 ? 1 : 0);
        if (used + cost > room) break;
        used += cost;
        --firstKept;
    }
    if (firstKept == input.feed.size() && !input.feed.empty()) {
        // Not even the newest line fits whole: show as much of it as there is room for.
        out += CutUtf8(input.feed.back(), room);
    }
    for (std::size_t i = firstKept; i < input.feed.size(); ++i) {
        if (i > firstKept) out.push_back('|');
        out += input.feed[i];
    }
    // The tail starts with its own "+", which closes the feed section even when the feed is empty.
    out += tail;
    return form;
}

// The quotes are part of the returned string: map 2 with 5 players in mode 1 gives "2|5|1" inside
// them.
std::string BuildLobby(int map, int players, int mode) {
    std::string out = "\"";
    AppendInteger(out, map);
    out.push_back('|');
    AppendInteger(out, players);
    out.push_back('|');
    AppendInteger(out, mode);
    out.push_back('"');
    return out;
}

}  // namespace kestrune::server
