#pragma once

#include "engine/math/Rect.h"
#include "engine/scene/Component.h"

namespace engine {

class Painter2D;
class RectTransform;

// Something a canvas draws in its rectangle. color may hold values above 1 (alpha 1.2 draws as
// opaque); it is clamped only when drawn. raycastTarget makes it catch pointer presses.
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Multiplied with color when drawn; controls fade or tint through it (a toggle's checkmark,
    // a pressed button), so the game's own colour stays as the game set it.
    Color tint = Color::white();

    RectTransform& rectTransform();
    void Awake() override;

    // The colour as drawn: color × tint, clamped to 0…1.
    Color PaintColor() const;
    // pixelsPerUnit converts canvas units (font sizes) to pixels.
    virtual void Paint(Painter2D& painter, const Rect& pixelRect, float pixelsPerUnit) = 0;
};

// Clips what its object's children draw, and where they catch the pointer, to its rectangle.
class RectMask2D final : public Component {};

}  // namespace engine
