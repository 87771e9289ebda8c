#include "src/match/NetworkManager.h"

#include <algorithm>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/frontend/CustomFunctions.h"
#include "src/match/Map.h"
#include "src/match/MatchSeed.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {

void SetShown(engine::Component* c, bool shown) {
    if (c) c->SetEnabled(shown);
}

void DestroyObjectOf(engine::Component* c) {
    if (c) engine::Destroy(&c->gameObject());
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) { return ch == ' '; });
}

// The state line separates its fields with these; a chat line holding one would break the line.
constexpr std::string_view wireSeparators = "|=+&";

}  // namespace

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

SoldierData* NetworkManager::FindRecord(int id) {
    auto it = playerInformation.find(id);
    return it == playerInformation.end() ? nullptr : &it->second;
}

void NetworkManager::Awake() {
    engine::Random::InitState(MatchStartSeed());
    isSinglePlayer = MyPlayerPrefs::GetInt("singlePlayer") == 1;
    if (player) player->useBotControls = MyPlayerPrefs::GetInt("bot") == 1;
    engine::Log::Write(MyPlayerPrefs::GetString("ip"));
    isMobile = CustomFunctions::GetIsMobile();
    if (!isMobile)
        for (auto& o : mobileUI)
            if (o) engine::Destroy(o.get());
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
    if (loadingScreen)
        loadingScreen->transform().SetPosition({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0});
    // The connection itself belongs to the transport, which this build does not have yet.
    engine::Log::Write("online play is not available in this build");
}

void NetworkManager::StartLocalGame() {
    if (player) player->EnableMainCamera();
    DestroyObjectOf(timerText.get());
    DestroyObjectOf(gameFinishedImage.get());
    if (chatInput && chatInput->transform().parent()) engine::Destroy(&chatInput->transform().parent()->gameObject());

    const int localId = MyPlayerPrefs::GetInt("alliance") == 2 ? 1 : 0;
    if (player) player->playerId = localId;
    ReceivedId(localId, MyPlayerPrefs::GetInt("spMap"), MyPlayerPrefs::GetInt("spGameMode"));

    playerInformation[localId].player = player;
    if (player) player->RespawnPlayer();

    // The lobby never stores more than 25; a hand-edited file asking for millions would hang the start.
    for (int i = 1; i <= std::min(MyPlayerPrefs::GetInt("botCount"), maxOfflineBots); ++i) {
        const int key = localId == 1 ? i + 1 : i;
        SoldierData& record = playerInformation[key];
        engine::GameObject* spawned = playerPrefab ? SpawnBotBody(i) : nullptr;
        SoldierAnimator* bot = spawned ? spawned->GetComponent<SoldierAnimator>() : nullptr;
        record.playerName = CustomFunctions::TranslateText("Bot") + "_" + std::to_string(i);
        if (!bot) {
            engine::Log::Write("the soldier template has no SoldierAnimator");
            continue;
        }
        record.player = bot;
        bot->soldierCountry = static_cast<SoldierCountry>(key % 2);
        bot->playerId = key;
        bot->masterController = this;
        bot->playerTeam = key % 2;
        bot->isLocalBot = true;
        bot->useBotControls = true;
        bot->RespawnPlayer();
        bot->AssignSkin();
        bot->PickRandomWeapon();
        bot->randomBotRotation = 1;
    }
    if (player) player->StartGame();
}

