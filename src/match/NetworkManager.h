#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"
#include "src/arena/MatchContext.h"
#include "src/match/PlayerIds.h"
#include "src/match/Replication.h"
#include "src/match/Scoreboard.h"

namespace engine {
class GameObject;
class World;
class Text;
class Image;
class RawImage;
class Button;
class InputField;
class Camera;
class AudioSource;
}  // namespace engine

namespace kestrune {

// The offline lobby caps its bot count here.
inline constexpr int maxOfflineBots = 25;

class SoldierAnimator;
class PlayerDatas;
class NativeWebsocket;
class WebGLWebsocket;
class Map;
class TankController;

// Runs one match, offline against local bots or online through the transport: the map and mode, the
// team totals, the one-shot events of the next state line and the transport. Soldiers, weapons and
// vehicles see it only as their MatchContext (`masterController`). The work is split
// by concern: set-up (NetworkManager.cpp), the frame update and HUD controls (NetworkManagerUpdate.cpp),
// scoreboard and kill feed (NetworkManagerScoreboard.cpp), chat (NetworkManagerChat.cpp) and the
// online exchange (NetworkManagerOnline.cpp).
class NetworkManager final : public MatchContext {
public:
    std::string u;
    bool localNetworking = false;
    float callTime = 0.05f;
    int mapId = 0;
    engine::Ref<NativeWebsocket> nativeWeb;
    engine::Ref<WebGLWebsocket> webGLWebsocket;
    engine::Template playerPrefab;
    engine::Template disconnectPrefab, pausePrefab, maxoutPrefab, oldVersionPrefab;
    engine::Ref<engine::Camera> pregameCamera;
    engine::Ref<Map> map;
    std::vector<engine::Ref<Map>> maps;
    void RideVehicle();  // the get-in button: the local player's RideVehicle
    bool firstTime = true;
    bool chatOn = true;
    // Online, the score blocks of the last snapshot: the player table holds only the others.
    ScoreBlocks onlineScores;
    int totalScore1 = 0, totalScore2 = 0;
    int deltaPlayerScore = 0;
    float deltaLatency = 0;
    int deltaGameTimer = 0;
    // Online, a game has run (the timer counted down from its length) since this client joined: only
    // a countdown that follows such a game has a result to show. The first countdown after joining
    // a server follows a game this player never saw.
    bool playedAGame = false;
    // Online, for the run's summary: snapshots applied, and those dropped at a grammar error.
    long snapshotsReceived = 0, snapshotsDropped = 0;
    // Online: how far apart snapshots arrive, which sets how long remote soldiers slide.
    SnapshotSpacing snapshotSpacing;

    // The creation is split: Awake reads the settings (the local player's own Start, which runs
    // next, needs useBotControls), Start runs the set-up once every soldier of the scene has made
    // itself (its weapon list, its skins); bots spawned there run their Start after their fields are set.
    void Awake() override;
    void Start() override;
    void Update() override;

    void StartLocalGame();
    // Makes a spawned soldier the offline bot of `key`: its record, id, team and controls, then its
    // first respawn, skin and weapon draw.
    void SetUpLocalBot(SoldierAnimator& bot, int key);
    void ReceivedId(int id, int mapNum, int gameMode);
    // The client state line of the local player (the transport sends it on each tick once the id is known).
    std::string GetPlayerData();
    static float FormatFloat(float input, int digits);
    // Applies one server snapshot to the scene: timer, scoreboard, feed, damage to the local player
    // and the remote soldiers.
    void UpdatePlayers(const std::string& str);
    void ResetTriggers();
    // One team's block of the scoreboard: entries in player-table order, the team total first.
    void IterateKeyValuePair(const std::vector<std::pair<int, int>>& dic);
    engine::Task DelayedRespawn();
    // Damage reported before the local player has started (the first snapshot, or a new game's
    // snapshots before its respawn) waits for that start: the start's respawn would heal it away.
    float heldStartDamage = 0;
    bool awaitingNewGameRespawn = false;
    void ApplyHeldStartDamage();
    // The connection-lost popup, once; the match stops.
    void ConnectionLost();
    // The transport failed (refused, timed out, closed, a failed send or receive).
    void TransportFailed();
    engine::Task RemoveKey(int key);
    engine::Task CrossMarkerOn();
    void ChatAMessage(const std::string& message);
    engine::GameObject* SpawnPopup(const engine::Template& popup);
    void CloseWebsockets() override;

    // Bound to HUD controls.
    void TurnOnMarker() override;
    void ToggleChat();
    void PlayerChatMessages();
    void TogglePause();
    void SwapScoreEnabled();

    // The scoreboard's label of an entry: the team's name for −1 and −2, the player's name
    // otherwise; empty for an id without a record.
    std::string ScoreLabel(int key) const;

    const std::vector<engine::Ref<engine::GameObject>>& SpawnPoints() const override;
    const std::vector<engine::Ref<TankController>>* Tanks() const override;

private:
    // The pause popup this manager opened, while it is open.
    engine::Ref<engine::GameObject> pausePopup;

    engine::GameObject* SpawnBotBody(int index);
    void UpdateHiddenHudKeys();
    void UpdatePauseKey();
    void ShowScoreboard(bool shown);
    void UpdateOfflineScoreboard();
    ScoreBlocks offlineBlocks;  // rebuilt every frame into the same storage
    void UpdateResultBanner();
    void UpdateDisconnectTimeout();
    void UpdateChatField();
    void CreateRemoteSoldier(int key, int soldierCountry, int playerTeam, engine::Vector3 position);
    // Remote soldiers seen walking, so that the console says once per soldier that it moves.
    std::map<int, bool> seenMoving;
    // The feed as the console last showed it.
    std::string feedLogged;
    void LogNewFeedLines(const std::string& text);
};

// The match manager on "NetworkMaster" of the running scene, or null outside a match.
NetworkManager* FindNetworkManager(engine::World& world);

}  // namespace kestrune
