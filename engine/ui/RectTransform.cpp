/*
 * Keeps the anchor layout and the Transform's local position in agreement, whichever of the two
 * was changed. Sizes are worked out on demand by climbing the parents until a root canvas, or a
 * parent without a rectangle, leads to the screen size. Positions go the other way: SyncChain
 * starts at the outermost ancestor, since each SyncLocal builds on its parent's result.
 * PixelRectNoSync relies on such a sync having been done.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform& RectOf(GameObject& object) {
    if (auto* rt = object.GetComponent<RectTransform>()) return *rt;
    return *object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    // The search goes on after a hit, so with nested canvases the outermost one wins.
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

namespace {
Vector2 ScreenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// The root canvas of this object if the object itself is one.
Canvas* RootCanvasHere(const RectTransform& rt) {
    Canvas* c = rt.GetComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}
}  // namespace

Vector2 RectTransform::parentSize() {
    if (RectTransform* p = parentRect()) return p->size();
    return ScreenSize();
}

Vector2 RectTransform::size() {
    // In canvas units: a 1920 pixel wide screen at scale 2 is 960 wide.
    if (Canvas* c = RootCanvasHere(*this)) return ScreenSize() / c->scaleFactor();
    return SizeIn(parentSize());
}

Vector2 RectTransform::AnchorReferenceIn(Vector2 ps, Vector2 parentPivot) const {
    auto axis = [](float size, float ppivot, float amin, float amax, float piv) {
        // The pivot's place between the anchors, measured from the parent's pivot. In a parent 400
        // wide with pivot 0.5, both anchors at 1 give −200 + 400 = 200, the right edge.
        return -ppivot * size + (amin + (amax - amin) * piv) * size;
    };
    return {axis(ps.x, parentPivot.x, anchorMin.x, anchorMax.x, pivot.x),
            axis(ps.y, parentPivot.y, anchorMin.y, anchorMax.y, pivot.y)};
}

Vector2 RectTransform::AnchorReference() {
    // A parent without a rectangle is taken as the screen from its origin.
    if (RectTransform* p = parentRect()) return AnchorReferenceIn(p->size(), p->pivot);
    return AnchorReferenceIn(ScreenSize(), {});
}

void RectTransform::SyncLocal() {
    if (Canvas* c = RootCanvasHere(*this)) {
        // A root canvas covers the screen: centred, scaled, unrotated.
        float s = c->scaleFactor();
        Vector2 screen = ScreenSize();
        // Size, anchors and pivot are overwritten on each sync, so values set on a root canvas do
        // not last.
        sizeDelta = screen / s;
        anchorMin = anchorMax = pivot = {0.5f, 0.5f};
        Transform& t = transform();
        Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
        // World scale includes the parent's, so it is divided out to leave exactly s; a parent
        // scale of zero on an axis has no such answer.
        Vector3 wantScale{s / parentScale.x, s / parentScale.y, s / parentScale.z};
        if (t.localScale() != wantScale) t.SetLocalScale(wantScale);
        Vector3 p = t.position();
        Vector3 wantPos{screen.x * 0.5f, screen.y * 0.5f, p.z};
        if (p != wantPos) t.SetPosition(wantPos);
        if (t.rotation() != Quaternion::identity()) t.SetRotation(Quaternion::identity());
        return;
    }
    if (RectTransform* p = parentRect())
        SyncLocalWith(p->size(), p->pivot);
    else
        SyncLocalWith(ScreenSize(), {});
}

void RectTransform::SyncLocalWith(Vector2 parentSize, Vector2 parentPivot) {
    Vector3 lp = transform().localPosition();
    Vector2 ref = AnchorReferenceIn(parentSize, parentPivot);
    // A local position other than the last one written means a move through the Transform, and
    // anchored is taken from it; otherwise anchored stands and the position follows the layout.
    // With reference 100 and written 120, a move to 150 makes anchored 50; if the reference then
    // becomes 130, the object goes to 180.
    if (!hasWritten || lp.x != written.x || lp.y != written.y) anchored = Vector2{lp.x, lp.y} - ref;
    Vector2 want = ref + anchored;
    if (lp.x != want.x || lp.y != want.y) transform().SetLocalPosition({want.x, want.y, lp.z});
    written = want;
    hasWritten = true;
}

void RectTransform::SyncChain() {
    std::vector<RectTransform*> chain;
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* rt = t->gameObject().GetComponent<RectTransform>()) chain.push_back(rt);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->SyncLocal();
}

Vector2 RectTransform::anchoredPosition() {
    SyncChain();
    return anchored;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    SyncChain();
    anchored = position;
    hasWritten = false;  // take anchored as it is, not the old local position
    Vector3 lp = transform().localPosition();
    Vector2 want = AnchorReference() + anchored;
    transform().SetLocalPosition({want.x, want.y, lp.z});
    written = want;
    hasWritten = true;
}

Rect RectTransform::rect() {
    Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Rect RectTransform::PixelRectNoSync() {
    Vector2 s = size();
    Vector3 scale = transform().lossyScale();
    // The absolute value keeps a mirrored object, with negative scale, from flipping the sign of
    // its size.
    float w = s.x * std::fabs(scale.x), h = s.y * std::fabs(scale.y);
    Vector3 p = transform().position();
    // The world position is the pivot's: at x 300, with width 200 and pivot 0.5, the rectangle
    // starts at 200.
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

Rect RectTransform::pixelRect() {
    SyncChain();
    return PixelRectNoSync();
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // With anchors at 0 and 1, sizeDelta is added to the parent's size: insets of 10 and 30 in a
    // width of 400 leave 360. At pivot 0.5 the centre then shifts by 5 − 15 = −10.
    sizeDelta = {-(left + right), -(bottom + top)};
    // With stretched anchors the reference point is the pivot's place in the parent; shift by
    // the uneven part of the insets.
    SetAnchoredPosition({left * (1 - pivot.x) - right * pivot.x, bottom * (1 - pivot.y) - top * pivot.y});
}

}  // namespace engine
