#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FieldReader.h"
#include "protocol/WireError.h"

// The client state line: what one player sends every tick once it has an id. Fields are joined by
// "=": 18 on foot, 20 in a plane, 21 in a tank. The client builds it (BuildStateLine) and the server
// reads it (ParseStateLine); both follow the one table below.
namespace kestrune::protocol {

enum class VehicleState { OnFoot = 0, Tank = 1, Plane = 2, VehicleDestroyed = 3 };

struct DamageReport {
    long long target = 0;
    double damage = 0;

    bool operator==(const DamageReport&) const = default;
};

// Numbers are doubles: the client fills them from its 32-bit floats (which a double holds exactly)
// and the server keeps what it read.
struct ClientState {
    double position[3] = {0, 0, 0};  // the soldier's; its vehicle's while it rides
    // On foot (gunRotation, yaw, reloadRotation); riding, the vehicle's Euler angles (x, y, z).
    double angles[3] = {0, 0, 0};
    bool moving = false;
    long long shots = 0;  // fired since the previous line
    bool running = false;
    int attachment = 0;  // of the held weapon; weapon 0 and attachment 0 when none is held
    int weapon = 0;
    int skin = 0;
    std::vector<DamageReport> damage;  // dealt since the previous line
    bool dying = false;
    long long killerId = -1;
    std::string message;  // a chat line, a kill message or empty
    double spine = 0;
    double crouch = 0;
    double pickup = 0;
    VehicleState vehicleState = VehicleState::OnFoot;  // VehicleDestroyed: on foot, died in a vehicle
    int vehicleId = 0;                                 // the map's tank or plane number
    double vehicleValue1 = 0;                          // tank: head yaw; plane: speed
    double vehicleValue2 = 0;                          // tank: turret pitch

    bool operator==(const ClientState&) const = default;
};

enum class FieldType {
    Decimal,     // written truncated to the table's decimals
    Integer,     // read within the table's range
    Flag,        // 0 or 1; read as an integer in range, 1 meaning true
    WeaponCode,  // attachment digit then weapon id ("07", "516"); one digit alone is a weapon
    DamageList,  // "0", or target "|" damage pairs joined by "|"
    Death,       // dying flag, then optionally "|" and the killer id
    Text,        // free text
    // Snapshot records only:
    HexId,           // hexadecimal, anything else reads as 0
    ShotReport,      // "0", or count "|" code
    DamageReceived,  // damage, then optionally "|" attacker name "|" attacker id
};

// Decimals a number keeps on the wire, by what the sender rides: on foot, in a tank, in a plane.
struct Decimals {
    int onFoot = 0;
    int tank = 0;
    int plane = 0;

    int For(VehicleState state) const {
        return state == VehicleState::Tank ? tank : state == VehicleState::Plane ? plane : onFoot;
    }
};

struct WireField {
    int number;  // as the wire counts them
    std::string_view name;
    FieldType type;
    long long low = 0;  // Integer and Flag: what a reader accepts
    long long high = 0;
    Decimals decimals = {};
};

inline constexpr int maxAttachmentId = 5;
inline constexpr int maxWeaponId = 16;
inline constexpr int maxSkin = 4;
inline constexpr int maxVehicleIndex = 99;
inline constexpr std::size_t maxDamageEntries = 16;
inline constexpr long long maxReportedShots = 1000000;

// The state line, field by field. A number outside a range is a format error, not a clamp,
// because a snapshot that echoed it would stop every receiving client at that record.
inline constexpr WireField stateLineFields[] = {
    {1, "position x", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {2, "position y", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {3, "position z", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {4, "angle a", FieldType::Decimal, 0, 0, {1, 1, 1}},
    {5, "angle b", FieldType::Decimal, 0, 0, {2, 2, 2}},
    {6, "angle c", FieldType::Decimal, 0, 0, {3, 1, 1}},
    {7, "moving", FieldType::Flag, -maxReportedShots, maxReportedShots},
    {8, "shots", FieldType::Integer, 0, maxReportedShots},
    {9, "running", FieldType::Flag, -maxReportedShots, maxReportedShots},
    {10, "weapon code", FieldType::WeaponCode, 0, maxWeaponId},
    {11, "skin", FieldType::Integer, -1, maxSkin},
    {12, "damage dealt", FieldType::DamageList, 0, static_cast<long long>(maxDamageEntries)},
    {13, "death", FieldType::Death},
    {14, "message", FieldType::Text},
    {15, "spine", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {16, "crouch", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {17, "pickup", FieldType::Decimal, 0, 0, {3, 3, 3}},
    {18, "vehicle state", FieldType::Integer, 0, 3},
    {19, "vehicle id", FieldType::Integer, 0, maxVehicleIndex},
    {20, "vehicle value 1", FieldType::Decimal, 0, 0, {0, 2, 1}},
    {21, "vehicle value 2", FieldType::Decimal, 0, 0, {0, 1, 0}},
};

inline constexpr std::size_t messageField = 14;
inline constexpr std::size_t vehicleStateField = 18;

// 18 on foot, 21 in a tank, 20 in a plane.
std::size_t StateLineFieldCount(VehicleState state);

// Writes the line (no trailing "="). Numbers are truncated in 32-bit floats as the table says (the
// damage amounts are written untruncated); "=", "|" and "+" are dropped from the message, since
// the server copies it into feeds split at "|" and snapshots split at "+"; an attachment outside
// 0 … maxAttachmentId is written as none.
void AppendStateLine(std::string& out, const ClientState& state);
std::string BuildStateLine(const ClientState& state);

// Reads one line. The message is the only free text; should it contain "=" (an older client's), the
// fields around it are still found from both ends of the line.
WireResult<ClientState> ParseStateLine(std::string_view line);
// The same into `state` (every field set again; its damage list and message keep their storage),
// with `fields` as scratch: a reader of one line per message allocates nothing once warmed up.
// Returns the error, if any; `state` is then not a complete line.
std::optional<WireError> ParseStateLine(std::string_view line, ClientState& state, std::vector<Field>& fields);

}  // namespace kestrune::protocol
