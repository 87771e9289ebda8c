#pragma once

#include "engine/scene/Component.h"

namespace engine {

class RectTransform;

// The root of a UI tree drawn over the 3D picture. A root canvas covers the screen; with a
// reference width set, its units are scaled so that the screen is referenceWidth units wide
// (positions tuned for 1200-pixel-wide screens then fit any screen). Canvases are drawn in
// ascending sortingOrder, then in the order they were enabled. A canvas below another canvas is
// part of that canvas, unless overrideSorting gives it its own place in the order.
class Canvas final : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;
    float referenceWidth = 0;  // 0: one unit per pixel
    // Instead, with a reference height set, the screen is referenceHeight units high: controls
    // laid out for a 720-pixel-high screen keep their share of the height on a phone, whatever
    // its width. It wins over referenceWidth.
    float referenceHeight = 0;

    // Pixels per canvas unit (of the root canvas).
    float scaleFactor() const;
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Drawn and hit-tested as a layer of its own.
    bool isLayer() const { return isRootCanvas() || overrideSorting; }
    // The object holds an enabled canvas drawn as a layer below its root (walks of the root skip it).
    static bool StartsLayer(const GameObject& object);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
