/*
 * Draws a label through the painter, converting its font size from canvas units to pixels and
 * skipping text that would not show.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::Paint(Painter2D& painter, const Rect& r, float pixelsPerUnit) {
    Color c = PaintColor();
    if (text.empty() || c.a <= 0 || fontSize <= 0) return;
    painter.DrawText(r, text, static_cast<float>(fontSize) * pixelsPerUnit, bold(), c, alignment,
                     horizontalOverflow == HorizontalWrapMode::Wrap, font.get());
}

}  // namespace engine
