/*
 * Turns UTF-8 text into glyph quads: it reads font files, measures and breaks lines, and
 * rasterises glyphs into an atlas kept by each font. Get hands out shared fonts from a map behind
 * a mutex, and Default and Cjk build on it. LayOut decodes text and places pens using cached
 * metrics, which may come from a fallback font; PlaceText then asks Glyph for the image of each
 * placed character. Metrics name the font that owns a glyph, so measuring and drawing pick the
 * same face. Changing the fallback must therefore clear the combined metrics, and resetting the
 * atlas must clear the cached images.
 */
#include "engine/render/Font.h"

#include "engine/log/Log.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace engine {

// info holds pointers into data, so data must neither be resized nor freed while info is in use.
// Load hands over the unique_ptr, which leaves both where they are.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0, unitsPerEm = 1;
};

namespace {
constexpr int initialAtlasSize = 1024;
constexpr int maximumAtlasSize = 2048;
// Blank texels left after each glyph, to the right and above, so filtered sampling does not pick
// up a neighbour.
constexpr int glyphPadding = 1;

// Decides only where a line may break, with no space needed around these characters; their widths
// still come from the font.
bool IsWide(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Synthetic bold widens strokes by this many pixels; the font has no bold face.
float BoldExtra(float fontSize) { return std::max(1.0f, std::round(fontSize / 18.0f)); }
}  // namespace

// Defined here because Impl is incomplete in the header and unique_ptr needs the full type to
// delete it.
Font::~Font() = default;

// Needs i < s.size(). The lead byte gives the length and top bits, then each continuation byte
// adds six bits: E4 BD A0 gives 4, then 0x13D, then U+4F60.
std::uint32_t Font::NextCodepoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = 0;
    std::uint32_t cp = 0, minimum = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        minimum = 0x10000;
    } else
        return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call starts on it and a cut-off sequence
        // does not swallow the character after it.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // Refuses overlong forms (C0 80 would decode to 0, below the minimum 0x80), values past the
    // Unicode range, and surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

std::shared_ptr<Font> Font::Load(const std::string& path, int index, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open the font file " + path;
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // One read of the whole file: the CJK font is megabytes, too many to take a byte at a time.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size > 0) {
        impl->data.resize(static_cast<std::size_t>(size));
        if (!in.read(reinterpret_cast<char*>(impl->data.data()), size)) impl->data.clear();
    }
    int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), index);
    if (impl->data.size() < 12 || offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
        error = "not a usable TrueType font: " + path;
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    int x0, y0, x1, y1;
    stbtt_GetFontBoundingBox(&impl->info, &x0, &y0, &x1, &y1);
    // Em size: scale for 1 pixel per em, inverted.
    impl->unitsPerEm =
        std::max(1, static_cast<int>(std::lround(1.0f / stbtt_ScaleForMappingEmToPixels(&impl->info, 1))));
    std::shared_ptr<Font> font(new Font());
    font->impl = std::move(impl);
    // The atlas (megabytes of pixels) is made with the first glyph drawn: headless runs and fonts
    // that only measure never need one.
    return font;
}

namespace {
struct CachedFont {
    std::shared_ptr<Font> font;
    std::string error;
};

// A font the engine names: loaded once, its absence reported once with the package to install.
CachedFont LoadNamed(const char* path, const char* package) {
    CachedFont named;
    named.font = Font::Get(path, 0, &named.error);
    if (!named.font) {
        // Extends a local copy; the entry in the shared map keeps the shorter text.
        named.error += std::string(" (texts need the font ") + path + " from the package " + package + ")";
        Log::Write(named.error);
    }
    return named;
}
}  // namespace

namespace {
// Guards the map, not the fonts handed out. Get holds it while loading, so two threads asking for
// the same file share one load; Load must not call Get or Loaded, which would lock it again.
std::mutex fontsMutex;
std::map<std::pair<std::string, int>, CachedFont> fonts;
}  // namespace

bool Font::Loaded(const std::string& path, int index) {
    std::lock_guard lock(fontsMutex);
    return fonts.count({path, index}) > 0;
}

std::shared_ptr<Font> Font::Get(const std::string& path, int index, std::string* error) {
    std::lock_guard lock(fontsMutex);
    auto key = std::make_pair(path, index);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        CachedFont loaded;
        loaded.font = Load(path, index, loaded.error);
        it = fonts.emplace(std::move(key), std::move(loaded)).first;
    }
    // A successful load stored an empty text, so this also clears an old message in the caller's
    // string.
    if (error) *error = it->second.error;
    return it->second.font;
}

std::shared_ptr<Font> Font::Cjk(std::string* error) {
    static const CachedFont cjk = LoadNamed(cjkPath, cjkPackage);
    if (error) *error = cjk.error;
    return cjk.font;
}

