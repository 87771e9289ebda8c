/*
 * Counts the pointers pressing and hovering over a control and turns those counts into its tint,
 * with disabled taking priority over pressed, and pressed over highlighted.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::Select() { gameObject().world().Service<EventSystem>().SetSelectedGameObject(&gameObject()); }

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) ++pressCount;
}

void Selectable::OnPointerUp(PointerEventData&) {
    // A release may follow OnDisable, which already zeroed the count, so it must not go negative.
    if (pressCount > 0) --pressCount;
}

void Selectable::OnDisable() {
    pressCount = 0;
    hoverCount = 0;
}

void Selectable::UpdateVisuals() {
    if (targetGraphic) targetGraphic->tint = CurrentTint();
}

Color Selectable::CurrentTint() const {
    if (!IsInteractable()) return colors.disabledColor;
    if (isPressed()) return colors.pressedColor;
    return isHighlighted() ? colors.highlightedColor : colors.normalColor;
}

}  // namespace engine
