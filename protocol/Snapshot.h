#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/StateLine.h"
#include "protocol/WireError.h"

// The server snapshot: one record per player, then the kill feed, the score list and the game
// timer, sections joined by "+". The server builds it for each receiver (BuildSnapshot) and the
// client reads it (ParseSnapshot); both follow the one record table below.
//
// Clients read at most 1024 bytes of a message, so the builder trades number precision and then
// old feed lines for room; the bounds below keep even the tightest form within the limit.
namespace kestrune::protocol {

inline constexpr std::size_t maxMessageBytesOnWire = 1024;
inline constexpr int maxPlayersPerMatch = 8;
inline constexpr std::size_t maxNameBytes = 24;
inline constexpr unsigned idRange = 256;  // ids are 0..255: two hexadecimal digits, three decimal
inline constexpr double positionLimit = 9999.999;
inline constexpr double angleLimit = 999.999;
inline constexpr double damageLimit = 9999.999;
inline constexpr long long maxShotCount = 99;
inline constexpr unsigned shotCodeRange = 1000;
inline constexpr long long maxPlayerScore = 9999;
inline constexpr long long maxTeamScore = 99999;

// One player as a snapshot carries it.
struct SnapshotRecord {
    int id = 0;  // hexadecimal on the wire
    double position[3] = {0, 0, 0};
    double angles[3] = {0, 0, 0};  // as in the state line
    bool moving = false;
    bool hasShots = false;  // field 8 is not "0"
    int shotCount = 0;      // shots in this report
    int shotCode = 0;       // changes with every new report
    bool running = false;
    int attachment = 0;
    int weapon = 0;
    int skin = 0;  // -1 while the player has no soldier yet
    // Damage received: only the receiver's own record carries an amount; the others may carry
    // their last attacker with a zero amount.
    double damage = 0;
    bool hasAttacker = false;
    std::string attackerName;
    int attackerId = -1;
    bool dying = false;
    double spine = 0;
    double crouch = 0;
    std::string name;
    double pickup = 0;
    int vehicleState = 0;  // 0 on foot, 1 tank, 2 plane, 3 the vehicle was destroyed
    int vehicleId = 0;
    double vehicleValue1 = 0;  // tank: head yaw; plane: speed
    double vehicleValue2 = 0;  // tank: turret pitch

    bool operator==(const SnapshotRecord&) const = default;
};

// The record fields, numbered from 0 as the wire counts them. Decimals are what the fullest form
// keeps; range is the limit the builder clamps a number to (the reader takes any finite number).
struct RecordField {
    int number;
    std::string_view name;
    FieldType type;
    double limit = 0;
    Decimals decimals = {};
};

inline constexpr RecordField snapshotRecordFields[] = {
    {0, "id", FieldType::HexId},
    {1, "position x", FieldType::Decimal, positionLimit, {3, 3, 3}},
    {2, "position y", FieldType::Decimal, positionLimit, {3, 3, 3}},
    {3, "position z", FieldType::Decimal, positionLimit, {3, 3, 3}},
    {4, "angle a", FieldType::Decimal, angleLimit, {1, 1, 1}},
    {5, "angle b", FieldType::Decimal, angleLimit, {2, 2, 2}},
    {6, "angle c", FieldType::Decimal, angleLimit, {3, 1, 1}},
    {7, "moving", FieldType::Flag},
    {8, "shooting", FieldType::ShotReport},
    {9, "running", FieldType::Flag},
    {10, "weapon code", FieldType::WeaponCode},
    {11, "skin", FieldType::Integer},
    {12, "damage received", FieldType::DamageReceived, damageLimit, {3, 3, 3}},
    {13, "dying", FieldType::Flag},
    {14, "spine", FieldType::Decimal, angleLimit, {3, 3, 3}},
    {15, "crouch", FieldType::Decimal, angleLimit, {3, 3, 3}},
    {16, "name", FieldType::Text},
    {17, "pickup", FieldType::Decimal, angleLimit, {3, 3, 3}},
    {18, "vehicle state", FieldType::Integer},
    {19, "vehicle id", FieldType::Integer},
    {20, "vehicle value 1", FieldType::Decimal, angleLimit, {0, 2, 1}},
    {21, "vehicle value 2", FieldType::Decimal, angleLimit, {0, 1, 0}},
};

// A record needs fields 0 … 18; a section of two fields or fewer is not a record at all.
inline constexpr std::size_t recordFieldCount = 19;
// 19 on foot, 22 in a tank, 21 in a plane.
std::size_t RecordFieldCount(int vehicleState);

struct ScoreItem {
    long long key = 0;  // decimal here: -1 and -2 the team totals, else a player id
    long long score = 0;

    bool operator==(const ScoreItem&) const = default;
};

// What the server writes for one receiver.
struct SnapshotInput {
    std::vector<SnapshotRecord> others;
    bool hasOwn = false;
    // The receiver's own record: only its damage field is read, so it always carries the attacker
    // ("0||-1" with no damage) and every other field is zero.
    SnapshotRecord own;
    std::vector<std::string_view> feed;  // oldest first
    std::vector<ScoreItem> scores;
    long long timer = 0;
};

// The echo of a player's own line in others' snapshots: everything but the id, name, shots and
// damage, which the match keeps.
void CopyStateToRecord(const ClientState& state, SnapshotRecord& record);

// Builds into `out` (cleared first). Returns the form it had to use: 0 is the fullest (three
// decimals, every record's damage field with its last attacker), 1 drops the attackers from other
// players' records (only the receiver's own is read), 2, 3 and 4 keep two, one and no decimals.
int BuildSnapshot(const SnapshotInput& input, std::string& out, std::size_t maxBytes = maxMessageBytesOnWire);

// The pieces BuildSnapshot is made of, for a builder that writes each player's record once and
// copies it into every receiver's snapshot. `cap` is the decimals a form keeps (3 for forms 0 and
// 1, then 2, 1, 0: SnapshotCap) and `attackers` whether other players' attackers are written (form
// 0 only; the receiver's own record always has them).
inline constexpr int SnapshotCap(int form) { return form <= 1 ? 3 : 4 - form; }
void AppendSnapshotRecord(std::string& out, const SnapshotRecord& record, int cap, bool attackers);
// "+" score list "+" timer: how every snapshot ends.
void AppendSnapshotTail(std::string& out, const std::vector<ScoreItem>& scores, long long timer);
// After the records (each followed by "+"): the newest feed lines that fit within maxBytes
// together with `tail`, written oldest first, then the tail.
void AppendFeedAndTail(std::string& out, std::span<const std::string_view> feed, std::string_view tail,
                       std::size_t maxBytes = maxMessageBytesOnWire);

// What was read, in the order the client applies it: timer, scores, feed, then the records. After
// an error the parts from that point on are missing.
struct ParsedSnapshot {
    std::optional<int> timer;
    std::optional<std::vector<ScoreItem>> scores;
    std::optional<std::vector<std::string>> feed;
    std::vector<SnapshotRecord> records;
    std::vector<std::size_t> recordOffsets;  // of each record's section in the message
};

struct SnapshotParse {
    ParsedSnapshot snapshot;
    std::optional<WireError> error;
};

// Reads numbers into the 32-bit float range the client keeps; integers into 32 bits.
SnapshotParse ParseSnapshot(std::string_view message);

}  // namespace kestrune::protocol
