/*
 * Adds the missing RectTransform when a graphic wakes, and clamps colour only after tinting: alpha
 * 1.2 under tint 0.5 draws at 0.6.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform& Graphic::rectTransform() { return RectOf(gameObject()); }

void Graphic::Awake() { RectOf(gameObject()); }

Color Graphic::PaintColor() const {
    auto c = [](float v) { return Mathf::Clamp01(v); };
    return {c(color.r * tint.r), c(color.g * tint.g), c(color.b * tint.b), c(color.a * tint.a)};
}

}  // namespace engine
