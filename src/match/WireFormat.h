#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/math/Vector.h"
#include "engine/util/Result.h"
#include "src/match/PlayerIds.h"

// The text protocol with the game server, as plain functions over plain records: numbers, the client
// state line, the id message and the timer text. Nothing here touches a scene, so the tests, the
// fuzzers and the server can use it as it is.

namespace kestrune {

inline constexpr std::string_view requestIdMessage = "requestId";
inline constexpr std::string_view invalidFormatMessage = "invalid format";
inline constexpr std::string_view protocolVersion = "2.5";

// Where a message stopped being readable and why; offset is the byte of the raw message.
struct WireError {
    std::string message;
    std::size_t offset = 0;

    std::string ToString() const;
};

template <class T>
using WireResult = engine::Result<T, WireError>;

// English text → shown text; the match passes CustomFunctions::TranslateText.
using Translate = std::function<std::string(const std::string&)>;
std::string Untranslated(const std::string& s);

// Truncation to `digits` decimals: the integer part of input × 10^digits (toward zero, saturated to
// the 32-bit range, NaN as 0) divided by 10^digits, all in 32-bit floats.
float FormatFloat(float input, int digits);

// Numbers on the wire always use ".", whatever locale the process runs under: these never consult it.
// Written in plain positional form with at most 7 significant digits ("12.345", "-0.5", "270", "0");
// never an exponent, so any reader of the grammar can take it. NaN and infinities are written "0".
std::string FormatDecimal(float value);
// A decimal number as the general parser reads it; infinities, NaN and anything not wholly a number
// give nothing, so a value from the wire is always finite.
std::optional<float> ParseDecimal(std::string_view text);
// Decimal with an optional leading "-", the whole text, in the 32-bit range.
std::optional<int> ParseInt(std::string_view text);
// A record's key: hexadecimal digits without prefix or sign; anything else, or a value past the
// 32-bit range, is key 0.
int ParseHexKey(std::string_view text);

// What the client state line reports; the match fills it from the local player, its vehicle, the
// manager's one-shot events and the settings.
struct ClientState {
    enum class Vehicle { None, Tank, Plane };

    engine::Vector3 position;  // the soldier's; its vehicle's while it rides
    // On foot (gunRotation, yaw, reloadRotation); riding, the vehicle's Euler angles (x, y, z).
    engine::Vector3 angles;
    bool moving = false;
    bool paused = false;
    bool useBotControls = false;
    int shootingCumulationDelta = 0;
    bool running = false;
    bool holdsWeapon = false;
    int heldAttachment = 0;  // the setting "gun" + id + "Attachment" of the held weapon
    int heldGunId = 0;
    int soldierCountry = 0;
    std::map<int, float> damagedTargets;  // victim id → damage since the last send
    bool dying = false;
    int killerId = -1;
    std::string latestMessage;
    float spineRotation = 0;
    float crouchRotation = 0;
    float pickupGunRotation = 0;
    bool diedFromVehicle = false;
    Vehicle vehicle = Vehicle::None;
    int vehicleId = 0;        // tankId or planeId
    float vehicleValue1 = 0;  // tank: head yaw; plane: currentSpeed
    float vehicleValue2 = 0;  // tank: turret pitch
};

// The line the client sends on each tick once it has an id: 18 fields on foot, 21 in a tank, 20 in a
// plane, joined by "=".
std::string BuildClientStateLine(const ClientState& state);

// The highest attachment id; a stored value outside 0 … this is sent as no attachment.
inline constexpr int maxAttachmentId = 5;

enum class ServerMessageKind { IdMessage, InvalidFormat, Snapshot };
// Exactly two "|" and no "+" make an id message; "invalid format" is ignored; anything else is a
// snapshot.
ServerMessageKind ClassifyServerMessage(std::string_view message);

struct IdMessage {
    int id = unassignedPlayerId;
    int mapNum = 0;
    int gameMode = 0;
};
// id "|" map "|" mode, each a decimal integer.
WireResult<IdMessage> ParseIdMessage(std::string_view message);

// The game timer as the HUD shows it: "mm:ss" (minutes grow past two digits), preceded by the
// translated "Game starts in:" and a space while the countdown runs (negative timer).
std::string TimerText(int timer, const Translate& translate = Untranslated);

}  // namespace kestrune