std::shared_ptr<Font> Font::Default(std::string* error) {
    static const CachedFont font = [] {
        CachedFont latin = LoadNamed(latinPath, latinPackage);
        if (!latin.font) {
            std::string cjkError;
            std::shared_ptr<Font> cjk = Cjk(&cjkError);
            return CachedFont{cjk, cjk ? latin.error : latin.error + "; " + cjkError};
        }
        // This sets the fallback on the shared object, so code that gets the same file and face 0
        // through Get sees it too.
        latin.font->SetFallbackLoader([] { return Cjk(); });
        return latin;
    }();
    if (error) {
        *error = font.error;
        // The CJK font's absence counts once something asked for it and it could not be read.
        if (font.font && !font.font->fallbackLoader && !font.font->fallbackFont) Cjk(error);
    }
    return font.font;
}

void Font::SetFallback(std::shared_ptr<Font> font) {
    // A font holding a shared_ptr to itself would never be freed.
    if (font.get() == this) font = nullptr;
    fallbackFont = std::move(font);
    fallbackLoader = nullptr;
    // Cached entries may name the old fallback or record that none had the glyph. ownMetrics and
    // glyphs depend on this face alone and stay valid.
    metrics.clear();
}

void Font::SetFallbackLoader(std::function<std::shared_ptr<Font>()> load) {
    fallbackFont = nullptr;
    fallbackLoader = std::move(load);
    metrics.clear();
}

const std::shared_ptr<Font>& Font::fallback() const {
    if (fallbackLoader) {
        // Taken out first: the loader runs once, whatever it returns.
        auto load = std::move(fallbackLoader);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly, and
        // before the call: asking for the fallback from inside the loader then cannot start it
        // again.
        fallbackLoader = nullptr;
        std::shared_ptr<Font> font = load();
        if (font.get() != this) fallbackFont = std::move(font);
    }
    return fallbackFont;
}

// Asks this face alone, so a character only the fallback can draw gives false. Glyph index 0 is
// the missing-glyph box.
bool Font::HasGlyph(std::uint32_t codepoint) const { return OwnMetricsOf(codepoint).glyph != 0; }

float Font::Scale(float fontSize) const { return fontSize / static_cast<float>(impl->unitsPerEm); }

float Font::LineHeight(float fontSize) const {
    // descent is negative below the baseline, so subtracting it adds height. With ascent 1900,
    // descent -480, no gap and 2048 units per em, 16 pixels give 18.6, rounded up to 19.
    return std::ceil((impl->ascent - impl->descent + impl->lineGap) * Scale(fontSize));
}

const Font::Metrics& Font::OwnMetricsOf(std::uint32_t cp) const {
    auto it = ownMetrics.find(cp);
    if (it != ownMetrics.end()) return it->second;
    Metrics m;
    m.glyph = stbtt_FindGlyphIndex(&impl->info, static_cast<int>(cp));
    m.from = this;
    int lsb = 0;
    stbtt_GetGlyphHMetrics(&impl->info, m.glyph, &m.advance, &lsb);
    return ownMetrics.emplace(cp, m).first->second;
}

const Font::Metrics& Font::MetricsOf(std::uint32_t cp) const {
    auto it = metrics.find(cp);
    if (it != metrics.end()) return it->second;
    Metrics m = OwnMetricsOf(cp);
    // The order matters: fallback() may read a font file, so it is asked only after this face has
    // failed. If the fallback lacks the character too, the entry keeps this font and its
    // missing-glyph box.
    if (m.glyph == 0 && fallback()) {
        const Metrics& other = fallbackFont->OwnMetricsOf(cp);
        if (other.glyph != 0) m = other;
    }
    return metrics.emplace(cp, m).first->second;
}

float Font::Advance(std::uint32_t cp, float fontSize, bool bold) const {
    const Metrics& m = MetricsOf(cp);
    // Scaled by the font that owns the glyph, as the two may differ in units per em: an advance of
    // 1000 at size 20 is 20 pixels with 1000 units, but 9.8 with 2048.
    return m.advance * m.from->Scale(fontSize) + (bold ? BoldExtra(fontSize) : 0.0f);
}

