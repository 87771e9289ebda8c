#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
}

namespace kestrune {

// Escape does what the screen's Back button does (its click, sound included), while the button can
// be pressed. A screen left with Back is left with Escape as well; the match keeps Escape for pause.
class BackOnEscape final : public engine::Component {
public:
    engine::Ref<engine::Button> back;

    void Update() override;
};

// Gives the screen's Back button its Escape key; nothing when there is no button.
void GoBackOnEscape(engine::Button* back);

}  // namespace kestrune