void NetworkManager::ReceivedId(int id, int mapNum, int mode) {
    if (id == -3 || id == -2) {
        if (!gameStopped) SpawnPopup(id == -3 ? oldVersionPrefab : maxoutPrefab);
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
            engine::Destroy(&maps[i]->gameObject());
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

void NetworkManager::Update() {
    UpdateHiddenHudKeys();
    if (isSinglePlayer) UpdateOfflineScoreboard();
    if (!isSinglePlayer) UpdateResultBanner();
    if (isMobile) {
        if (fireLeft) {
            auto p = fireLeft->transform().position();
            fireLeftPoint = {p.x, p.y};
        }
        if (fireRight) {
            auto p = fireRight->transform().position();
            fireRightPoint = {p.x, p.y};
        }
    }
    if (!isSinglePlayer) UpdateDisconnectTimeout();
    if (gameStopped) return;

    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && !paused) {
        SpawnPopup(pausePrefab);
        paused = true;
    }
    if (!isSinglePlayer) UpdateChatField();
    if (!isMobile) {
        const bool held = engine::Input::GetKey(engine::KeyCode::Tab);
        SetShown(score1.get(), held);
        SetShown(score2.get(), held);
    }
}

void NetworkManager::UpdateHiddenHudKeys() {
    using engine::KeyCode;
    if (!(engine::Input::GetKey(KeyCode::H) && engine::Input::GetKey(KeyCode::I) && engine::Input::GetKey(KeyCode::D)))
        return;
    // Clears the screen for recordings; nothing brings the HUD back within this match.
    if (smallMap) smallMap->gameObject().SetActive(false);
    if (bigMap) bigMap->gameObject().SetActive(false);
    if (ammoTex) ammoTex->transform().SetPosition(ammoTex->transform().position() + engine::Vector3{0, 10000, 0});
    if (chatParent) {
        chatParent->SetActive(false);
        if (timerText) timerText->gameObject().SetActive(false);
    }
    if (crossHair) {
        auto p = crossHair->transform().position();
        crossHair->transform().SetPosition({p.x, 1023100, p.z});
    }
}

void NetworkManager::UpdateOfflineScoreboard() {
    if (score1) score1->text.clear();
    if (score2) score2->text.clear();
    int t1 = 0, t2 = 0;
    std::vector<std::pair<int, int>> team1, team2;
    for (const auto& [id, record] : playerInformation) {
        // The soldier's own id decides the side, as the set-up gave it.
        const int soldierId = record.player ? record.player->playerId : id;
        if (soldierId % 2 == 0) {
            t1 += record.score;
            team1.emplace_back(id, record.score);
        } else {
            t2 += record.score;
            team2.emplace_back(id, record.score);
        }
    }
    team1.insert(team1.begin(), {-1, t1});
    team2.insert(team2.begin(), {-2, t2});
    IterateKeyValuePair(team1);
    IterateKeyValuePair(team2);
}

void NetworkManager::IterateKeyValuePair(const std::vector<std::pair<int, int>>& dic) {
    for (const auto& [key, value] : dic) {
        std::string label;
        if (key == -1) {
            label = CustomFunctions::TranslateText("Team 1");
            totalScore1 = value;
        } else if (key == -2) {
            label = CustomFunctions::TranslateText("Team 2");
            totalScore2 = value;
        } else if (key == playerId) {
            label = MyPlayerPrefs::GetString("playerName");
        } else if (const SoldierData* record = FindRecord(key)) {
            label = record->playerName;
        }
        if (key == playerId) {
            if (score1) {
                // Appended piece by piece: g++ 12 warns falsely on a chain of temporaries here.
                std::string& column = score1->text;
                column += '(';
                column += CustomFunctions::TranslateText("You");
                column += ") ";
                column += label;
                column += '\n';
            }
            if (!isSinglePlayer && value > deltaPlayerScore && localData) localData->AddMatchExperience(5);
            deltaPlayerScore = value;
        } else if (!label.empty() && score1) {
            score1->text += label + "\n";
        }
        // The own row is always listed, even under an empty player name.
        if ((!label.empty() || key == playerId) && score2) score2->text += std::to_string(value) + "\n";
    }
    if (score1) score1->text += "\n";
    if (score2) score2->text += "\n";
}

void NetworkManager::UpdateResultBanner() {
    if (!gameFinishedImage) return;
    auto& banner = gameFinishedImage->transform();
    if (gameTimer < 0) {
        banner.SetPosition({engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0});
        const bool ownTeamOne = playerId % 2 == 0;
        const int own = ownTeamOne ? totalScore1 : totalScore2;
        const int other = ownTeamOne ? totalScore2 : totalScore1;
        std::string text;
        engine::Color colour;
        if (own > other) {
            text = "Victory!";
            colour = {0, 1, 0, 0.7f};
        } else if (own < other) {
            text = "Defeat";
            colour = {1, 0, 0, 0.7f};
        } else {
            text = "Draw match";
            colour = {0.3f, 0.3f, 0.3f, 0.7f};
        }
        gameFinishedImage->color = colour;
        if (banner.childCount() > 0)
            if (auto* label = banner.GetChild(0)->gameObject().GetComponent<engine::Text>())
                label->text = CustomFunctions::TranslateText(text);
    } else {
        banner.SetPosition({9000, engine::Screen::height() * 0.5f, 0});
    }
}

void NetworkManager::UpdateDisconnectTimeout() {
    deltaLatency += engine::Time::deltaTime();
    const bool lost =
        deltaLatency > 7 && (!firstTime || (deltaLatency > 10 && (isMobile || MyPlayerPrefs::GetInt("hidecam") == 1)));
    if (lost) {
        if (!gameStopped) SpawnPopup(disconnectPrefab);
        gameStopped = true;
    }
}

void NetworkManager::UpdateChatField() {
    if (!chatInput) return;
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::T)) chatInput->ActivateInputField();
    if (Input::GetKeyDown(KeyCode::Escape)) chatInput->DeactivateInputField();
    if (Input::GetKeyDown(KeyCode::Return)) {
        PlayerChatMessages();
        if (!isMobile) chatInput->SetText("");
        chatInput->DeactivateInputField();
    }
    if (!isMobile && !chatInput->text().empty() && !chatInput->isFocused()) chatInput->SetText("");
    if (chatInput->text().empty() && Input::GetKey(KeyCode::Space)) chatInput->DeactivateInputField();
    std::string cleaned = chatInput->text();
    std::erase_if(cleaned, [](char c) { return wireSeparators.find(c) != std::string_view::npos; });
    if (cleaned != chatInput->text()) chatInput->SetText(cleaned);
}