Font::Layout Font::LayOut(std::string_view s, float fontSize, bool bold, float maxWidth) const {
    Layout out;
    if (fontSize <= 0) return out;
    out.lineHeight = LineHeight(fontSize);
    out.ascent = impl->ascent * Scale(fontSize);
    std::vector<std::uint32_t> cps;
    for (std::size_t i = 0; i < s.size();) cps.push_back(NextCodepoint(s, i));

    int line = 0;
    float pen = 0;
    std::size_t lineStart = out.glyphs.size();
    // Index in out.glyphs where the line may break, and the pen there (after the space).
    std::size_t breakAt = 0;
    bool haveBreak = false;
    // The width is passed in because a wrapped line leaves out its trailing spaces, while a line
    // ended by '\n' counts them in the pen.
    auto endLine = [&](float width) {
        out.lineWidths.push_back(width);
        ++line;
        pen = 0;
        lineStart = out.glyphs.size();
        haveBreak = false;
    };
    auto place = [&](std::uint32_t cp) {
        // With ascent 14 and line height 19, the baselines lie at -14, -33, -52.
        out.glyphs.push_back({cp, pen, -out.ascent - line * out.lineHeight, line});
        pen += Advance(cp, fontSize, bold);
    };
    for (std::uint32_t cp : cps) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            endLine(pen);
            continue;
        }
        float advance = Advance(cp, fontSize, bold);
        // The 0.01 absorbs float rounding. Requiring a glyph on the line lets even a too narrow
        // width make progress, and a space never wraps but hangs over the edge.
        if (maxWidth > 0 && pen + advance > maxWidth + 0.01f && out.glyphs.size() > lineStart && cp != ' ') {
            // With 10-pixel characters and width 50, "aaa bbb" overflows at the second b. The cut
            // is at index 4, the first b is carried over, and the line's width becomes 30 without
            // its space.
            std::size_t cut = haveBreak ? breakAt : out.glyphs.size();
            // Move the glyphs after the break to the next line, dropping spaces at the break.
            std::vector<std::uint32_t> carry;
            for (std::size_t k = cut; k < out.glyphs.size(); ++k) carry.push_back(out.glyphs[k].codepoint);
            out.glyphs.resize(cut);
            float width = 0;
            for (std::size_t k = lineStart; k < out.glyphs.size(); ++k)
                if (out.glyphs[k].codepoint != ' ')
                    width = std::max(width, out.glyphs[k].x + Advance(out.glyphs[k].codepoint, fontSize, bold));
            endLine(width);
            std::size_t first = 0;
            while (first < carry.size() && carry[first] == ' ') ++first;
            for (std::size_t k = first; k < carry.size(); ++k) {
                place(carry[k]);
                if (IsWide(carry[k])) {
                    breakAt = out.glyphs.size();
                    haveBreak = true;
                }
            }
        }
        if (IsWide(cp) && out.glyphs.size() > lineStart) {
            breakAt = out.glyphs.size();
            haveBreak = true;
        }
        place(cp);
        // Noted after placing, so a cut here leaves the space or wide character on the line that
        // ends.
        if (cp == ' ' || IsWide(cp)) {
            breakAt = out.glyphs.size();
            haveBreak = true;
        }
    }
    // The last line has no endLine call, so even an empty text has one line, and "a\n" has two.
    out.lineWidths.push_back(pen);
    for (float w : out.lineWidths) out.size.x = std::max(out.size.x, w);
    out.size.y = out.lineHeight * static_cast<float>(out.lineWidths.size());
    return out;
}

// Cached images hold coordinates into the old pixels, so they go together with them. Colour is
// white everywhere and only alpha is written later.
void Font::ResetAtlas(int size) {
    glyphs.clear();
    atlasTexture.width = atlasTexture.height = size;
    atlasTexture.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    for (std::size_t i = 0; i < atlasTexture.rgba.size(); i += 4)
        atlasTexture.rgba[i] = atlasTexture.rgba[i + 1] = atlasTexture.rgba[i + 2] = 255;
    ++atlasTexture.version;
    shelfX = shelfY = shelfHeight = 0;
}

Font::GlyphImage Font::Glyph(std::uint32_t cp, float fontSize, bool bold) {
    // A different owner can only be the fallback, and OwnGlyph keeps the lookup one level deep.
    if (MetricsOf(cp).from != this) return fallbackFont->OwnGlyph(cp, fontSize, bold);
    return OwnGlyph(cp, fontSize, bold);
}

