#include "src/frontend/Popup.h"

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

void Popup::Start() {
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    if (!isDisconnect) return;
    NetworkManager* manager = FindNetworkManager(gameObject().world());
    // A bot-steered client rejoins on its own instead of waiting for someone to press a button.
    if (manager && manager->player && manager->player->useBotControls && MyPlayerPrefs::GetInt("rejoin") == 1)
        ChangeScene(1);
}

void Popup::ChangeScene(int index) {
    if (NetworkManager* manager = FindNetworkManager(gameObject().world()); manager && !manager->isSinglePlayer)
        manager->CloseWebsockets();
    MyPlayerPrefs::SetInt("playAdsTimer", MyPlayerPrefs::GetInt("playAdsTimer") + 1);
    gameObject().world().LoadScene(index);
}

void Popup::ReloadCurrentScene() {
    if (NetworkManager* manager = FindNetworkManager(gameObject().world())) manager->CloseWebsockets();
    engine::World& world = gameObject().world();
    world.LoadScene(world.activeSceneIndex());
}

void Popup::GoToLink() {
    // The opener refuses anything but http and https, so a message cannot launch other handlers.
    engine::Platform::OpenURL(embedLink);
}

void Popup::DismissPopup() { engine::Destroy(&gameObject()); }

void Popup::ResumeGame() {
    engine::Cursor::SetLockState(engine::CursorLockMode::Locked);
    if (NetworkManager* manager = FindNetworkManager(gameObject().world())) {
        manager->paused = false;
        if (manager->chatInput) manager->chatInput->DeactivateInputField();
    }
    DismissPopup();
}

}  // namespace kestrune
