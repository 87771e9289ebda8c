/*
 * Draws the icon by point tests in a unit square, with no image file. For each pixel DrawGameIcon
 * takes a grid of sample points, drops those outside the rounded square, and colours the rest in
 * layers: gradient, then sight, then bird. The averaged samples give the colour, and the share
 * that was kept gives the alpha.
 */
#include "src/frontend/GameIcon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrune {

namespace {

struct Point {
    float x, y;
};
struct Colour {
    float r, g, b;
};

// The picture in a unit square, y downwards.
constexpr std::array<std::array<Point, 3>, 6> bird{{
    {{{0.50f, 0.45f}, {0.13f, 0.33f}, {0.43f, 0.60f}}},  // left wing
    {{{0.50f, 0.45f}, {0.87f, 0.33f}, {0.57f, 0.60f}}},  // right wing
    {{{0.50f, 0.36f}, {0.57f, 0.54f}, {0.43f, 0.54f}}},  // head and breast
    {{{0.43f, 0.54f}, {0.57f, 0.54f}, {0.50f, 0.70f}}},  // body
    {{{0.50f, 0.62f}, {0.58f, 0.80f}, {0.42f, 0.80f}}},  // tail
    {{{0.50f, 0.62f}, {0.54f, 0.80f}, {0.46f, 0.80f}}},  // (keeps the tail solid at small sizes)
}};
constexpr Colour top{0.16f, 0.25f, 0.31f}, bottom{0.07f, 0.11f, 0.14f};
constexpr Colour ring{0.94f, 0.54f, 0.14f}, feathers{0.95f, 0.91f, 0.80f};

// Each side value tells on which side of an edge the point lies. Mixed signs mean outside, so
// either winding order works, and a point on an edge counts as inside. For the head triangle,
// (0.5, 0.5) gives about 0.0098, 0.0056 and 0.0098: inside.
bool InTriangle(Point p, const std::array<Point, 3>& t) {
    auto side = [](Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    const float d1 = side(t[0], t[1], p), d2 = side(t[1], t[2], p), d3 = side(t[2], t[0], p);
    const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

bool InRoundedSquare(Point p) {
    constexpr float inset = 0.04f, radius = 0.2f;
    const float qx = std::max(std::abs(p.x - 0.5f) - (0.5f - inset - radius), 0.0f);
    const float qy = std::max(std::abs(p.y - 0.5f) - (0.5f - inset - radius), 0.0f);
    return qx * qx + qy * qy <= radius * radius;
}

// The sight: a ring with four gaps where the cross's ticks point in.
bool InSight(Point p) {
    const float dx = p.x - 0.5f, dy = p.y - 0.52f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const bool gap = std::abs(dx) < 0.035f || std::abs(dy) < 0.035f;
    if (r > 0.305f && r < 0.355f && !gap) return true;
    // The ticks run from 0.26 to 0.40, across the ring's band, and are narrower than the gaps, so
    // a clear strip stays on both sides of each.
    const bool tickX = std::abs(dy) < 0.018f && std::abs(dx) > 0.26f && std::abs(dx) < 0.40f;
    const bool tickY = std::abs(dx) < 0.018f && std::abs(dy) > 0.26f && std::abs(dy) < 0.40f;
    return tickX || tickY;
}

}  // namespace

std::vector<std::uint8_t> DrawGameIcon(int size) {
    size = std::max(size, 1);
    // Starts as zeros, so a pixel with no sample inside stays fully transparent black. The cast
    // comes first so the product is not computed in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    // 4 × 4 samples a pixel smooth the edges at every size.
    constexpr int samples = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const Point p{(x + (sx + 0.5f) / samples) / size, (y + (sy + 0.5f) / samples) / size};
                    if (!InRoundedSquare(p)) continue;
                    Colour c{top.r + (bottom.r - top.r) * p.y, top.g + (bottom.g - top.g) * p.y,
                             top.b + (bottom.b - top.b) * p.y};
                    if (InSight(p)) c = ring;
                    // Tested last, so the bird covers the sight.
                    for (const auto& t : bird)
                        if (InTriangle(p, t)) c = feathers;
                    r += c.r, g += c.g, b += c.b, a += 1;
                }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a > 0) {
                // Divides by the samples kept, not by 16, so edge pixels keep their full colour
                // and only alpha fades: 8 of 16 samples give alpha 128.
                out[0] = static_cast<std::uint8_t>(std::lround(255 * r / a));
                out[1] = static_cast<std::uint8_t>(std::lround(255 * g / a));
                out[2] = static_cast<std::uint8_t>(std::lround(255 * b / a));
            }
            out[3] = static_cast<std::uint8_t>(std::lround(255 * a / (samples * samples)));
        }
    return rgba;
}

}  // namespace kestrune
