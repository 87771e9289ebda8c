/*
 * Moves typed chat into latestMessage, the text the next state line carries, and shifts the chat
 * panel in and out. UpdateChatField handles the keys and strips the separators; Return leads
 * through PlayerChatMessages, which ignores blank text and adds the player's name, to
 * ChatAMessage, which stores the line unless cannotChangeLatest holds the slot.
 */
#include <algorithm>
#include <string_view>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/InputField.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {

// An empty string counts as blank, because all_of holds on an empty range.
bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) { return ch == ' '; });
}

// The state line separates its fields with these; a chat line holding one would break the line.
constexpr std::string_view wireSeparators = "|=+&";

}  // namespace

void NetworkManager::UpdateChatField() {
    if (!Hud().chatInput) return;
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::T)) Hud().chatInput->ActivateInputField();
    if (Input::GetKeyDown(KeyCode::Escape)) Hud().chatInput->DeactivateInputField();
    if (Input::GetKeyDown(KeyCode::Return)) {
        PlayerChatMessages();
        if (!isMobile) Hud().chatInput->SetText("");
        Hud().chatInput->DeactivateInputField();
    }
    if (!isMobile && !Hud().chatInput->text().empty() && !Hud().chatInput->isFocused()) Hud().chatInput->SetText("");
    if (Hud().chatInput->text().empty() && Input::GetKey(KeyCode::Space)) Hud().chatInput->DeactivateInputField();
    std::string cleaned = Hud().chatInput->text();
    std::erase_if(cleaned, [](char c) { return wireSeparators.find(c) != std::string_view::npos; });
    if (cleaned != Hud().chatInput->text()) Hud().chatInput->SetText(cleaned);
}

void NetworkManager::ChatAMessage(const std::string& message) {
    // While the slot is held a new message is discarded; ResetTriggers opens it again as the next
    // line goes out.
    if (cannotChangeLatest) return;
    latestMessage = message;
    if (Hud().chatInput) Hud().chatInput->SetText("");
}

void NetworkManager::PlayerChatMessages() {
    if (Hud().chatInput && !IsBlank(Hud().chatInput->text()))
        ChatAMessage(MyPlayerPrefs::GetString("playerName") + ": " + Hud().chatInput->text());
}

void NetworkManager::ToggleChat() {
    const bool wasOn = chatOn;
    chatOn = !chatOn;
    if (!Hud().chatParent) return;
    // The distance is 300 on a screen 1200 wide and scales with it: at width 1920 the panel moves
    // 480, and toggling back undoes the same amount.
    const float shift = 300.0f * engine::Screen::width() / 1200.0f;
    auto& t = Hud().chatParent->transform();
    t.SetPosition(t.position() + engine::Vector3{0, wasOn ? shift : -shift, 0});
}

}  // namespace kestrune
