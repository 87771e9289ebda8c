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
#include "src/match/PlayerIds.h"
#include "src/match/Scoreboard.h"
#include "src/match/SoldierData.h"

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

// Runs one match, offline against local bots or online through the transport: the player table, the
// local player's id, map and mode, the team totals, the one-shot events of the next state line and the
// HUD that soldiers, weapons and vehicles reach through their `masterController`. The work is split
// by concern: set-up (NetworkManager.cpp), the frame update and HUD controls (NetworkManagerUpdate.cpp),
// scoreboard and kill feed (NetworkManagerScoreboard.cpp), chat (NetworkManagerChat.cpp) and the
// online exchange (NetworkManagerOnline.cpp).
class NetworkManager final : public engine::Component {
public:
    std::string u;
    bool localNetworking = false;
    bool isMobile = false;
    engine::Ref<engine::Image> loadingScreen;
    float callTime = 0.05f;
    int playerId = -1;
    int mapId = 0;
    engine::Ref<SoldierAnimator> player;
    engine::Ref<PlayerDatas> localData;
    engine::Ref<NativeWebsocket> nativeWeb;
    engine::Ref<WebGLWebsocket> webGLWebsocket;
    // Ordered by id: offline ids are handed out in ascending order, so this is also insertion order.
    std::map<int, SoldierData> playerInformation;
    engine::Template playerPrefab;
    engine::Template disconnectPrefab, pausePrefab, maxoutPrefab, oldVersionPrefab;
    engine::Ref<engine::GameObject> mapicon;
    engine::Ref<engine::Camera> pregameCamera;
    engine::Ref<Map> map;
    std::vector<engine::Ref<Map>> maps;
    engine::Ref<engine::InputField> chatInput;
    engine::Ref<engine::Image> hitMarkerDisplay;
    engine::Ref<engine::Image> scopeDisplay;
    engine::Ref<engine::GameObject> crossHair;
    engine::Ref<engine::Text> ammoTex;
    engine::Ref<engine::GameObject> chatParent;
    engine::Ref<engine::Text> messageBox;
    engine::Ref<engine::Image> gameFinishedImage;
    engine::Ref<engine::Text> score1, score2;
    // The backdrop of the scoreboard, shown and hidden with it.
    engine::Ref<engine::Image> scoreBackground;
    engine::Ref<engine::Text> timerText;
    engine::Ref<engine::Image> healthDisplay;
    engine::Ref<engine::Button> vehicleRidingButton;
    void RideVehicle();  // the get-in button: the local player's RideVehicle
    engine::Ref<engine::RawImage> bigMap, smallMap;
    bool firstTime = true;
    engine::Ref<engine::GameObject> ballRoller;
    engine::Ref<engine::GameObject> fireLeft, fireRight;
    engine::Vector2 fireLeftPoint, fireRightPoint;
    std::vector<engine::Ref<engine::GameObject>> mobileUI;
    int killerId = -1;
    int gameMode = -1;
    engine::Ref<engine::AudioSource> hitMarker;
    bool cannotChangeLatest = false;
    std::string latestMessage;
    bool chatOn = true;
    bool isSinglePlayer = false;
    // Online, the score blocks of the last snapshot: the player table holds only the others.
    ScoreBlocks onlineScores;
    bool gameStopped = false;
    bool paused = false;
    // Set by the hidden-HUD keys: the soldier stops placing the crosshair for the rest of the match.
    bool hudHidden = false;
    int totalScore1 = 0, totalScore2 = 0;
    int deltaPlayerScore = 0;
    float deltaLatency = 0;
    int gameTimer = 0;
    int deltaGameTimer = 0;
    // Online, for the run's summary: snapshots applied, and those dropped at a grammar error.
    long snapshotsReceived = 0, snapshotsDropped = 0;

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
    engine::Task RemoveKey(int key);
    engine::Task CrossMarkerOn();
    void ChatAMessage(const std::string& message);
    engine::GameObject* SpawnPopup(const engine::Template& popup);
    void CloseWebsockets();

    // Bound to HUD controls.
    void TurnOnMarker();
    void ToggleChat();
    void PlayerChatMessages();
    void TogglePause();
    void SwapScoreEnabled();

    // The record of an id, or null when the table has none.
    SoldierData* FindRecord(int id);

    // The scoreboard's label of an entry: the team's name for −1 and −2, the player's name
    // otherwise; empty for an id without a record.
    std::string ScoreLabel(int key) const;

private:
    // The pause popup this manager opened, while it is open.
    engine::Ref<engine::GameObject> pausePopup;

    engine::GameObject* SpawnBotBody(int index);
    void UpdateHiddenHudKeys();
    void UpdatePauseKey();
    void ShowScoreboard(bool shown);
    void UpdateOfflineScoreboard();
    void UpdateResultBanner();
    void UpdateDisconnectTimeout();
    void UpdateChatField();
    void CreateRemoteSoldier(int key, int soldierCountry, int playerTeam, engine::Vector3 position);
    // Remote soldiers seen walking, so that the console says once per soldier that it moves.
    std::map<int, bool> seenMoving;
};

// The match manager on "NetworkMaster" of the running scene, or null outside a match.
NetworkManager* FindNetworkManager(engine::World& world);

}  // namespace kestrune
