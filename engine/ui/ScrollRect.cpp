/*
 * Slides content under a viewport and holds it within its limits. Drag, wheel and the normalized
 * setters each become a pixel shift for MoveContent, which converts it to the parent's units,
 * clamps, and raises onValueChanged if the content moved. LateUpdate clamps again, so size or
 * position changes made elsewhere are corrected too, but without an event.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
float Min(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float Size(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }
float& On(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Pixels per unit of the content's parent, in which its anchored position is measured.
Vector2 ContentScale(RectTransform& content) {
    Transform* p = content.transform().parent();
    Vector3 s = p ? p->lossyScale() : Vector3::one();
    // Callers divide by this, so a scale near zero counts as 1.
    return {std::fabs(s.x) > 1e-6f ? std::fabs(s.x) : 1.0f, std::fabs(s.y) > 1e-6f ? std::fabs(s.y) : 1.0f};
}
}  // namespace

RectTransform& ScrollRect::view() { return viewport ? *viewport.get() : RectOf(gameObject()); }

void ScrollRect::Start() {
    GameObject& v = view().gameObject();
    if (!v.GetComponent<RectMask2D>()) v.AddComponent<RectMask2D>();
}

float ScrollRect::NormalizedOnAxis(int axis) {
    if (!content) return 0;
    Rect c = content->pixelRect(), v = view().pixelRect();
    float hidden = Size(c, axis) - Size(v, axis);
    // With nothing hidden there is no range to divide by, so the answer is 1 or 0, depending on
    // whether the content starts below the viewport's low edge.
    if (hidden <= 0) return Min(v, axis) > Min(c, axis) ? 1.0f : 0.0f;
    // 0 is the bottom or left, 1 the top or right. Content 300 high in a view of 100 hides 200;
    // starting 50 below the view gives 0.25.
    return Mathf::Clamp01((Min(v, axis) - Min(c, axis)) / hidden);
}

void ScrollRect::SetNormalizedOnAxis(int axis, float value) {
    if (!content) return;
    Rect c = content->pixelRect(), v = view().pixelRect();
    float hidden = std::max(0.0f, Size(c, axis) - Size(v, axis));
    // The inverse of NormalizedOnAxis: with 200 hidden, value 1 puts the content's low edge 200
    // below the view's, so their tops meet.
    float wantMin = Min(v, axis) - Mathf::Clamp01(value) * hidden;
    Vector2 move;
    On(move, axis) = wantMin - Min(c, axis);
    MoveContent(move);
}

float ScrollRect::verticalNormalizedPosition() { return NormalizedOnAxis(1); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(1, value); }
float ScrollRect::horizontalNormalizedPosition() { return NormalizedOnAxis(0); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(0, value); }

void ScrollRect::MoveContent(Vector2 pixels) {
    if (!content) return;
    Vector2 scale = ContentScale(*content);
    Vector2 before = content->anchoredPosition();
    content->SetAnchoredPosition(before + Vector2{pixels.x / scale.x, pixels.y / scale.y});
    Clamp();
    // Compared after clamping, so pushing against a limit raises no event.
    if (content->anchoredPosition() != before)
        onValueChanged.Invoke({horizontalNormalizedPosition(), verticalNormalizedPosition()});
}

void ScrollRect::Clamp() {
    if (!content) return;
    Rect c = content->pixelRect(), v = view().pixelRect();
    Vector2 fix;
    for (int axis = 0; axis < 2; ++axis) {
        // An axis that does not scroll is left where it is, even outside the limits.
        if (!(axis == 0 ? horizontal : vertical)) continue;
        float cMin = Min(c, axis), cSize = Size(c, axis), vMin = Min(v, axis), vSize = Size(v, axis);
        float want = cMin;
        if (cSize <= vSize) {
            // Short content rests at the top (vertically) or the left.
            want = axis == 1 ? vMin + vSize - cSize : vMin;
        } else {
            // The low edge may run from where the high edges meet to where the low edges meet: for
            // content of 300 in a view from 0 to 100, from −200 to 0.
            want = std::clamp(cMin, vMin + vSize - cSize, vMin);
        }
        On(fix, axis) = want - cMin;
    }
    if (fix == Vector2::zero()) return;
    Vector2 scale = ContentScale(*content);
    content->SetAnchoredPosition(content->anchoredPosition() + Vector2{fix.x / scale.x, fix.y / scale.y});
}

void ScrollRect::LateUpdate() { Clamp(); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    dragStartPointer = e.pressPosition;  // the content follows the finger from where it landed
    dragStartContent = content ? content->anchoredPosition() : Vector2{};
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!content) return;
    Vector2 scale = ContentScale(*content);
    Vector2 moved = e.position - dragStartPointer;
    // Measured from the start of the drag, not step by step: a finger that overshoots a limit by
    // 30 pixels must come back 30 before the content moves again.
    Vector2 target = dragStartContent;
    if (horizontal) target.x += moved.x / scale.x;
    if (vertical) target.y += moved.y / scale.y;
    Vector2 now = content->anchoredPosition();
    MoveContent({(target.x - now.x) * scale.x, (target.y - now.y) * scale.y});
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!content) return;
    Vector2 scale = ContentScale(*content);
    // The wheel turned away from the user shows what lies above: the content moves down.
    float units = -e.scrollDelta.y * scrollSensitivity;
    // The wheel drives the horizontal axis only when vertical scrolling is off. One notch of +1 at
    // sensitivity 20 moves content 20 units down, or 20 to the right.
    if (vertical)
        MoveContent({0, units * scale.y});
    else if (horizontal)
        MoveContent({-units * scale.x, 0});
}

}  // namespace engine
