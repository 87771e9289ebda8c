/*
 * Runs the match's per-frame input and HUD work, plus small HUD and map helpers that other code
 * calls. Update first handles the HUD-hiding keys and the score or result display, then the touch
 * button positions and, online, the disconnect timeout; a stopped game ends the frame there,
 * before the pause, chat and scoreboard keys. The pause state is the pair paused and pausePopup,
 * set both by the Escape key and by TogglePause. HUD elements may be absent, so they are tested
 * before use.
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
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

void NetworkManager::Update() {
    UpdateHiddenHudKeys();
    if (isSinglePlayer) UpdateOfflineScoreboard();
    if (!isSinglePlayer) UpdateResultBanner();
    if (isMobile) {
        // The fire buttons' screen points are read again every frame, so the stored points follow
        // the buttons if they move.
        if (Hud().fireLeft) {
            auto p = Hud().fireLeft->transform().position();
            Hud().fireLeftPoint = {p.x, p.y};
        }
        if (Hud().fireRight) {
            auto p = Hud().fireRight->transform().position();
            Hud().fireRightPoint = {p.x, p.y};
        }
    }
    if (!isSinglePlayer) UpdateDisconnectTimeout();
    // Everything above still runs once the game has stopped; the keys below no longer respond.
    if (gameStopped) return;

    UpdatePauseKey();
    if (!isSinglePlayer) UpdateChatField();
    // Tab sets the visibility anew every frame, so off mobile a change made by SwapScoreEnabled
    // lasts only until the next Update. On mobile nothing here overrides it.
    if (!isMobile) ShowScoreboard(engine::Input::GetKey(engine::KeyCode::Tab));
}

void NetworkManager::UpdateHiddenHudKeys() {
    using engine::KeyCode;
    // All three keys must be down in the same frame; the order in which they were pressed does not
    // matter.
    if (!(engine::Input::GetKey(KeyCode::H) && engine::Input::GetKey(KeyCode::I) && engine::Input::GetKey(KeyCode::D)))
        return;
    // Clears the screen for recordings; nothing brings the HUD back within this match.
    if (Hud().smallMap) Hud().smallMap->gameObject().SetActive(false);
    if (Hud().bigMap) Hud().bigMap->gameObject().SetActive(false);
    if (Hud().ammoTex)
        Hud().ammoTex->transform().SetPosition(Hud().ammoTex->transform().position() + engine::Vector3{0, 10000, 0});
    if (Hud().chatParent) {
        Hud().chatParent->SetActive(false);
        if (Hud().timerText) Hud().timerText->gameObject().SetActive(false);
    }
    // The soldier places the crosshair every frame; hudHidden keeps it where this puts it.
    hudHidden = true;
    if (Hud().crossHair) {
        auto p = Hud().crossHair->transform().position();
        // The height is set outright rather than added to, so repeating this while the keys are
        // held leaves the crosshair in the same place.
        Hud().crossHair->transform().SetPosition({p.x, 1023100, p.z});
    }
    // The rest of the screen goes too: the phone's controls and buttons, the chat line, the
    // scoreboard and the get-in button.
    for (auto& o : Hud().mobileUI)
        if (o) o->SetActive(false);
    if (Hud().chatInput && Hud().chatInput->transform().parent())
        Hud().chatInput->transform().parent()->gameObject().SetActive(false);
    // The list names its element type because the entries point to different component classes and
    // share only the base.
    for (engine::Component* c :
         std::initializer_list<engine::Component*>{Hud().score1.get(), Hud().score2.get(), Hud().scoreBackground.get(),
                                                   Hud().vehicleRidingButton.get(), Hud().hitMarkerDisplay.get()})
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
        // The reference and the flag are reset together, so the next Escape takes the first branch
        // and opens a new popup.
        pausePopup = nullptr;
        paused = false;
    }
}

void NetworkManager::ShowScoreboard(bool shown) {
    SetShown(Hud().score1.get(), shown);
    SetShown(Hud().score2.get(), shown);
    SetShown(Hud().scoreBackground.get(), shown);
}

engine::Task NetworkManager::CrossMarkerOn() {
    SetShown(Hud().hitMarkerDisplay.get(), true);
    float elapsed = 0;
    // The marker stays for whole frames until at least 0.07 seconds have passed: at 60 frames a
    // second that is five frames, about 0.083 seconds, since four reach only 0.067. One longer
    // frame is enough by itself.
    while (elapsed < 0.07f) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
    }
    SetShown(Hud().hitMarkerDisplay.get(), false);
    if (Hud().hitMarker) Hud().hitMarker->Play();
}

void NetworkManager::TurnOnMarker() { StartTask(CrossMarkerOn()); }

void NetworkManager::RideVehicle() {
    if (SoldierAnimator* s = player.get()) s->RideVehicle();
}

const std::vector<engine::Ref<engine::GameObject>>& NetworkManager::SpawnPoints() const {
    // The result is a reference, so without a map it needs something that outlives the call; the
    // static empty list provides it and callers can loop without a test.
    static const std::vector<engine::Ref<engine::GameObject>> none;
    return map ? map->spawnpoints : none;
}

// Unlike SpawnPoints, this returns null when there is no map, so callers must test the result.
const std::vector<engine::Ref<TankController>>* NetworkManager::Tanks() const { return map ? &map->tanks : nullptr; }

void NetworkManager::TogglePause() {
    // Despite its name this only opens the pause popup; while paused it does nothing, which keeps
    // a second popup from being stacked on the first.
    if (paused) return;
    pausePopup = SpawnPopup(pausePrefab);
    paused = true;
}

void NetworkManager::SwapScoreEnabled() { ShowScoreboard(!(Hud().score1 && Hud().score1->enabled())); }

}  // namespace kestrune
