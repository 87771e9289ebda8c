/*
 * Keeps a number within a range and converts it to and from a position along a track. A press or
 * drag becomes a fraction of the track and then a value, which is clamped, stored, shown and
 * announced if it changed. Drawing runs the other way: the stored value becomes a fraction that
 * sets the anchors of the fill and the handle.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Clamp(float v) const {
    // The bounds may be given in either order, but std::clamp needs the lower one first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? Mathf::Round(v) : v;
}

void Slider::SetValueWithoutNotify(float v) {
    current = Clamp(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = current;
    SetValueWithoutNotify(v);
    // Compares values after clamping, so dragging on past an end already reached stays silent.
    if (current != before) onValueChanged.Invoke(current);
}

float Slider::normalizedValue() const {
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, current);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue, maxValue, v)); }

void Slider::SetFromPointer(Vector2 p) {
    // The area the handle or the fill moves in; the slider itself when it has neither.
    RectTransform* area = nullptr;
    for (RectTransform* part : {handleRect.get(), fillRect.get()})
        if (part && part->transform().parent()) {
            area = part->transform().parent()->gameObject().GetComponent<RectTransform>();
            if (area) break;
        }
    if (!area) area = &RectOf(gameObject());
    Rect r = area->pixelRect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    float length = horizontal ? r.width : r.height;
    if (length <= 0) return;
    float t = Mathf::Clamp01(horizontal ? (p.x - r.x) / r.width : (p.y - r.y) / r.height);
    // Reversed directions count from the far edge: in RightToLeft, a press a quarter of the way
    // from the left gives 0.75.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::UpdateVisuals() {
    Selectable::UpdateVisuals();
    float n = normalizedValue();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = horizontal ? 0 : 1;
    auto set = [axis](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    // At n = 0.25 the fill spans 0 to 0.25 of its parent, or 0.75 to 1 when reversed.
    if (RectTransform* fill = fillRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        if (reversed)
            set(mn, 1 - n);
        else
            set(mx, n);
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    // Both anchors meet at one point along the axis, so the handle's length there comes from its
    // sizeDelta.
    if (RectTransform* handle = handleRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        set(mn, reversed ? 1 - n : n);
        set(mx, reversed ? 1 - n : n);
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

}  // namespace engine
