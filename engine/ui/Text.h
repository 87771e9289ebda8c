#pragma once

#include <memory>
#include <string>

#include "engine/render/Font.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };

// A UTF-8 label (English and Chinese alike) laid out in its rectangle.
class Text final : public Graphic {
public:
    std::string text;
    // Shared with every label of the same font (one glyph atlas each); null draws in the default.
    std::shared_ptr<Font> font = Font::Default();
    int fontSize = 14;  // canvas units
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;

    bool bold() const { return fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic; }
    void Paint(Painter2D& painter, const Rect& pixelRect, float pixelsPerUnit) override;
};

}  // namespace engine
