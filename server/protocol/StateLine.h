#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/WireText.h"

// The client state line: what one player sends every tick. Fields are joined by "=": 18 on foot,
// 20 in a plane, 21 in a tank.
namespace kestrune::server {

struct DamageReport {
    long long target = 0;
    double damage = 0;
};

enum class VehicleState { OnFoot = 0, Tank = 1, Plane = 2, VehicleDestroyed = 3 };

struct ClientState {
    double position[3] = {0, 0, 0};
    double angles[3] = {0, 0, 0};
    bool moving = false;
    long long shots = 0;
    bool running = false;
    int attachment = 0;
    int weapon = 0;
    int skin = 0;
    std::vector<DamageReport> damage;
    bool dying = false;
    long long killerId = -1;
    std::string message;
    double spine = 0;
    double crouch = 0;
    double pickup = 0;
    VehicleState vehicleState = VehicleState::OnFoot;
    int vehicleId = 0;
    double vehicleValue1 = 0;
    double vehicleValue2 = 0;
};

// Bounds of what a line may carry; anything outside is a format error, not a clamp, because a
// snapshot that echoed it would stop every receiving client at that record.
inline constexpr int maxAttachmentId = 5;
inline constexpr int maxWeaponId = 16;
inline constexpr int maxSkin = 4;
inline constexpr int maxVehicleIndex = 99;
inline constexpr std::size_t maxDamageEntries = 16;
inline constexpr std::size_t maxMessageBytes = 256;

// Parses one state line. The message (field 14) is the only free text; should it contain "=",
// the fields around it are still found from both ends of the line.
Result<ClientState> ParseStateLine(std::string_view line);

}  // namespace kestrune::server
