#include "src/match/NetworkManager.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "src/match/BotPlayer.h"
#include "src/match/HudControls.h"
#include "src/match/Map.h"
#include "src/match/MatchSeed.h"
#include "src/match/NativeWebsocket.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

NetworkManager* FindNetworkManager(engine::World& world) {
    engine::GameObject* master = world.Find("NetworkMaster");
    return master ? master->GetComponent<NetworkManager>() : nullptr;
}

engine::GameObject* NetworkManager::SpawnBotBody(int index) {
    // Each bot appears apart from the others: a crowd of bodies made in one place would overlap
    // pairwise in the physics world until the respawn moves them, which costs time quadratic in
    // their number. The respawn right after places them anyway.
    const engine::Vector3 apart{0, -500.0f - 10.0f * static_cast<float>(index), 0};
    return engine::Instantiate(playerPrefab, apart, engine::Quaternion::identity());
}

void NetworkManager::Awake() {
    engine::Random::InitState(MatchStartSeed());
    isSinglePlayer = MyPlayerPrefs::GetInt("singlePlayer") == 1;
    if (player) player->useBotControls = MyPlayerPrefs::GetInt("bot") == 1 || BotPlayerForThisRun();
    engine::Log::Write(MyPlayerPrefs::GetString("ip"));
    isMobile = CustomFunctions::GetIsMobile();
    if (!isMobile)
        for (auto& o : Hud().mobileUI) RemoveObject(o.get());
    playerInformation.clear();
    playerId = -1;
    if (player) {
        player->playerId = -1;
        player->sensitivity *= MyPlayerPrefs::GetFloat("sensitivity") * 2.1f + 0.2f;
    }
}

void NetworkManager::Start() {
    if (isSinglePlayer) {
        StartLocalGame();
        return;
    }
    Hud().ShowLoading(CustomFunctions::TranslateText("Connecting to") + " " + MyPlayerPrefs::GetString("ip") + "…");
    auto url = ConnectUrlFromSettings(localNetworking);
    if (!url) {
        // A host from a server list or a hand-edited file that is not a plain host:port never reaches
        // a URL; the match waits on its loading screen as it would for a server that never answers.
        engine::Log::Write(url.error().message);
        return;
    }
    u = *url;
    if (!nativeWeb) nativeWeb = gameObject().AddComponent<NativeWebsocket>();
    nativeWeb->networkMaster = this;
    nativeWeb->u = u;
    nativeWeb->Connect();
}

void NetworkManager::StartLocalGame() {
    if (player) player->EnableMainCamera();
    RemoveObjectOf(Hud().timerText.get());
    RemoveObjectOf(Hud().gameFinishedImage.get());
    if (Hud().chatInput && Hud().chatInput->transform().parent())
        RemoveObject(&Hud().chatInput->transform().parent()->gameObject());

    const int localId = MyPlayerPrefs::GetInt("alliance") == 2 ? 1 : 0;
    if (player) player->playerId = localId;
    ReceivedId(localId, MyPlayerPrefs::GetInt("spMap"), MyPlayerPrefs::GetInt("spGameMode"));

    playerInformation[localId].player = player;
    if (player) player->RespawnPlayer();

    // The lobby never stores more than 25; a hand-edited file asking for millions would hang the start.
    for (int i = 1; i <= std::min(MyPlayerPrefs::GetInt("botCount"), maxOfflineBots); ++i) {
        const int key = localId == 1 ? i + 1 : i;
        playerInformation[key].playerName = CustomFunctions::TranslateText("Bot") + "_" + std::to_string(i);
        engine::GameObject* spawned = playerPrefab ? SpawnBotBody(i) : nullptr;
        SoldierAnimator* bot = spawned ? spawned->GetComponent<SoldierAnimator>() : nullptr;
        if (!bot) {
            engine::Log::Write("the soldier template has no SoldierAnimator");
            continue;
        }
        SetUpLocalBot(*bot, key);
    }
    if (player) player->StartGame();
}

void NetworkManager::SetUpLocalBot(SoldierAnimator& bot, int key) {
    playerInformation[key].player = &bot;
    bot.soldierCountry = static_cast<SoldierCountry>(key % 2);
    bot.playerId = key;
    bot.masterController = this;
    bot.playerTeam = key % 2;
    bot.isLocalBot = true;
    bot.useBotControls = true;
    bot.RespawnPlayer();
    bot.AssignSkin();
    bot.PickRandomWeapon();
    bot.randomBotRotation = 1;
}

void NetworkManager::ReceivedId(int id, int mapNum, int mode) {
    if (id == idClientTooOld || id == idServerFull) {
        if (!gameStopped) SpawnPopup(id == idClientTooOld ? oldVersionPrefab : maxoutPrefab);
        gameStopped = true;
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
        return;
    }
    if (id == playerId) return;
    // A map number this scene does not have would leave the match without spawn points.
    if (mapNum < 0 || mapNum >= static_cast<int>(maps.size())) {
        engine::Log::Write("unknown map " + std::to_string(mapNum) + ", playing map 0");
        mapNum = 0;
    }
    gameMode = mode;
    playerId = id;
    mapId = mapNum;
    for (int i = 0; i < static_cast<int>(maps.size()); ++i) {
        if (i == mapId) {
            map = maps[i];
        } else if (maps[i]) {
            RemoveObject(&maps[i]->gameObject());
        }
    }
}

engine::GameObject* NetworkManager::SpawnPopup(const engine::Template& popup) {
    if (!popup) return nullptr;
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    engine::GameObject* spawned = engine::Instantiate(popup, canvas ? &canvas->transform() : nullptr);
    if (spawned) spawned->transform().SetLocalPosition({0, 0, 0});
    return spawned;
}

}  // namespace kestrune