void NetworkManager::ChatAMessage(const std::string& message) {
    if (cannotChangeLatest) return;
    latestMessage = message;
    if (chatInput) chatInput->SetText("");
}

void NetworkManager::PlayerChatMessages() {
    if (chatInput && !IsBlank(chatInput->text()))
        ChatAMessage(MyPlayerPrefs::GetString("playerName") + ": " + chatInput->text());
}

void NetworkManager::ResetTriggers() {
    if (player) {
        player->shootingCumulationDelta = 0;
        player->damagedTargets.clear();
    }
    cannotChangeLatest = false;
    killerId = -1;
    latestMessage.clear();
}

engine::Task NetworkManager::CrossMarkerOn() {
    SetShown(hitMarkerDisplay.get(), true);
    float elapsed = 0;
    while (elapsed < 0.07f) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    SetShown(hitMarkerDisplay.get(), false);
    if (hitMarker) hitMarker->Play();
}

engine::Task NetworkManager::DelayedRespawn() {
    co_await engine::NextFrame();
    const float wait = playerId % 2 == 0 ? 0.012f : 0.25f;
    float elapsed = 0;
    while (elapsed < wait) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    if (player) player->RespawnPlayer();
}

engine::Task NetworkManager::RemoveKey(int key) {
    // The table is being walked when a departure is found; dropping the record waits a frame.
    co_await engine::NextFrame();
    playerInformation.erase(key);
}

void NetworkManager::TurnOnMarker() { StartTask(CrossMarkerOn()); }

void NetworkManager::TogglePause() {
    if (paused) return;
    SpawnPopup(pausePrefab);
    paused = true;
}

void NetworkManager::SwapScoreEnabled() {
    if (score1) score1->SetEnabled(!score1->enabled());
    if (score2) score2->SetEnabled(!score2->enabled());
}

void NetworkManager::ToggleChat() {
    const bool wasOn = chatOn;
    chatOn = !chatOn;
    if (!chatParent) return;
    const float shift = 300.0f * engine::Screen::width() / 1200.0f;
    auto& t = chatParent->transform();
    t.SetPosition(t.position() + engine::Vector3{0, wasOn ? shift : -shift, 0});
}

void NetworkManager::CloseWebsockets() {
    // Nothing to close until the transport exists: offline matches never open one.
}

}  // namespace kestrune
