/*
 * Turns the JSON list of popups into checked PopupSpec values, and a spec into a template that
 * builds its window. One AssetReader carries the failure state through parsing, so a caller gets
 * either the whole list or a message. The template builder works from its own copy of the spec: it
 * stacks the backgrounds, adds the message and the buttons, and binds each button to an operation
 * of the window's Popup component. Laying out comes last, once the Popup holds everything it has
 * to place.
 */
#include "src/scenes/PopupAsset.h"

#include <nlohmann/json.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "src/frontend/Popup.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/frontend/Translator.h"

namespace kestrune {

namespace {

// Both limits are inclusive, and going over one fails the whole asset rather than dropping the
// surplus.
constexpr std::size_t maxPopups = 64;
constexpr std::size_t maxButtons = 4;

// The match is exact, case included. `out` is written only on a match, so after false the caller's
// value is what it was before.
bool ActionFromName(const std::string& name, PopupAction& out) {
    static const std::pair<const char*, PopupAction> names[] = {
        {"resume", PopupAction::Resume},        {"leave", PopupAction::Leave}, {"reload", PopupAction::Reload},
        {"dismiss", PopupAction::Dismiss},      {"link", PopupAction::Link},   {"claimDaily", PopupAction::ClaimDaily},
        {"dailyVideo", PopupAction::DailyVideo}};
    for (const auto& [n, a] : names)
        if (name == n) {
            out = a;
            return true;
        }
    return false;
}

// Reads a nested pair such as "message": {"en": ..., "zh": ...}. English is required; Chinese may
// be left out and is then empty.
void Translated(AssetReader& r, const nlohmann::json& object, const std::string& place, const char* key,
                std::string& english, std::string& chinese) {
    const nlohmann::json* text = r.Member(object, place, key);
    if (!text) return;
    english = r.String(*text, place + "/" + key, "en");
    chinese = r.String(*text, place + "/" + key, "zh", {}, false);
}

// The listener keeps a plain pointer to the Popup. That holds because the button is a child of the
// object carrying the Popup; a button placed elsewhere could outlive it.
void Bind(engine::Button& button, Popup* popup, PopupAction action) {
    button.onClick.AddListener([popup, action] {
        switch (action) {
            case PopupAction::Resume:
                popup->ResumeGame();
                break;
            case PopupAction::Leave:
                popup->ChangeScene();
                break;
            case PopupAction::Reload:
                popup->ReloadCurrentScene();
                break;
            case PopupAction::Dismiss:
                popup->DismissPopup();
                break;
            case PopupAction::Link:
                popup->GoToLink();
                break;
            // The component looked up here is the one MakePopupTemplate puts on the dailyVideo
            // button. A popup with claimDaily but no dailyVideo gets none from there, and the
            // click then does nothing. The lookup waits for the click, so the order of the two
            // buttons does not matter.
            case PopupAction::ClaimDaily:
                // Claimed without a video: the plain amount.
                if (auto* daily = popup->gameObject().GetComponentInChildren<RewardedAdsButton>())
                    daily->CreateDailyReward(false);
                break;
            case PopupAction::DailyVideo:
                break;  // the button's own RewardedAdsButton shows the video
        }
    });
}

// The Translator is added even when the Chinese text is empty.
void AddChinese(engine::Text* label, const std::string& chinese) {
    if (!label) return;
    label->gameObject().AddComponent<Translator>()->chineseTranslation = chinese;
}

}  // namespace

AssetResult<std::vector<PopupSpec>> ParsePopupSpecs(const nlohmann::json& root, const std::string& file) {
    AssetReader r(file);
    std::vector<PopupSpec> out;
    const nlohmann::json* list = r.Array(root, "", "popups");
    if (list && list->size() > maxPopups) r.Fail("/popups", "too many entries");
    // Testing r.ok() on each round stops at the first bad entry. The place string, such as
    // "/popups/2/buttons/0", points the message at the spot in the JSON.
    for (std::size_t i = 0; list && r.ok() && i < list->size(); ++i) {
        const std::string place = "/popups/" + std::to_string(i);
        const nlohmann::json& p = (*list)[i];
        PopupSpec spec;
        spec.name = r.String(p, place, "name");
        spec.role = r.String(p, place, "role", {}, false);
        spec.isDisconnect = r.Bool(p, place, "isDisconnect", false, false);
        Translated(r, p, place, "message", spec.message, spec.messageChinese);
        const nlohmann::json* buttons = r.Array(p, place, "buttons");
        if (buttons && buttons->size() > maxButtons) r.Fail(place + "/buttons", "at most 4 buttons fit a popup");
        for (std::size_t b = 0; buttons && r.ok() && b < buttons->size(); ++b) {
            const std::string bplace = place + "/buttons/" + std::to_string(b);
            PopupButtonSpec button;
            Translated(r, (*buttons)[b], bplace, "label", button.label, button.labelChinese);
            const std::string action = r.String((*buttons)[b], bplace, "action");
            // The r.ok() test comes first so that an action already reported as missing is not
            // reported again as an unknown one.
            if (r.ok() && !ActionFromName(action, button.action))
                r.Fail(bplace + "/action", "unknown action \"" + action +
                                               "\" (resume, leave, reload, dismiss, link, claimDaily, dailyVideo)");
            spec.buttons.push_back(button);
        }
        out.push_back(std::move(spec));
    }
    // Entries parsed before the failure are dropped along with the bad one.
    if (!r.ok()) return {std::nullopt, r.message()};
    return {std::move(out), {}};
}

AssetResult<std::vector<PopupSpec>> LoadPopupAsset(const std::string& path) {
    auto json = LoadJsonAsset(path);
    if (!json) return {std::nullopt, json.error};
    return ParsePopupSpecs(*json.value, path);
}

engine::Template MakePopupTemplate(const PopupSpec& spec) {
    using engine::ui::Layout;
    // The lambda captures the spec by value, since the template can be run long after the caller's
    // spec is gone.
    return {
        spec.name, [spec](engine::World& world) {
            engine::World::BuildScope scope(world);
            engine::GameObject* root = world.CreateObject(spec.name);
            Layout::Centered({520, 200}).ApplyTo(engine::RectOf(*root));
            auto* popup = root->AddComponent<Popup>();
            popup->isDisconnect = spec.isDisconnect;
            // The screen behind dims and takes no clicks while the window is up, and the window
            // is solid, so the message never mixes with what lies under it.
            constexpr float everywhere = -5000;
            engine::ui::MakeImage(root->transform(), "Shade",
                                  Layout::Fill(everywhere, everywhere, everywhere, everywhere), {0, 0, 0, 0.55f});
            // The negative insets make this image stick out 2 units on each side, and the Panel
            // added after it covers all but that edge.
            engine::ui::MakeImage(root->transform(), "Border", Layout::Fill(-2, -2, -2, -2), {0.42f, 0.45f, 0.52f, 1})
                ->raycastTarget = false;
            engine::ui::MakeImage(root->transform(), "Panel", Layout::Fill(), {0.11f, 0.12f, 0.15f, 1});
            engine::ScrollRect* view = engine::ui::MakeScrollView(root->transform(), "MessageView",
                                                                  Layout::Anchored({0.5f, 1}, {0, -28}, {480, 40}), 40);
            // Zero alpha lets the Panel show through behind the message.
            if (auto* area = view->gameObject().GetComponent<engine::Image>()) area->color = {0, 0, 0, 0};
            popup->messageView = view;
            popup->optionalText1 = engine::ui::MakeText(view->content->transform(), "Message", Layout::Fill(),
                                                        spec.message, 26, engine::TextAnchor::MiddleCenter);
            AddChinese(popup->optionalText1.get(), spec.messageChinese);
            for (const PopupButtonSpec& b : spec.buttons) {
                engine::Button* button =
                    engine::ui::MakeButton(root->transform(), b.label, Layout::Centered({240, 48}), b.label, {}, 20);
                Bind(*button, popup, b.action);
                // With several link buttons the last one becomes the primary button.
                if (b.action == PopupAction::Link) popup->primaryButton = button;
                if (b.action == PopupAction::DailyVideo)
                    button->gameObject().AddComponent<RewardedAdsButton>()->isDailyReward = true;
                popup->buttons.emplace_back(button);
                AddChinese(engine::ui::LabelOf(button->gameObject()), b.labelChinese);
            }
            // The buttons were all made at the same centred spot, so the Popup has to spread them
            // out. The call must follow the loop, when the button list is complete.
            popup->LayOut();
            return root;
        }};
}

}  // namespace kestrune
