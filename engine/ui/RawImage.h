#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A whole texture (or the uvRect part of it), such as a camera's render texture; a plain
// rectangle of its colour while it has none.
class RawImage final : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};

    void Paint(Painter2D& painter, const Rect& pixelRect, float pixelsPerUnit) override;
};

}  // namespace engine
