/*
 * Shows an advert in a full-screen window and reports whether it ran to its end. ShowAdvertPanel
 * builds the canvas, picks the texts and picture, and attaches an AdvertPanel holding the duration
 * and the caller's callback. After that Update counts the time and the close button calls Close.
 * Both paths meet in Finish, which takes the window down and calls back with true or false.
 */
#include "src/frontend/AdvertPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Adverts.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/profile/CustomFunctions.h"

namespace kestrune {

namespace {

// Above every screen and popup of the game.
constexpr int panelSortingOrder = 1000;

struct Picture {
    const char* name;
    const char* caption;
    engine::Color color;
};

// The pictures an advert can name: the maps, in the lobby's colours, and the two modes.
const Picture pictures[] = {
    {"map0", "Shipment", {0.45f, 0.38f, 0.3f, 1}},    {"map1", "Warehouse", {0.32f, 0.34f, 0.38f, 1}},
    {"map2", "Town", {0.4f, 0.3f, 0.28f, 1}},         {"map3", "Desert", {0.7f, 0.58f, 0.35f, 1}},
    {"map4", "Village", {0.3f, 0.45f, 0.28f, 1}},     {"mode0", "TDM", {0.55f, 0.2f, 0.15f, 1}},
    {"mode1", "TDM (Hard)", {0.35f, 0.12f, 0.1f, 1}},
};

// An unknown or empty picture name gets the title card. That card is static because the function
// returns a reference, which must outlive the call.
const Picture& PictureNamed(const std::string& name) {
    static const Picture title{"", "Kestrune", {0.2f, 0.3f, 0.5f, 1}};
    for (const Picture& p : pictures)
        if (name == p.name) return p;
    return title;
}

}  // namespace

void AdvertPanel::Update() {
    // Unscaled time keeps the countdown running even when the game's time scale is 0.
    elapsed += engine::Time::unscaledDeltaTime();
    // Rounded up so that 0 appears only at the end: with a duration of 5 and 3.2 elapsed, 1.8 is
    // left and 2 is shown. The max stops a late last frame from giving a negative number.
    const int left = static_cast<int>(std::ceil(std::max(0.0f, duration - elapsed)));
    if (countdownText) countdownText->text = std::to_string(left);
    if (elapsed >= duration) Finish(true);
}

void AdvertPanel::Close() { Finish(false); }

void AdvertPanel::Finish(bool ranToEnd) {
    // The callback doubles as the "still open" flag, so a close and a timeout together report
    // once. It must therefore be non-empty when the panel is set up.
    if (!finished) return;
    // Moved to a local and cleared before the call, so a callback that leads back here does
    // nothing, and the function being run doesn't depend on the panel's lifetime.
    auto done = std::move(finished);
    finished = nullptr;
    engine::Destroy(&gameObject());
    done(ranToEnd);
}

void ShowAdvertPanel(engine::World& world, const engine::AdvertContent& content,
                     std::function<void(bool ranToEnd)> finished) {
    using engine::ui::Layout;
    const bool chinese = CustomFunctions::IsChinese();
    // Title and text fall back separately: an advert with only a Chinese title shows it above the
    // default text.
    const std::string& title = chinese && !content.titleChinese.empty() ? content.titleChinese : content.title;
    const std::string& text = chinese && !content.textChinese.empty() ? content.textChinese : content.text;

    engine::Canvas* canvas = engine::ui::MakeCanvas(world, "AdvertPanel", panelSortingOrder, 1200);
    engine::GameObject& root = canvas->gameObject();
    world.DontDestroyOnLoad(&root);
    // The backdrop catches every click, so nothing behind the advert can be pressed.
    engine::ui::MakeImage(root.transform(), "Backdrop", Layout::Fill(), {0.04f, 0.045f, 0.06f, 0.97f});
    engine::ui::MakeText(root.transform(), "Sponsored", Layout::Anchored({0.5f, 1}, {0, -30}, {600, 30}),
                         CustomFunctions::TranslateText("Advert"), 18, engine::TextAnchor::MiddleCenter,
                         {0.6f, 0.62f, 0.68f, 1});
    engine::ui::MakeText(root.transform(), "Title", Layout::Centered({800, 60}, {0, 150}), title, 40,
                         engine::TextAnchor::MiddleCenter, {1, 0.9f, 0.75f, 1});
    const Picture& picture = PictureNamed(content.picture);
    engine::Image* card =
        engine::ui::MakeImage(root.transform(), "Picture", Layout::Centered({520, 200}, {0, 10}), picture.color);
    // Clicks on the card pass through to the backdrop, which takes them.
    card->raycastTarget = false;
    engine::ui::MakeText(card->transform(), "Caption", Layout::Fill(), CustomFunctions::TranslateText(picture.caption),
                         48, engine::TextAnchor::MiddleCenter, {1, 1, 1, 1});
    engine::ui::MakeText(root.transform(), "Text", Layout::Centered({900, 80}, {0, -150}), text, 24,
                         engine::TextAnchor::MiddleCenter, {0.85f, 0.87f, 0.9f, 1});

    auto* panel = root.AddComponent<AdvertPanel>();
    panel->duration = content.duration;
    panel->finished = std::move(finished);
    panel->countdownText =
        engine::ui::MakeText(root.transform(), "Countdown", Layout::Anchored({1, 1}, {-190, -40}, {60, 40}), "", 26,
                             engine::TextAnchor::MiddleCenter, {1, 1, 1, 1});
    engine::Ref<AdvertPanel> self(panel);
    engine::ui::MakeButton(
        root.transform(), "CloseButton", Layout::Anchored({1, 1}, {-70, -40}, {110, 44}),
        CustomFunctions::TranslateText("Close"),
        [self] {
            if (self) self->Close();
        },
        22);
    // Filled at once so the label isn't blank before the first Update; a duration of 4.2 starts at
    // 5.
    panel->countdownText->text = std::to_string(static_cast<int>(std::ceil(content.duration)));
}

}  // namespace kestrune
