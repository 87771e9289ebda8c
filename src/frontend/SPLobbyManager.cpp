/*
 * Carries the single-player lobby's choices between its controls and the stored preferences. Start
 * fills the controls from the last choices, and ToScene writes them back before it loads the next
 * scene, with the typed bot count first passed through LobbyBotCount.
 */
#include "src/frontend/SPLobbyManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {
constexpr int maxBots = 25;
constexpr int botsWhenNotANumber = 5;
}  // namespace

int LobbyBotCount(const std::string& text) {
    // A decimal integer with an optional sign and nothing else; one too large for an int is still
    // a number (and above 25), one too small still a negative number.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // An empty text or a lone sign gives 5, as does "7a" below; "40" ends up as 25 and "-3" stays
    // -3.
    if (i == text.size()) return botsWhenNotANumber;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return botsWhenNotANumber;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would be
    // mistaken for one here.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return text[0] == '-' ? INT_MIN : maxBots;
    // The limits are applied to the long long, before the cast, so a value too wide for int cannot
    // wrap.
    if (v > maxBots) return maxBots;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

void SPLobbyManager::Start() {
    if (const int bots = MyPlayerPrefs::GetInt("botCount"); bots != 0 && botInput)
        botInput->SetTextWithoutNotify(std::to_string(bots));
    if (botDifficultDropdown) botDifficultDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("difficulty"));
    if (mapDropdown) mapDropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("spMap"));
    if (gameModedropdown) gameModedropdown->SetValueWithoutNotify(MyPlayerPrefs::GetInt("spGameMode"));
    // The setters above do not notify, so the map picture has to be refreshed by hand.
    UpdatedPhoto();
}

void SPLobbyManager::UpdatedPhoto() {
    if (mapImages.empty() || !mapDropdown) return;
    const int shown = mapDropdown->value();
    // A dropdown value with no matching image hides them all.
    for (int i = 0; i < static_cast<int>(mapImages.size()); ++i)
        if (mapImages[i]) mapImages[i]->SetActive(i == shown);
}

void SPLobbyManager::ToScene(int index) {
    MyPlayerPrefs::SetInt("botCount", LobbyBotCount(botInput ? botInput->text() : std::string()));
    if (botDifficultDropdown) MyPlayerPrefs::SetInt("difficulty", botDifficultDropdown->value());
    if (mapDropdown) MyPlayerPrefs::SetInt("spMap", mapDropdown->value());
    if (gameModedropdown) MyPlayerPrefs::SetInt("spGameMode", gameModedropdown->value());
    MyPlayerPrefs::SetInt("singlePlayer", 1);
    gameObject().world().LoadScene(index);
}

}  // namespace kestrune
