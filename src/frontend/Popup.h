#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Text;
class Button;
}  // namespace engine

namespace kestrune {

// The window of every popup template: a message, an optional link and buttons that change scene,
// reload, resume the match or dismiss the popup.
class Popup final : public engine::Component {
public:
    engine::Ref<engine::Text> optionalText1;
    bool isDisconnect = false;
    std::string embedLink;
    engine::Ref<engine::Button> primaryButton;

    void Start() override;

    void ChangeScene(int index);
    void ChangeScene() { ChangeScene(0); }
    void ReloadCurrentScene();
    void GoToLink();
    void DismissPopup();
    void ResumeGame();
};

}  // namespace kestrune
