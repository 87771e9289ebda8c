#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/frontend/CustomFunctions.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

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

void NetworkManager::ResetTriggers() {
    if (player) {
        player->shootingCumulationDelta = 0;
        player->damagedTargets.clear();
    }
    cannotChangeLatest = false;
    killerId = -1;
    latestMessage.clear();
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

void NetworkManager::CloseWebsockets() {
    // Nothing to close until the transport exists: offline matches never open one.
}

}  // namespace kestrune
