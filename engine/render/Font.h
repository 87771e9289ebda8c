#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// A TrueType font (stb_truetype): metrics and text layout without any GPU, plus a glyph atlas of
// its own that the renderer uploads. Font size is the em height in pixels. Fonts are shared: one
// object, and one atlas, per file and face index for the whole process.
class Font {
public:
    // The Latin font of English texts (Debian's fonts-dejavu-core).
    static constexpr const char* latinPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* latinPackage = "fonts-dejavu-core";
    // The CJK font of Chinese texts, which also draws Latin letters (Debian's fonts-wqy-microhei).
    static constexpr const char* cjkPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    static constexpr const char* cjkPackage = "fonts-wqy-microhei";

    // The font a label has unless told otherwise: the Latin font, falling back to the CJK font for
    // the characters it lacks, so a Chinese name in an English label still shows. The CJK font is
    // read only when the first such character is measured or drawn: English texts never load it.
    // Without the Latin font it is the CJK font alone; null when neither can be read. Each missing
    // file is reported once on the console, naming its path and package; `error` receives the
    // reasons (the CJK font's only once it was needed).
    static std::shared_ptr<Font> Default(std::string* error = nullptr);
    // The CJK font, loaded on the first call; null (reported once) when its file is missing.
    static std::shared_ptr<Font> Cjk(std::string* error = nullptr);
    // Whether the shared font of that file and face index was loaded (or tried) by now.
    static bool Loaded(const std::string& path, int index = 0);
    // The shared font of a file and face index, loaded on first use. A file that cannot be read
    // is tried once: later calls return null with the same error, without touching the disk.
    static std::shared_ptr<Font> Get(const std::string& path, int index, std::string* error = nullptr);
    // A fresh, unshared font. Null with `error` set when the file cannot be read or is not a font.
    static std::shared_ptr<Font> Load(const std::string& path, int index, std::string& error);

    // Characters this font has no glyph for are measured and drawn from `font` (one level deep:
    // the fallback's own fallback is not asked). Null: draw the missing-glyph box.
    void SetFallback(std::shared_ptr<Font> font);
    // The same with the fallback made by `load` the first time a character this font lacks is
    // measured or drawn (or fallback() is asked), so a font that is never needed is never read.
    void SetFallbackLoader(std::function<std::shared_ptr<Font>()> load);
    const std::shared_ptr<Font>& fallback() const;
    bool HasGlyph(std::uint32_t codepoint) const;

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
    Vector2 Measure(std::string_view utf8, float fontSize, bool bold) const {
        return LayOut(utf8, fontSize, bold).size;
    }
    float LineHeight(float fontSize) const;

    // Glyph images for drawing. Quads are in pixels relative to the pen on the baseline, y up; the
    // atlas (white, coverage in alpha) grows or restarts when full, bumping its version. A glyph
    // taken from the fallback lies in the fallback's atlas.
    struct GlyphImage {
        Rect quad;
        Rect uv;
        const Texture* atlas = nullptr;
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
        int advance = 0;             // font units of `from`
        const Font* from = nullptr;  // this font, or its fallback when only the fallback has the glyph
    };
    const Metrics& MetricsOf(std::uint32_t codepoint) const;
    const Metrics& OwnMetricsOf(std::uint32_t codepoint) const;
    GlyphImage OwnGlyph(std::uint32_t codepoint, float fontSize, bool bold);
    float Scale(float fontSize) const;
    float Advance(std::uint32_t codepoint, float fontSize, bool bold) const;
    void ResetAtlas(int size);

    struct Impl;
    std::unique_ptr<Impl> impl;
    mutable std::unordered_map<std::uint32_t, Metrics> metrics;     // with the fallback's glyphs
    mutable std::unordered_map<std::uint32_t, Metrics> ownMetrics;  // this face's alone
    mutable std::shared_ptr<Font> fallbackFont;
    mutable std::function<std::shared_ptr<Font>()> fallbackLoader;
    std::unordered_map<std::uint64_t, GlyphImage> glyphs;
    Texture atlasTexture;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
};

// One glyph of a text drawn in a rectangle: screen pixels, and where in which font's atlas to find it.
struct TextQuad {
    Rect rect;
    Rect uv;
    const Texture* atlas = nullptr;
};
// Lays out a UTF-8 text in r as the 2D painter draws it (wrapping at r's width when wrap is set) and
// appends its glyphs to out, adding missing ones to the atlas. Works headless.
void PlaceText(Font& font, const Rect& r, std::string_view utf8, float fontSize, bool bold, TextAnchor anchor,
               bool wrap, std::vector<TextQuad>& out);

// Size of a single-line text in the default font, as Painter2D::MeasureText reports it; zero
// when the font is missing. Works headless, so layouts can be tested.
Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold);

}  // namespace engine
