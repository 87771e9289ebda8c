#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"
#include "src/profile/Dictionary.h"
#include "src/profile/SaveData.h"
#include "src/profile/WebReplies.h"

namespace engine {
class Text;
}

namespace kestrune {

// Experience needed to leave level L: trunc(25 × L^1.25), worked in single precision as the
// released game did, so the thresholds match the profiles it wrote.
int LevelCurve(int level);
// The daily opening and the video refill against the clock t. True when the daily reward opened.
bool ApplyServerTime(SaveData& data, std::int64_t t);

// What a popup template shows a message with: the text, and the link button when the text has a
// link (PopupLink). It throws std::runtime_error when the template lacks the part the text needs.
class MessageWindow {
public:
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~MessageWindow() = default;
};

// The scene's holder of the player's profile and the catalogue of weapons, attachments and perks.
// Loaded at creation, saved after every change.
class PlayerDatas final : public engine::Component {
public:
    SaveData myData;
    engine::Template popupPrefab;
    engine::Ref<engine::Text> moneyText;
    Dictionary<int, int> perkUnlockLevels;
    Dictionary<int, std::string> weaponNames;
    Dictionary<int, std::string> attachmentNames;
    Dictionary<int, std::string> perkChineseDescriptions;
    Dictionary<int, std::string> perkDescriptions;
    Dictionary<int, int> gunUnlockLevels;
    Dictionary<int, std::string> perkNames;
    Dictionary<int, std::vector<int>> gunAttachmentsAvailable;
    Dictionary<int, ShopWeapon> weapons;
    // Experience earned in matches since this holder was made (a match's results show it).
    int matchExperience = 0;

    PlayerDatas();

    void Awake() override;
    void Start() override;
    void Update() override;

    engine::Task CheckTime();
    engine::GameObject* CreatePopup(const engine::Template& popup, const std::string& text);
    // False when the file could not be written (the old file is then intact).
    bool SaveFile();

    const Dictionary<int, std::string>& AttachmentNames() const { return attachmentNames; }
    void AttachmentNames(Dictionary<int, std::string> names) { attachmentNames = std::move(names); }

    // Grants what the level has reached; true when something was added.
    bool UnlockByLevel();
    // Experience earned in a match; saved at once so that a crash loses nothing.
    void AddMatchExperience(int amount);
    // The level-up of one frame; true when a level was gained.
    bool LevelUpOnce();
};

}  // namespace kestrune
