#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "src/profile/PlayerDatas.h"

namespace engine {
class Text;
class Button;
class ScrollRect;
}  // namespace engine

namespace kestrune {

// The window of every popup template: a message, an optional link and buttons that change scene,
// reload, resume the match or dismiss the popup.
class Popup final : public engine::Component, public MessageWindow {
public:
    engine::Ref<engine::Text> optionalText1;
    bool isDisconnect = false;
    std::string embedLink;
    engine::Ref<engine::Button> primaryButton;
    // The message's box, which scrolls a message taller than the screen leaves room for, and the
    // buttons stacked under it in order; inactive buttons take no room.
    engine::Ref<engine::ScrollRect> messageView;
    std::vector<engine::Ref<engine::Button>> buttons;

    void Start() override;
    // The window follows its message and buttons as they change (a text set after it was made,
    // the link button taken away, a translation).
    void LateUpdate() override;
    // Grows the window to the message wrapped to its box's width and stacks the shown buttons
    // under it without gaps; the window keeps within its parent.
    void LayOut();
    // The message, and the link button only when the message has a link.
    void ShowMessage(const std::string& text) override;

    void ChangeScene(int index);
    void ChangeScene() { ChangeScene(0); }
    void ReloadCurrentScene();
    void GoToLink();
    void DismissPopup();
    void ResumeGame();

private:
    std::string laidOutText;
    int laidOutButtons = -1;
    float laidOutRoom = -1;
};

}  // namespace kestrune
