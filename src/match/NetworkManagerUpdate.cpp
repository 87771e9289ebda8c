/*
 * Runs the per-frame screen side of a match: HUD keys, pause popup, scoreboard display and hit
 * marker. Update calls its steps in a fixed order, and those after the gameStopped check end with
 * the match. UpdatePauseKey and TogglePause share the pause state through paused and pausePopup,
 * which are set together. The hit marker runs as a task of its own over several frames.
 */
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/frontend/Popup.h"
#include "src/match/HudControls.h"
#include "src/match/NetworkManager.h"

namespace kestrune {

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
    // The hidden-HUD keys, offline scores, result banner, fire-button points and disconnect
    // timeout come before this check and so go on after the match has stopped; pause, chat and Tab
    // do not.
    if (gameStopped) return;

    UpdatePauseKey();
    if (!isSinglePlayer) UpdateChatField();
    // Passes the held state on each frame, so the board shows just while Tab is down.
    if (!isMobile) ShowScoreboard(engine::Input::GetKey(engine::KeyCode::Tab));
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
    // The soldier places the crosshair every frame; hudHidden keeps it where this puts it.
    hudHidden = true;
    if (crossHair) {
        auto p = crossHair->transform().position();
        // This height is absolute, so repeating it while the keys stay held changes nothing;
        // ammoTex above is moved by an offset instead.
        crossHair->transform().SetPosition({p.x, 1023100, p.z});
    }
    // The rest of the screen goes too: the phone's controls and buttons, the chat line, the
    // scoreboard and the get-in button.
    for (auto& o : mobileUI)
        if (o) o->SetActive(false);
    if (chatInput && chatInput->transform().parent()) chatInput->transform().parent()->gameObject().SetActive(false);
    for (engine::Component* c : std::initializer_list<engine::Component*>{
             score1.get(), score2.get(), scoreBackground.get(), vehicleRidingButton.get(), hitMarkerDisplay.get()})
        if (c) c->gameObject().SetActive(false);
}

void NetworkManager::UpdatePauseKey() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (!paused) {
        pausePopup = SpawnPopup(pausePrefab);
        paused = true;
    } else if (pausePopup) {
        // Escape again does what the popup's resume button does.
        if (auto* popup = pausePopup->GetComponent<Popup>())
            popup->ResumeGame();
        else
            engine::Destroy(pausePopup.get());
        pausePopup = nullptr;
        paused = false;
    }
}

void NetworkManager::ShowScoreboard(bool shown) {
    SetShown(score1.get(), shown);
    SetShown(score2.get(), shown);
    SetShown(scoreBackground.get(), shown);
}

engine::Task NetworkManager::CrossMarkerOn() {
    SetShown(hitMarkerDisplay.get(), true);
    float elapsed = 0;
    // Time is counted in whole frames: at 0.02 s each, the marker hides after the fourth, at 0.08
    // s. hitMarker plays only then.
    while (elapsed < 0.07f) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    SetShown(hitMarkerDisplay.get(), false);
    if (hitMarker) hitMarker->Play();
}

void NetworkManager::TurnOnMarker() { StartTask(CrossMarkerOn()); }

// Only opens the pause popup; a call while paused changes nothing, so no second popup is stacked
// on the first.
void NetworkManager::TogglePause() {
    if (paused) return;
    pausePopup = SpawnPopup(pausePrefab);
    paused = true;
}

// score1 stands for all three parts; without it the board counts as hidden and this asks to show
// it. On desktop a running match sets the board from Tab again in the next Update.
void NetworkManager::SwapScoreEnabled() { ShowScoreboard(!(score1 && score1->enabled())); }

}  // namespace kestrune
