#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"
#include "engine/task/Task.h"

namespace engine {
class GameObject;
}

namespace kestrune {

class PlayerDatas;

// The web service's notice on the menu: a red dot on the notice button while the fetched text
// differs from the last one the player opened in this language, and a popup when it is pressed.
class RecentMessages final : public engine::Component {
public:
    std::string language = "English";
    bool messageReady = false;
    engine::Ref<engine::GameObject> RedDotImage;
    PlayerDatas* localData = nullptr;  // lives on this scene, as the menu does
    engine::Template popupMsgPrefab;
    std::string displayedMessage;

    void Start() override;
    void ShowMessage();
    // A notice reply as the web service sends it, enclosing characters included.
    void ReceiveNotice(const std::string& body);

private:
    engine::Task GetMessage();
    const char* StoredKey() const;
};

}  // namespace kestrune
