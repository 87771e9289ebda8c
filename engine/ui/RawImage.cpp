/*
 * Draws the uvRect part of a texture over the rectangle, or a plain fill; zero alpha draws
 * nothing.
 */
#include "engine/ui/RawImage.h"

#include "engine/render/Painter2D.h"

namespace engine {

void RawImage::Paint(Painter2D& painter, const Rect& r, float) {
    Color c = PaintColor();
    if (c.a <= 0) return;
    if (texture)
        painter.DrawTexture(r, *texture, c, uvRect);
    else
        painter.FillRect(r, c);
}

}  // namespace engine
