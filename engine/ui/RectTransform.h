#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;

// The rectangle of a UI object, laid out against its parent's rectangle: anchors are fractions of
// the parent's rectangle, the pivot a fraction of this one, sizes and positions in the parent's
// units (canvas units; pixels unless the canvas scales). The object's Transform stays in step:
// its local position is the pivot relative to the parent's pivot, so code may move a control
// either by anchoredPosition or by the Transform, and its world position is in screen pixels.
class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    // The pivot relative to the anchor reference point.
    Vector2 anchoredPosition();
    void SetAnchoredPosition(Vector2 position);

    // In own units, relative to the pivot.
    Rect rect();
    Vector2 size();
    // On screen, in pixels with the origin at the bottom left (rotation is not applied).
    Rect pixelRect();
    // Fills the parent with the given insets (left, bottom, right, top).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The root canvas this object is laid out in, or null.
    Canvas* canvas() const;
    // Brings the Transform in step with the layout, assuming the parents already are. The UI
    // passes call it top down; the public getters sync the whole chain themselves.
    void SyncLocal();
    void SyncChain();
    // The same, given the parent's size and pivot (tree walks that already know them).
    void SyncLocalWith(Vector2 parentSize, Vector2 parentPivot);
    Vector2 SizeIn(Vector2 parentSize) const {
        return {parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    }
    // The pixel rectangle from the Transform as it stands (after a sync).
    Rect PixelRectNoSync();

private:
    RectTransform* parentRect() const;
    Vector2 parentSize();
    Vector2 AnchorReference();
    Vector2 AnchorReferenceIn(Vector2 parentSize, Vector2 parentPivot) const;

    Vector2 anchored;
    Vector2 written;  // the local position last written, to notice moves made through the Transform
    bool hasWritten = false;
};

// The RectTransform of an object, added when it has none yet.
RectTransform& RectOf(GameObject& object);

}  // namespace engine
