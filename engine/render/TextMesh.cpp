/*
 * Turns a text into textured glyph quads in its object's plane, and tells where and whether a
 * camera would draw it. Laid measures the block in pixels and places it around the anchor; LayOut
 * and IsVisibleTo both start from it, so the area tested for visibility matches the area drawn.
 * Pixels become world units through unitsPerPixel, and the object's transform comes in later,
 * through LocalToWorldFor. Between OnEnable and OnDisable the component is registered with its
 * world's Renderer.
 */
#include "engine/render/TextMesh.h"

#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct Block {
    Font::Layout layout;
    float unitsPerPixel = 0;
    float left = 0, top = 0;  // the block's top left corner, in pixels from the anchor point
    Rect bounds;              // world units
};

// Returns false before touching b when there is nothing to lay out. The negated comparisons also
// catch NaN, which a plain <= 0 would let through.
bool Laid(const TextMesh& t, Font& font, Block& b) {
    if (t.text.empty() || !(t.fontSize > 0) || !(t.characterSize > 0) || !std::isfinite(t.fontSize) ||
        !std::isfinite(t.characterSize))
        return false;
    // The atlas holds glyphs up to 256 pixels: beyond that they would only be scaled up.
    const float pixels = std::min(t.fontSize, 256.0f);
    b.layout = font.LayOut(t.text, pixels, t.bold);
    // Dividing by the capped size keeps the world size independent of fontSize: 0.25 units at 32
    // pixels is 0.0078 units per pixel, so a 64-pixel line is half a unit wide.
    b.unitsPerPixel = t.characterSize / pixels;
    const int a = static_cast<int>(t.anchor);
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const Vector2 size = b.layout.size;
    // A 100 by 40 block with column 1 and row 1 gets left -50 and top 20; its bounds then start at
    // the lower edge, 20 - 40 = -20, since y points up.
    b.left = -size.x * 0.5f * static_cast<float>(column);
    b.top = size.y * 0.5f * static_cast<float>(row);
    b.bounds = {b.left * b.unitsPerPixel, (b.top - size.y) * b.unitsPerPixel, size.x * b.unitsPerPixel,
                size.y * b.unitsPerPixel};
    return true;
}

Rect Padded(const Rect& r, Vector2 padding) {
    Vector2 p{std::max(padding.x, 0.0f), std::max(padding.y, 0.0f)};
    return {r.x - p.x, r.y - p.y, r.width + 2 * p.x, r.height + 2 * p.y};
}

}  // namespace

TextMesh::Layout TextMesh::LayOut() const {
    Layout out;
    std::shared_ptr<Font> font = Font::Default();
    Block b;
    if (!font || !Laid(*this, *font, b)) return out;
    out.bounds = b.bounds;
    out.background = Padded(b.bounds, backgroundPadding);
    // Must be the same cap as in Laid, or the glyph images would not fit the positions laid out.
    const float pixels = std::min(fontSize, 256.0f);
    const int column = static_cast<int>(anchor) % 3;
    for (const Font::PlacedGlyph& g : b.layout.glyphs) {
        Font::GlyphImage image = font->Glyph(g.codepoint, pixels, bold);
        if (image.empty) continue;
        const float lineWidth = b.layout.lineWidths[static_cast<std::size_t>(g.line)];
        // Shorter lines shift by their share of the spare width: a 60-pixel line in a centred
        // 100-pixel block starts at -50 + 20 = -30.
        const float lineLeft = b.left + (b.layout.size.x - lineWidth) * 0.5f * static_cast<float>(column);
        const float x = lineLeft + g.x + image.quad.x, y = b.top + g.baseline + image.quad.y;
        const float k = b.unitsPerPixel;
        out.glyphs.push_back({{x * k, y * k, image.quad.width * k, image.quad.height * k}, image.uv, image.atlas});
    }
    return out;
}

Matrix4x4 TextMesh::LocalToWorldFor(const Camera& camera) const {
    const Transform& t = transform();
    Vector3 scale = t.lossyScale();
    scale.z = 1;
    return Matrix4x4::TRS(t.position(), billboard ? camera.transform().rotation() : t.rotation(), scale);
}

bool TextMesh::IsVisibleTo(const Camera& camera) const {
    if (!isActiveAndEnabled() || !camera.SeesLayer(gameObject().layer())) return false;
    if (color.a <= 0 && backgroundColor.a <= 0) return false;
    std::shared_ptr<Font> font = Font::Default();
    Block b;
    if (!font || !Laid(*this, *font, b)) return false;
    const Rect r = backgroundColor.a > 0 ? Padded(b.bounds, backgroundPadding) : b.bounds;
    const Matrix4x4 toWorld = LocalToWorldFor(camera);
    const Vector3 centre = toWorld.MultiplyPoint3x4({r.center().x, r.center().y, 0});
    const Vector3 scale = transform().lossyScale();
    // Half the diagonal reaches the corners under any rotation, so billboards need no special
    // case: 3 by 4 at scale 2 gives 5. Mirrored objects have negative scales, hence the absolute
    // values.
    const float radius = 0.5f * std::hypot(r.width, r.height) * std::max(std::fabs(scale.x), std::fabs(scale.y));

    return camera.MaySeeSphere(camera.worldToCameraMatrix(), centre, radius);
}

// The renderer receives a bare pointer to this component, so OnDisable has to withdraw it.
void TextMesh::OnEnable() { gameObject().world().Service<Renderer>().Add(this); }
void TextMesh::OnDisable() {
    if (Renderer* r = gameObject().world().FindService<Renderer>()) r->Remove(this);
}

}  // namespace engine
