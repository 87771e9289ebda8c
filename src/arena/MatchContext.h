#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "src/arena/MatchHud.h"
#include "src/arena/SoldierData.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace kestrune {

class SoldierAnimator;
class PlayerDatas;
class TankController;

// The match as soldiers, weapons and vehicles see it (and the popups over it): the player table, the
// local profile, the state of the match they act in and the HUD events they raise. The match manager
// is the one implementation; they hold this and never the manager, so they build without it.
class MatchContext : public engine::Component {
public:
    // The local player's id (-1 until the server gives one), and the match's mode and kind.
    int playerId = -1;
    int gameMode = -1;
    bool isMobile = false;
    bool isSinglePlayer = false;
    bool paused = false;
    bool gameStopped = false;
    // Set by the hidden-HUD keys: the soldier stops placing the crosshair for the rest of the match.
    bool hudHidden = false;
    // Seconds left; below zero during the pre-match countdown, when nobody can be harmed.
    int gameTimer = 0;
    engine::Ref<SoldierAnimator> player;
    engine::Ref<PlayerDatas> localData;
    // Ordered by id: offline ids are handed out in ascending order, so this is also insertion order.
    std::map<int, SoldierData> playerInformation;

    // The kill feed line of the latest kill, which the next scoreboard update shows and sends.
    int killerId = -1;
    bool cannotChangeLatest = false;
    std::string latestMessage;

    // The record of an id, or null when the table has none.
    SoldierData* FindRecord(int id) {
        auto it = playerInformation.find(id);
        return it == playerInformation.end() ? nullptr : &it->second;
    }
    const SoldierData* FindRecord(int id) const {
        auto it = playerInformation.find(id);
        return it == playerInformation.end() ? nullptr : &it->second;
    }

    // The name a player goes by in this match: the own setting for the local player, the table's
    // record for the others; empty for an id without a record.
    std::string PlayerName(int id) const;

    // The HUD of the match scene; a match without one (a test's) gets an empty one on this object.
    MatchHud& Hud();
    void SetHud(MatchHud* h) { hud = h; }

    // A kill announced by a weapon: it stays the feed's line until the scoreboard has shown it.
    void AnnounceKill(int killer, std::string line) {
        latestMessage = std::move(line);
        killerId = killer;
        cannotChangeLatest = true;
    }

    // Leaving the match: the connection to the game server closes (offline, nothing to close).
    virtual void CloseWebsockets() = 0;
    // Leaving the match: when set and it returns true, the match first shows its results and runs
    // `leave` itself once the player has seen them; false, or unset, leaves at once.
    std::function<bool(std::function<void()> leave)> resultsBeforeLeaving;

    // The local player's shot hit: the hit marker flashes with its sound.
    virtual void TurnOnMarker() = 0;
    // The spawn points of the map being played (empty before one is chosen) and its tanks (null then).
    virtual const std::vector<engine::Ref<engine::GameObject>>& SpawnPoints() const = 0;
    virtual const std::vector<engine::Ref<TankController>>* Tanks() const = 0;

private:
    engine::Ref<MatchHud> hud;
};

// The match on "NetworkMaster" of the running scene, or null outside a match.
MatchContext* FindMatchContext(engine::World& world);

}  // namespace kestrune
