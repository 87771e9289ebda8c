#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A sprite, or a plain rectangle of its colour while it has none. A filled image shows
// fillAmount (0…1) of itself: a bar growing from one edge or a pie sweeping around the centre.
class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values per method.
    enum class OriginHorizontal { Left, Right };
    enum class OriginVertical { Bottom, Top };
    enum class Origin360 { Bottom, Right, Top, Left };

    Sprite sprite;  // no texture: a plain rectangle
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;

    void Paint(Painter2D& painter, const Rect& pixelRect, float pixelsPerUnit) override;
};

}  // namespace engine