Font::GlyphImage Font::OwnGlyph(std::uint32_t cp, float fontSize, bool bold) {
    int pixels = std::clamp(static_cast<int>(std::lround(fontSize)), 1, 256);
    // The clamped size needs nine bits, so bit 0 holds bold, bits 1 to 9 the size, and the
    // codepoint starts at bit 10. 'A' (65) at 16 pixels bold gives 66560 + 32 + 1 = 66593.
    std::uint64_t key =
        (static_cast<std::uint64_t>(cp) << 10) | (static_cast<std::uint64_t>(pixels) << 1) | (bold ? 1u : 0u);
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    if (atlasTexture.rgba.empty()) ResetAtlas(initialAtlasSize);

    const float scale = Scale(static_cast<float>(pixels));
    int glyph = OwnMetricsOf(cp).glyph;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&impl->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    int extra = bold ? static_cast<int>(BoldExtra(static_cast<float>(pixels))) : 0;
    int w = x1 - x0 + extra, h = y1 - y0;
    GlyphImage image;
    image.atlas = &atlasTexture;
    // Blank glyphs such as the space are cached as empty and take no atlas room. Comparing with
    // extra keeps bold from giving them a width.
    if (w <= extra || h <= 0) return glyphs[key] = image;

    // Glyphs fill shelves from left to right, each shelf as high as its tallest glyph. In a 1024
    // atlas, a 30-wide glyph at shelfX 1000 needs 1031 and opens a new shelf.
    if (shelfX + w + glyphPadding > atlasTexture.width) {
        shelfX = 0;
        shelfY += shelfHeight + glyphPadding;
        shelfHeight = 0;
    }
    if (shelfY + h + glyphPadding > atlasTexture.height) {
        // Full: grow once, then start over; the glyphs still needed come back on their next use.
        ResetAtlas(std::min(maximumAtlasSize, atlasTexture.width * 2));
        return OwnGlyph(cp, fontSize, bold);
    }
    std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * h, 0);
    // The stride w exceeds the drawn width by extra, leaving zeroed columns on the right for bold
    // to spread into.
    stbtt_MakeGlyphBitmap(&impl->info, bitmap.data(), x1 - x0, h, w, scale, scale, glyph);
    // Each pass spreads coverage one pixel to the right. Columns run from right to left so each
    // reads a neighbour this pass has not changed yet; the other way, one pixel would smear along
    // the whole row.
    for (int k = 0; k < extra; ++k)
        for (int row = 0; row < h; ++row)
            for (int col = w - 1; col > 0; --col) {
                unsigned char& dst = bitmap[row * w + col];
                dst = std::max(dst, bitmap[row * w + col - 1]);
            }
    // The atlas keeps its first row at the bottom, as every texture does.
    for (int row = 0; row < h; ++row) {
        int ay = shelfY + (h - 1 - row);
        for (int col = 0; col < w; ++col)
            atlasTexture.rgba[(static_cast<std::size_t>(ay) * atlasTexture.width + shelfX + col) * 4 + 3] =
                bitmap[row * w + col];
    }
    float size = static_cast<float>(atlasTexture.width);
    float ratio = fontSize / static_cast<float>(pixels);
    image.empty = false;
    // The box from stb has y pointing down, hence the sign: y0 = -12 and y1 = 3 give a quad from
    // -3, 15 high. ratio matters for sizes off the raster: 300 is drawn at 256 and stretched by
    // 1.17.
    image.quad = {x0 * ratio, -y1 * ratio, w * ratio, h * ratio};
    image.uv = {shelfX / size, shelfY / size, w / size, h / size};
    shelfX += w + glyphPadding;
    shelfHeight = std::max(shelfHeight, h);
    ++atlasTexture.version;
    return glyphs[key] = image;
}

void PlaceText(Font& font, const Rect& r, std::string_view utf8, float fontSize, bool bold, TextAnchor anchor,
               bool wrap, std::vector<TextQuad>& out) {
    if (utf8.empty() || fontSize <= 0) return;
    Font::Layout layout = font.LayOut(utf8, fontSize, bold, wrap ? r.width : 0);
    // Relies on the anchor values running by rows of three, upper to lower and left to right: 4
    // gives column 1, row 1, the middle.
    int a = static_cast<int>(anchor);
    int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    // The y axis points up, so this is the block's upper edge: centred in a rectangle from 0 to
    // 40, a block 19 high starts at 29.5, rounded to 30.
    float top = row == 0 ? r.yMax() : (row == 1 ? r.center().y + layout.size.y * 0.5f : r.y + layout.size.y);
    top = std::round(top);
    for (const Font::PlacedGlyph& g : layout.glyphs) {
        Font::GlyphImage image = font.Glyph(g.codepoint, fontSize, bold);
        if (image.empty) continue;
        float lineWidth = layout.lineWidths[g.line];
        // Aligned line by line, not as a block: a 30-pixel line centred in a width of 100 starts
        // 35 in.
        float left = column == 0 ? r.x : (column == 1 ? r.x + (r.width - lineWidth) * 0.5f : r.xMax() - lineWidth);
        // Whole pixels keep the glyphs as sharp as the atlas drew them.
        float x = std::round(left + g.x) + image.quad.x;
        float y = std::round(top + g.baseline) + image.quad.y;
        out.push_back({{x, y, image.quad.width, image.quad.height}, image.uv, image.atlas});
    }
}

Vector2 MeasureText(std::string_view utf8, float fontSize, bool bold) {
    std::shared_ptr<Font> font = Font::Default();
    return font ? font->Measure(utf8, fontSize, bold) : Vector2{};
}

}  // namespace engine
