#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// A TrueType font (stb_truetype): metrics and text layout without any GPU, plus a glyph atlas the
// renderer uploads. Font size is the em height in pixels.
class Font {
public:
    // The CJK-capable system font, so English and Chinese texts both render.
    static constexpr const char* defaultPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

    // The shared default font, loaded on first use. Null when the font file is missing; the reason
    // (naming the path and the package) is written to the console once and returned in `error`.
    static std::shared_ptr<Font> Default(std::string* error = nullptr);
    // Null with `error` set when the file cannot be read or is not a font.
    static std::shared_ptr<Font> Load(const std::string& path, int index, std::string& error);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    struct PlacedGlyph {
        std::uint32_t codepoint = 0;
        // Pixels relative to the top left of the text block, y up (lines go below zero).
        float x = 0, baseline = 0;
        int line = 0;
    };
    struct Layout {
        std::vector<PlacedGlyph> glyphs;
        std::vector<float> lineWidths;
        Vector2 size;  // width of the widest line, height of all lines
        float lineHeight = 0;
        float ascent = 0;
    };
    // Breaks lines at '\n', and where wrapping at maxWidth (> 0) needs it: after spaces, between
    // Chinese characters, or inside a word that alone is wider than the line.
    Layout LayOut(std::string_view utf8, float fontSize, bool bold, float maxWidth = 0) const;
    Vector2 Measure(std::string_view utf8, float fontSize, bool bold) const { return LayOut(utf8, fontSize, bold).size; }
    float LineHeight(float fontSize) const;

    // Glyph images for drawing. Quads are in pixels relative to the pen on the baseline, y up; the
    // atlas (white, coverage in alpha) grows or restarts when full, bumping its version.
    struct GlyphImage {
        Rect quad;
        Rect uv;
        bool empty = true;
    };
    GlyphImage Glyph(std::uint32_t codepoint, float fontSize, bool bold);
    const Texture& atlas() const { return atlasTexture; }
    Texture& atlas() { return atlasTexture; }

    // Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as U+FFFD.
    static std::uint32_t NextCodepoint(std::string_view s, std::size_t& i);

private:
    Font() = default;
    struct Metrics {
        int glyph = 0;
        int advance = 0;  // font units
    };
    const Metrics& MetricsOf(std::uint32_t codepoint) const;
    float Scale(float fontSize) const;
    float Advance(std::uint32_t codepoint, float fontSize, bool bold) const;
    void ResetAtlas(int size);

    struct Impl;
    std::unique_ptr<Impl> impl;
    mutable std::unordered_map<std::uint32_t, Metrics> metrics;
    std::unordered_map<std::uint64_t, GlyphImage> glyphs;
    Texture atlasTexture;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

// One glyph of a text drawn in a rectangle: screen pixels, and where in which atlas to find it.
struct TextQuad {
    Rect rect;
    Rect uv;
    const Texture* atlas = nullptr;
};
// Lays out a UTF-8 text in r as the 2D painter draws it (wrapping at r's width when wrap is set) and
// appends its glyphs to out, adding missing ones to the atlas. Works headless.
void PlaceText(Font& font, const Rect& r, std::string_view utf8, float fontSize, bool bold, TextAnchor anchor, bool wrap,
               std::vector<TextQuad>& out);

// Size of a single-line text in the default font, as Painter2D::MeasureText reports it; zero
// when the font is missing. Works headless, so layouts can be tested.
Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold);

}  // namespace engine
