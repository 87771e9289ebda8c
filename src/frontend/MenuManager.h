#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Notifications.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"

namespace engine {
class Dropdown;
class GameObject;
class Image;
class InputField;
class Text;
class RectTransform;
}  // namespace engine

namespace kestrune {

class ModelSoldier;
class PlayerDatas;
class RewardedAdsButton;

// Completes a store-review request: an error text, or nothing when the flow may be launched.
using ReviewDone = std::function<void(std::optional<std::string> error)>;
// Asks the platform's review service; the desktop form has none and says so.
using ReviewRequest = std::function<void(ReviewDone)>;
ReviewRequest DesktopReviewRequest();

// Characters that separate fields of the match protocol; never part of a player name.
std::string StripNameSeparators(std::string name);

// The main menu: name, side, level bar and line, language, and the way to the other screens.
class MenuManager final : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> displayImages;
    // The menu's advert button; the daily popup waits for its rewarded advert.
    engine::Ref<RewardedAdsButton> rewardedAdsMaster;
    PlayerDatas* localStorage = nullptr;
    engine::Ref<engine::Dropdown> allianceDropdown;
    engine::Ref<engine::InputField> playerNameInput;
    bool isMobile = false;
    std::vector<engine::Ref<engine::GameObject>> hideOnMobile;
    engine::Ref<engine::RectTransform> levelBarr;
    engine::Ref<engine::Text> levelText;
    engine::Template dailyLoginPrefab;
    bool spawned = false;  // the daily popup has been shown in this visit
    ReviewRequest requestReview = DesktopReviewRequest();
    // Launches the review flow after a successful request (never on desktop).
    std::function<void()> launchReview;
    ModelSoldier* soldierModel = nullptr;  // lives on this scene, as the menu does
    // The previewed skin (0 Russian, 1 American) and what shows it.
    int soldierCountry = 0;
    std::function<void(int country, int weapon)> onSkinChanged;
    engine::NotificationManager manager;

    void Start() override;
    void Update() override;

    // Hands the name and side to the next scene, then loads it.
    void ToScene(int index);
    // Stores the language and rebuilds the menu so every label and font follows it.
    void SetLanguage(const std::string& language);
    void SkinsUpdate();
    // Full screen on (exclusive) or off (windowed).
    void ToggleFullscreen();
    // Phones only: pushes the pending reminders days ahead and plans one while none is planned.
    void ScheduleNotification();
    void ShowNotificationAfterDelay(int sec);
    void ShowNotificationAfterDelay(const std::string& title, const std::string& body, std::int64_t time);

private:
    void CountVisit();
    void ShowDailyPopup();
    static inline bool languageRebuild = false;
};

}  // namespace kestrune
