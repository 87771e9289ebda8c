/*
 * Makes Escape act as a screen's back button: GoBackOnEscape attaches the component, and Update
 * invokes the button's click handlers, provided the button still exists and is interactable.
 */
#include "src/frontend/BackOnEscape.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

namespace kestrune {

void BackOnEscape::Update() {
    engine::Button* button = back.get();
    if (!button || !button->IsInteractable() || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    button->onClick.Invoke();
}

void GoBackOnEscape(engine::Button* back) {
    if (!back) return;
    back->gameObject().AddComponent<BackOnEscape>()->back = back;
}

}  // namespace kestrune
