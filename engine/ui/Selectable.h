#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

namespace engine {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of the controls a pointer can operate. A control that is not interactable takes no
// events: presses pass through it to whatever lies below. Its targetGraphic is tinted by state.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // A pointer is held down on it.
    bool isPressed() const { return pressCount > 0; }
    // A pointer is over it.
    bool isHighlighted() const { return hoverCount > 0; }
    // Makes it the event system's selected object.
    void Select();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData&) override { ++hoverCount; }
    void OnPointerExit(PointerEventData&) override {
        if (hoverCount > 0) --hoverCount;
    }
    void OnSelect() override {}
    void OnDeselect() override {}
    void OnDisable() override;

    // The tint for the current state.
    Color CurrentTint() const;
    // Brings the control's graphics in step with its state; called before its canvas is drawn.
    virtual void UpdateVisuals();

private:
    int pressCount = 0;
    int hoverCount = 0;
};

}  // namespace engine
