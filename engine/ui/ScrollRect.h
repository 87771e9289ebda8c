#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/EventData.h"

namespace engine {

class RectTransform;

// A view onto content larger than itself (a list of servers), scrolled by dragging or by the
// mouse wheel and kept within the content's edges. Its viewport clips the content.
// Normalised positions run from 0 (bottom, left) to 1 (top, right).
class ScrollRect final : public Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: the scroll rect's own rectangle
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 30;  // canvas units per wheel notch
    Event<Vector2> onValueChanged;

    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);

    void Start() override;
    // Content that grew or shrank is brought back within the view.
    void LateUpdate() override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData&) override {}
    void OnScroll(PointerEventData& eventData) override;

private:
    RectTransform& view();
    float NormalizedOnAxis(int axis);
    void SetNormalizedOnAxis(int axis, float value);
    // Moves the content by a pixel offset, then back within the view.
    void MoveContent(Vector2 pixels);
    void Clamp();

    Vector2 dragStartPointer;
    Vector2 dragStartContent;
};

}  // namespace engine
