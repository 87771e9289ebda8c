#pragma once

#include <string>
#include <vector>

#include "engine/scene/Template.h"
#include "src/assets/AssetFile.h"

namespace kestrune {

// What a popup button does: the popup operation it is bound to.
// ClaimDaily and DailyVideo are the daily reward's: claim it as it is, or watch a rewarded video.
enum class PopupAction { Resume, Leave, Reload, Dismiss, Link, ClaimDaily, DailyVideo };

struct PopupButtonSpec {
    std::string label;
    std::string labelChinese;
    PopupAction action = PopupAction::Dismiss;
};

// One popup template as assets/ui/popups.json describes it.
struct PopupSpec {
    std::string name;
    std::string role;  // which popup of the match it is: pause, disconnect, serverFull, clientTooOld
    bool isDisconnect = false;
    std::string message;
    std::string messageChinese;
    std::vector<PopupButtonSpec> buttons;
};

AssetResult<std::vector<PopupSpec>> ParsePopupSpecs(const nlohmann::json& json, const std::string& file);
AssetResult<std::vector<PopupSpec>> LoadPopupAsset(const std::string& path);
// A template that builds the window: panel, message and buttons, each label with its Chinese text.
engine::Template MakePopupTemplate(const PopupSpec& spec);

}  // namespace kestrune
