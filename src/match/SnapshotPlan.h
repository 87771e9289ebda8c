#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/math/Vector.h"
#include "protocol/Snapshot.h"
#include "protocol/WireError.h"
#include "src/match/PlayerIds.h"

// What applying a server snapshot does to the match. The wire library reads the text
// (protocol::ParseSnapshot); PlanSnapshot decides what that means here, as plain steps that the match
// carries out on its scene in order.
//
// The match itself first sets deltaLatency = 0 and deltaGameTimer = gameTimer, stops when its
// scoreboard is gone (the scene is closing) and empties both scoreboard columns; it then fills a
// MatchModel from its player table, runs UpdatePlayersPlan and carries out the plan's members in the
// order they are declared, copying the model's health, killer and message fields back.

namespace kestrune {

using protocol::WireError;

// English text → shown text; the match passes CustomFunctions::TranslateText.
using Translate = std::function<std::string(const std::string&)>;
std::string Untranslated(const std::string& s);

// The game timer as the HUD shows it: "mm:ss" (minutes grow past two digits), preceded by the
// translated "Game starts in:" and a space while the countdown runs (negative timer).
std::string TimerText(int timer, const Translate& translate = Untranslated);

// What applying a snapshot reads of the match: the local player, the player table and the map.
struct MatchModel {
    enum class Riding { None, Tank, Plane };
    struct LocalPlayer {
        bool dying = false;
        float immuneTimer = 0;
        Riding riding = Riding::None;
        float health = 0;         // the soldier's own
        float vehicleHealth = 0;  // of the tank or plane it rides
    };
    struct Remote {
        Riding riding = Riding::None;
        bool online = false;
    };

    int playerId = unassignedPlayerId;
    bool firstTime = true;
    int gameTimer = 0;       // of the previous snapshot
    std::string playerName;  // the setting, for the kill message
    LocalPlayer local;
    // One-shot events of the next state line, written by a kill.
    int killerId = -1;
    std::string latestMessage;
    bool cannotChangeLatest = false;
    std::map<int, Remote> players;  // the player table, by id
    std::size_t tankCount = 0;
    std::size_t airplaneCount = 0;
    std::size_t weaponCount = 0;  // of the soldier template's weapon list
};

// Damage the server reports against the local player; the health named by target was lowered.
struct OwnDamage {
    float damage = 0;
    std::string attackerName;
    int attackerId = -1;
    MatchModel::Riding target = MatchModel::Riding::None;
    bool killed = false;  // killerId (and on foot the kill message) were set in the model
};

struct VehicleAction {
    enum class Kind {
        None,
        TurnTank,       // head yaw = value1, turret pitch = value2
        BoardTank,      // nearbyTank = tanks[index], RideVehicle
        SetPlaneSpeed,  // currentSpeed = value1
        BoardPlane,     // nearbyPlane = airplanes[index], RideVehicle
        BlowUpAndExit,  // BlowUp the plane (plane true) or the tank, then ExitVehicle(true)
        Exit,           // ExitVehicle(true)
    };
    Kind kind = Kind::None;
    int index = 0;
    float value1 = 0;
    float value2 = 0;
    bool plane = false;
};

// A known player's record, as read, and what it says of its vehicle: the match applies both to the
// player's soldier (SoldierData::UpdatePlayer).
struct RemoteUpdate {
    protocol::SnapshotRecord record;
    VehicleAction vehicle;
};

// A remote soldier spawned from the template for an id the table does not hold, then UpdatePlayer.
struct NewSoldier {
    int key = 0;
    int soldierCountry = 0;
    int playerTeam = 0;
    engine::Vector3 position;
};

using RecordStep = std::variant<OwnDamage, RemoteUpdate, NewSoldier>;

struct SnapshotPlan {
    std::optional<int> gameTimer;
    std::string timerText;
    bool startDelayedRespawn = false;  // a new game began
    // The scoreboard's two blocks, in the order given: IterateKeyValuePair(teamA), then (teamB).
    std::optional<std::vector<std::pair<int, int>>> teamA, teamB;
    std::optional<std::string> messageBoxText;
    // Every record's online flag is cleared before these run.
    bool clearOnlineFlags = false;
    std::vector<RecordStep> records;
    bool startGame = false;  // first snapshot: loading screen away, StartGame the local player
    // Soldiers destroyed now; RemoveKey drops their records one frame later.
    std::vector<int> removals;
    std::optional<WireError> error;
};

// Applies a parsed snapshot to the model and says what the scene must do. Everything before an error
// is planned and kept; nothing after it. A record is the smallest unit: one that breaks the grammar is
// not applied at all.
// The snapshot's records move into the plan's steps.
SnapshotPlan PlanSnapshot(protocol::ParsedSnapshot snapshot, std::optional<WireError> parseError, MatchModel& model,
                          const Translate& translate = Untranslated);

// Parse and plan one received snapshot. Writes the console lines: "damaged: " + amount + " by " + name
// for damage taken, and one line with the error and the raw message when it breaks the grammar.
SnapshotPlan UpdatePlayersPlan(std::string_view message, MatchModel& model, const Translate& translate = Untranslated);

}  // namespace kestrune
