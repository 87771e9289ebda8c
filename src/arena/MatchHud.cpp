/*
 * Turns what the match asks of its HUD into widget state, skipping widgets that do not exist. The
 * wishes for crosshair and ammunition are stored apart from the covers, and ApplyAim combines them
 * after each change, so the order of requests and covers does not matter.
 */
#include "src/arena/MatchHud.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

namespace kestrune {

bool MatchHud::ChatFocused() const { return chatInput && chatInput->isFocused(); }

bool MatchHud::ChatEmpty() const { return !chatInput || chatInput->text().empty(); }

void MatchHud::ShowHealth(float fraction) {
    // Alpha rises as health falls: a fraction of 0.25 gives 0.7 * 0.75 = 0.525.
    if (healthDisplay) healthDisplay->color = {1, 2, 3, 0.7f * (1 - fraction)};
}

void MatchHud::ShowAim(bool shown) {
    aimWanted = ammoWanted = shown;
    ApplyAim();
}

void MatchHud::ShowAmmo(bool shown) {
    ammoWanted = shown;
    ApplyAim();
}

void MatchHud::CoverView(Cover by, bool covered) {
    const auto bit = static_cast<unsigned>(by);
    // Each cover has its own bit, so covering twice is harmless: with both set (3), removing
    // DeathCard leaves 2 and the view stays covered.
    covers = covered ? covers | bit : covers & ~bit;
    ApplyAim();
}

void MatchHud::ApplyAim() {
    if (crossHair) crossHair->SetActive(aimWanted && covers == 0);
    if (ammoTex) ammoTex->SetEnabled(ammoWanted && covers == 0);
}

void MatchHud::ShowLoading(const std::string& caption) {
    if (!loadingScreen) return;
    engine::GameObject& screen = loadingScreen->gameObject();
    // Its anchors fill the canvas: with no offset it covers every pixel, whatever the window's shape.
    engine::RectOf(screen).SetAnchoredPosition({0, 0});
    screen.transform().SetAsLastSibling();
    engine::Text* text = nullptr;
    // Found by name, so a later call changes the caption instead of adding a second label.
    if (engine::Transform* kept = screen.transform().Find("LoadingText"))
        text = kept->gameObject().GetComponent<engine::Text>();
    if (!text)
        text = engine::ui::MakeText(screen.transform(), "LoadingText", engine::ui::Layout::Centered({900, 60}), "", 28,
                                    engine::TextAnchor::MiddleCenter, {0.85f, 0.87f, 0.9f, 1});
    text->text = caption;
}

}  // namespace kestrune
