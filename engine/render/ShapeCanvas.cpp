/*
 * Draws antialiased shapes into a square RGBA texture. The shape factories return functions giving
 * a signed distance; Fill and Erase pass one to Each, which turns distance into pixel coverage and
 * calls a blend step on the covered pixels. Distances are in fractions of the picture and are
 * multiplied by its size to get pixels. Later shapes blend over earlier ones, so the order of
 * calls matters.
 */
#include "engine/render/ShapeCanvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

float Length(Vector2 v) { return std::hypot(v.x, v.y); }
Vector2 Minus(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// Projects p onto the line and clamps to the segment, so points past an end measure to that end,
// which gives strokes round caps. For a (0,0), b (2,0), p (3,1), t is 1.5 clamped to 1 and the
// distance is about 1.41. A segment of zero length counts as the point a.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = Minus(b, a), ap = Minus(p, a);
    const float len2 = Dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return Length({ap.x - ab.x * t, ap.y - ab.y * t});
}

}  // namespace

ShapeCanvas::ShapeCanvas(int size, Color clear) : texture(std::make_shared<Texture>()) {
    size = std::max(size, 1);
    texture->width = texture->height = size;
    const std::size_t pixels = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    texture->rgba.resize(pixels * 4);
    const auto channel = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    // Alpha starts at 0 whatever clear.a says; only the colour of clear is kept.
    for (std::size_t i = 0; i < pixels; ++i) {
        texture->rgba[i * 4] = channel(clear.r);
        texture->rgba[i * 4 + 1] = channel(clear.g);
        texture->rgba[i * 4 + 2] = channel(clear.b);
        texture->rgba[i * 4 + 3] = 0;
    }
}

// The blend step gets a pointer to the pixel's four bytes and a cover above 0 and up to 1.
template <class Blend>
void ShapeCanvas::Each(const Distance& shape, Blend blend) {
    const int n = size();
    const float fn = static_cast<float>(n);
    // The distances are true ones (a step of one pixel changes them by at most a pixel), so a block
    // whose centre lies farther outside than the block reaches holds no covered pixel.
    constexpr int block = 8;
    // Half the diagonal of an 8 pixel block is about 5.66 pixels; the extra 0.5 is there because
    // coverage reaches half a pixel outside the edge. Without it, faint edge pixels could be
    // skipped.
    const float blockReach = block * 0.7072f + 0.5f;
    for (int by = 0; by < n; by += block)
        for (int bx = 0; bx < n; bx += block) {
            const Vector2 mid{(static_cast<float>(bx) + block * 0.5f) / fn,
                              (static_cast<float>(by) + block * 0.5f) / fn};
            if (shape(mid) * fn < -blockReach) continue;
            // The limit clips the last blocks when the size is no multiple of 8: at size 20 the
            // last one covers 16 to 19.
            for (int y = by; y < std::min(by + block, n); ++y)
                for (int x = bx; x < std::min(bx + block, n); ++x) {
                    // Samples at the pixel's centre: on the edge gives cover 0.5, half a pixel
                    // inside gives 1, half a pixel outside gives 0.
                    const Vector2 p{(static_cast<float>(x) + 0.5f) / fn, (static_cast<float>(y) + 0.5f) / fn};
                    // A pixel is covered in the share of it that lies inside: the edge spans one pixel.
                    const float cover = std::clamp(shape(p) * fn + 0.5f, 0.0f, 1.0f);
                    if (cover <= 0) continue;
                    blend(&texture->rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + x) * 4], cover);
                }
        }
    // Goes up once per shape, after the pixels are written, so that the renderer uploads the new
    // picture.
    ++texture->version;
}

void ShapeCanvas::Fill(const Distance& shape, Color c) {
    Each(shape, [&](std::uint8_t* px, float cover) {
        // Straight (not premultiplied) alpha: "over" blending of the colours weighted by alpha.
        const float a = std::clamp(c.a, 0.0f, 1.0f) * cover;
        const float below = px[3] / 255.0f;
        const float out = a + below * (1 - a);
        // A transparent colour over a clear pixel would otherwise divide by zero below.
        if (out <= 0) return;
        // Over a clear pixel the colour is the shape's own, whatever the clear colour was.
        const float channels[3] = {c.r, c.g, c.b};
        for (int k = 0; k < 3; ++k) {
            // Dividing by the resulting alpha keeps the colour straight: white at 0.5 over opaque
            // black gives (0.5 + 0) / 1, stored as 128.
            const float mixed = (std::clamp(channels[k], 0.0f, 1.0f) * a + px[k] / 255.0f * below * (1 - a)) / out;
            px[k] = static_cast<std::uint8_t>(std::lround(mixed * 255));
        }
        px[3] = static_cast<std::uint8_t>(std::lround(out * 255));
    });
}

