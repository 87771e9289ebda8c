#include "src/frontend/Popup.h"

#include <algorithm>
#include <stdexcept>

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
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchContext.h"
#include "src/frontend/SceneIndexes.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {
// The window's measures in its parent's units: the message box, the buttons and the room around them.
constexpr float windowWidth = 520;
constexpr float messageWidth = 480;
constexpr float topPadding = 28;
constexpr float messageGap = 22;
constexpr float buttonHeight = 48;
constexpr float buttonPitch = 60;
constexpr float bottomPadding = 24;
constexpr float screenMargin = 20;

int ShownButtons(const std::vector<engine::Ref<engine::Button>>& buttons) {
    int n = 0;
    for (const auto& b : buttons)
        if (b && b->gameObject().activeSelf()) ++n;
    return n;
}

// The height the parent leaves the window, or none when it has no rectangle of its own.
float Room(engine::GameObject& window) {
    engine::Transform* parent = window.transform().parent();
    if (!parent || !parent->gameObject().GetComponent<engine::RectTransform>()) return 0;
    return std::max(0.0f, engine::RectOf(parent->gameObject()).rect().height - 2 * screenMargin);
}
}  // namespace

void Popup::LateUpdate() {
    const std::string text = optionalText1 ? optionalText1->text : std::string();
    if (text != laidOutText || ShownButtons(buttons) != laidOutButtons || Room(gameObject()) != laidOutRoom) LayOut();
}

void Popup::LayOut() {
    // A window is a UI object; a bare Popup (a test's, a script's) has nothing to arrange.
    if (!gameObject().GetComponent<engine::RectTransform>()) return;
    laidOutText = optionalText1 ? optionalText1->text : std::string();
    laidOutButtons = ShownButtons(buttons);
    laidOutRoom = Room(gameObject());

    float lineHeight = 30;
    float need = lineHeight;
    if (optionalText1 && optionalText1->font) {
        const float size = static_cast<float>(optionalText1->fontSize);
        lineHeight = optionalText1->font->LineHeight(size);
        need = std::max(lineHeight,
                        optionalText1->font->LayOut(laidOutText, size, optionalText1->bold(), messageWidth).size.y);
    }
    const float buttonsHeight =
        laidOutButtons > 0 ? messageGap + buttonHeight + buttonPitch * static_cast<float>(laidOutButtons - 1) : 0;
    const float chrome = topPadding + buttonsHeight + bottomPadding;
    // A message taller than the room scrolls inside its box; the box keeps at least one line.
    float view = need;
    if (laidOutRoom > 0 && chrome + view > laidOutRoom) view = std::max(lineHeight, laidOutRoom - chrome);
    const float height = chrome + view;

    engine::RectOf(gameObject()).sizeDelta = {windowWidth, height};
    if (messageView) {
        engine::RectTransform& box = engine::RectOf(messageView->gameObject());
        box.anchorMin = box.anchorMax = box.pivot = {0.5f, 1};
        box.sizeDelta = {messageWidth, view};
        box.SetAnchoredPosition({0, -topPadding});
        if (messageView->content) messageView->content->sizeDelta.y = need;
        messageView->SetVerticalNormalizedPosition(1);
    }
    float top = topPadding + view + messageGap;
    for (const auto& b : buttons) {
        if (!b || !b->gameObject().activeSelf()) continue;
        engine::RectTransform& r = engine::RectOf(b->gameObject());
        r.anchorMin = r.anchorMax = r.pivot = {0.5f, 1};
        r.SetAnchoredPosition({0, -top});
        top += buttonPitch;
    }
}

void Popup::ShowMessage(const std::string& text) {
    if (!optionalText1) throw std::runtime_error("no message label");
    optionalText1->text = text;
    if (auto link = PopupLink(text)) {
        embedLink = *link;
    } else {
        if (!primaryButton) throw std::runtime_error("no link button");
        // Hidden at once: the window closes up around the buttons left before it is drawn.
        primaryButton->gameObject().SetActive(false);
        engine::Destroy(&primaryButton->gameObject());
    }
    LayOut();
}

void Popup::Start() {
    LayOut();
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    if (!isDisconnect) return;
    MatchContext* manager = FindMatchContext(gameObject().world());
    // A bot-steered client rejoins on its own instead of waiting for someone to press a button.
    if (manager && manager->player && manager->player->useBotControls && MyPlayerPrefs::GetInt("rejoin") == 1)
        ChangeScene(1);
}

void Popup::ChangeScene(int index) {
    MatchContext* manager = FindMatchContext(gameObject().world());
    if (manager && !manager->isSinglePlayer) manager->CloseWebsockets();
    engine::World* world = &gameObject().world();
    auto leave = [world, index] {
        MyPlayerPrefs::SetInt("playAdsTimer", MyPlayerPrefs::GetInt("playAdsTimer") + 1);
        world->LoadScene(index);
    };
    // An offline match shows its results first; the popup goes, and the results' Continue leaves.
    if (index == mainMenuSceneIndex && !isDisconnect && manager && manager->isSinglePlayer &&
        manager->resultsBeforeLeaving && manager->resultsBeforeLeaving(leave)) {
        DismissPopup();
        return;
    }
    leave();
}

void Popup::ReloadCurrentScene() {
    if (MatchContext* manager = FindMatchContext(gameObject().world())) manager->CloseWebsockets();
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
    if (MatchContext* manager = FindMatchContext(gameObject().world())) {
        manager->paused = false;
        if (manager->Hud().chatInput) manager->Hud().chatInput->DeactivateInputField();
    }
    DismissPopup();
}

}  // namespace kestrune
