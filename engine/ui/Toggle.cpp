/*
 * Holds an on/off state that a click flips, shows it through the alpha of a graphic's tint, and
 * notifies listeners when SetIsOn changes it.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool value) {
    on = value;
    UpdateVisuals();
}

void Toggle::SetIsOn(bool value) {
    if (value == on) return;
    SetIsOnWithoutNotify(value);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!on);
}

void Toggle::UpdateVisuals() {
    Selectable::UpdateVisuals();
    if (graphic) graphic->tint.a = on ? 1.0f : 0.0f;
}

}  // namespace engine