// Only alpha is scaled; the colour bytes stay, so a cut edge fades without changing hue.
void ShapeCanvas::Erase(const Distance& shape) {
    Each(shape,
         [](std::uint8_t* px, float cover) { px[3] = static_cast<std::uint8_t>(std::lround(px[3] * (1 - cover))); });
}

ShapeCanvas::Distance ShapeCanvas::Disc(Vector2 centre, float radius) {
    return [=](Vector2 p) { return radius - Length(Minus(p, centre)); };
}

ShapeCanvas::Distance ShapeCanvas::Ring(Vector2 centre, float radius, float width) {
    // The radius runs along the middle of the band: radius 0.3 with width 0.2 covers 0.2 to 0.4
    // from the centre.
    return [=](Vector2 p) { return width * 0.5f - std::fabs(Length(Minus(p, centre)) - radius); };
}

ShapeCanvas::Distance ShapeCanvas::Arc(Vector2 centre, float radius, float width, float fromDegrees, float toDegrees) {
    constexpr float rad = 3.14159265358979f / 180;
    // Brings the sweep to a positive angle: from 350 to 10 degrees gives -340, then 20.
    float sweep = std::fmod(toDegrees - fromDegrees, 360.0f);
    if (sweep < 0) sweep += 360;
    const Vector2 a{centre.x + radius * std::cos(fromDegrees * rad), centre.y + radius * std::sin(fromDegrees * rad)};
    const Vector2 b{centre.x + radius * std::cos(toDegrees * rad), centre.y + radius * std::sin(toDegrees * rad)};
    return [=](Vector2 p) {
        const Vector2 d = Minus(p, centre);
        // The angle is measured from the start of the arc and wrapped likewise: with a start of
        // 350, a point at 5 degrees gives -345, then 15, which lies within a sweep of 20.
        float angle = std::atan2(d.y, d.x) / rad - fromDegrees;
        angle = std::fmod(angle, 360.0f);
        if (angle < 0) angle += 360;
        if (angle <= sweep) return width * 0.5f - std::fabs(Length(d) - radius);
        // Beyond the sweep the nearest part of the arc is one of its two ends, whose discs form
        // the round caps.
        return width * 0.5f - std::min(Length(Minus(p, a)), Length(Minus(p, b)));
    };
}

ShapeCanvas::Distance ShapeCanvas::Box(Vector2 min, Vector2 max, float cornerRadius) {
    const Vector2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
    // The box is shrunk by the corner radius, which the final distance adds back, rounding the
    // corners. For a box 0…1 with radius 0.1, half is 0.4; the point (1, 0.5) has qx 0.1 and so
    // distance 0, exactly on the edge.
    const Vector2 half{(max.x - min.x) * 0.5f - cornerRadius, (max.y - min.y) * 0.5f - cornerRadius};
    return [=](Vector2 p) {
        const float qx = std::fabs(p.x - c.x) - half.x, qy = std::fabs(p.y - c.y) - half.y;
        const float outside = Length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
        const float inside = std::min(std::max(qx, qy), 0.0f);
        return cornerRadius - (outside + inside);
    };
}

ShapeCanvas::Distance ShapeCanvas::Line(Vector2 a, Vector2 b, float width) {
    return [=](Vector2 p) { return width * 0.5f - SegmentDistance(p, a, b); };
}

ShapeCanvas::Distance ShapeCanvas::Polygon(std::initializer_list<Vector2> corners) {
    // The function outlives this call, and the list's storage does not, so the corners are copied.
    const std::vector<Vector2> v(corners);
    return [v](Vector2 p) {
        // Too few corners enclose nothing; -1 is a whole picture width outside, so no pixel is
        // drawn.
        if (v.size() < 3) return -1.0f;
        float nearest = 1e9f;
        bool inside = false;
        // j trails i and starts at the last corner, so the closing edge is included. The test
        // below takes just edges with one end above p.y and the other not, which counts a shared
        // corner once and keeps level edges out of the division.
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            nearest = std::min(nearest, SegmentDistance(p, v[j], v[i]));
            // Even-odd crossing test along +x.
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        return inside ? nearest : -nearest;
    };
}

}  // namespace engine
