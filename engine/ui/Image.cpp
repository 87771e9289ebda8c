/*
 * Paints a sprite or a plain rectangle, whole or cut down to a fill amount. Paint picks the shape:
 * full images and bars become one rectangle, a partial pie a stack of thin ones. Each goes through
 * PartPainter, which cuts the matching piece out of the sprite, so a partly filled image is
 * cropped, not squeezed.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Painter2D.h"

namespace engine {
namespace {

// Draws the part `part` of the image rectangle `whole`, with the matching part of the sprite.
struct PartPainter {
    Painter2D& painter;
    const Rect& whole;
    const Sprite& sprite;
    Color color;

    void operator()(const Rect& part) const {
        if (part.width <= 0 || part.height <= 0) return;
        if (!sprite.texture) {
            painter.FillRect(part, color);
            return;
        }
        // Places are fractions of the whole: a part starting a quarter of the way across a sprite
        // whose u runs from 0.5 to 1 samples from u 0.625.
        float du = sprite.u1 - sprite.u0, dv = sprite.v1 - sprite.v0;
        float fx = whole.width > 0 ? (part.x - whole.x) / whole.width : 0;
        float fy = whole.height > 0 ? (part.y - whole.y) / whole.height : 0;
        float fw = whole.width > 0 ? part.width / whole.width : 0;
        float fh = whole.height > 0 ? part.height / whole.height : 0;
        painter.DrawTexture(part, *sprite.texture, color,
                            Rect{sprite.u0 + fx * du, sprite.v0 + fy * dv, fw * du, fh * dv});
    }
};

// A pie as horizontal strips: along a strip the angle from the centre changes monotonically, so
// the pie covers at most two runs of each strip, bounded by where the two edge rays cross it.
void PaintRadial(const PartPainter& draw, const Rect& r, float amount, float startDeg, bool clockwise) {
    float sweep = amount * 360.0f;
    Vector2 c = r.center();
    auto inside = [&](float x, float y) {
        float a = std::atan2(y - c.y, x - c.x) * Mathf::Rad2Deg;
        float rel = clockwise ? startDeg - a : a - startDeg;
        // fmod keeps the sign of its input, so negative remainders are lifted by a turn. Clockwise
        // from −90, a point at 180° gives −270, then 90: a quarter turn in.
        rel = std::fmod(rel, 360.0f);
        if (rel < 0) rel += 360.0f;
        return rel <= sweep;
    };
    float endDeg = clockwise ? startDeg - sweep : startDeg + sweep;
    // One strip per two pixels of height, up to 96: a 50 pixel pie gets 25 strips.
    int rows = std::clamp(static_cast<int>(std::ceil(r.height / 2.0f)), 1, 96);
    float rowH = r.height / static_cast<float>(rows);
    std::vector<float> xs;
    for (int i = 0; i < rows; ++i) {
        float y0 = r.y + rowH * static_cast<float>(i);
        float dy = y0 + rowH * 0.5f - c.y;
        // The centre is a cut as well: in a strip whose middle line runs through it, the angle
        // jumps by half a turn there.
        xs = {r.x, r.xMax(), c.x};
        for (float deg : {startDeg, endDeg}) {
            float s = std::sin(deg * Mathf::Deg2Rad), co = std::cos(deg * Mathf::Deg2Rad);
            // A ray meets only strips on its own side of the centre. A horizontal ray has no
            // single crossing, and its near-zero sine must not become a divisor.
            if (std::fabs(s) < 1e-6f || (s > 0) != (dy > 0)) continue;
            float x = c.x + dy * co / s;
            if (x > r.x && x < r.xMax()) xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        float runStart = 0;
        bool inRun = false;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            if (xs[k + 1] - xs[k] < 1e-4f) continue;
            // No edge lies between neighbouring cuts, so one test at the midpoint decides the
            // whole piece. Adjoining pieces that are inside merge into one rectangle.
            bool in = inside((xs[k] + xs[k + 1]) * 0.5f, y0 + rowH * 0.5f);
            if (in && !inRun) runStart = xs[k];
            if (!in && inRun) draw(Rect{runStart, y0, xs[k] - runStart, rowH});
            inRun = in;
        }
        if (inRun) draw(Rect{runStart, y0, r.xMax() - runStart, rowH});
    }
}

}  // namespace

void Image::Paint(Painter2D& painter, const Rect& r, float) {
    Color c = PaintColor();
    if (c.a <= 0) return;
    PartPainter draw{painter, r, sprite, c};
    if (type != Type::Filled) {
        draw(r);
        return;
    }
    float amount = Mathf::Clamp01(fillAmount);
    if (amount <= 0) return;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // A bar 200 wide at 0.25 draws 50; from the right it starts at xMax − 50.
            float w = r.width * amount;
            draw(fillOrigin == static_cast<int>(OriginHorizontal::Right) ? Rect{r.xMax() - w, r.y, w, r.height}
                                                                         : Rect{r.x, r.y, w, r.height});
            break;
        }
        case FillMethod::Vertical: {
            float h = r.height * amount;
            draw(fillOrigin == static_cast<int>(OriginVertical::Top) ? Rect{r.x, r.yMax() - h, r.width, h}
                                                                     : Rect{r.x, r.y, r.width, h});
            break;
        }
        case FillMethod::Radial360: {
            if (amount >= 1) {
                draw(r);
                break;
            }
            static constexpr float starts[] = {-90, 0, 90, 180};  // bottom, right, top, left
            float start = starts[std::clamp(fillOrigin, 0, 3)];
            PaintRadial(draw, r, amount, start, fillClockwise);
            break;
        }
    }
}

}  // namespace engine
