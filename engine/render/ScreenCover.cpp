#include "engine/render/ScreenCover.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Cells are tested this many pixels larger on every side: rasterisation rules on shared edges
// and rounding then cannot leave an uncovered pixel inside a marked cell.
constexpr float marginPixels = 1.5f;
// Geometry this close to the far plane may round to the far plane's depth, where the sky passes.
constexpr float farLimit = 0.999f;
}  // namespace

ScreenCover::ScreenCover(int c, int r, float pixelWidth, float pixelHeight)
    : columns(std::max(c, 1)),
      rows(std::max(r, 1)),
      width(pixelWidth),
      height(pixelHeight),
      covered(static_cast<std::size_t>(columns * rows), false) {}

void ScreenCover::Add(const Mesh& mesh, const Matrix4x4& mvp) {
    if (count == columns * rows || width <= 0 || height <= 0) return;
    const auto& v = mesh.vertices;
    const auto& ix = mesh.indices;
    auto clip = [&](std::uint32_t i) {
        const Vector3 p = v[i].position;
        return Clip{mvp(0, 0) * p.x + mvp(0, 1) * p.y + mvp(0, 2) * p.z + mvp(0, 3),
                    mvp(1, 0) * p.x + mvp(1, 1) * p.y + mvp(1, 2) * p.z + mvp(1, 3),
                    mvp(2, 0) * p.x + mvp(2, 1) * p.y + mvp(2, 2) * p.z + mvp(2, 3),
                    mvp(3, 0) * p.x + mvp(3, 1) * p.y + mvp(3, 2) * p.z + mvp(3, 3)};
    };
    for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
        const std::uint32_t a = ix[t], b = ix[t + 1], c = ix[t + 2];
        if (a >= v.size() || b >= v.size() || c >= v.size()) return;
        // The next triangle (a, c, d) completes a quad a b c d when it shares the edge a–c and lies
        // in the same plane; the quad is tested as one polygon (a diagonal would split cells).
        if (t + 5 < ix.size() && ix[t + 3] == a && ix[t + 4] == c && ix[t + 5] < v.size()) {
            const std::uint32_t d = ix[t + 5];
            const Vector3 pa = v[a].position, ab = v[b].position - pa, ac = v[c].position - pa, ad = v[d].position - pa;
            const float volume = std::fabs(Vector3::Dot(Vector3::Cross(ab, ac), ad));
            const float scale = ab.magnitude() * ac.magnitude() * ad.magnitude();
            if (volume <= 1e-5f * scale) {
                const Clip quad[4] = {clip(a), clip(b), clip(c), clip(d)};
                AddPolygon(quad, 4);
                t += 3;
                continue;
            }
        }
        const Clip tri[3] = {clip(a), clip(b), clip(c)};
        AddPolygon(tri, 3);
    }
}

void ScreenCover::AddPolygon(const Clip* corners, int n) {
    // Whole polygons beyond the far limit cover nothing here; the near plane (z = -w) cuts.
    Clip in[8], out[8];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (corners[i].z > farLimit * corners[i].w) return;
        in[i] = corners[i];
    }
    auto inside = [](const Clip& p) { return p.z + p.w >= 1e-6f; };
    for (int i = 0; i < n; ++i) {
        const Clip& p = in[i];
        const Clip& q = in[(i + 1) % n];
        if (inside(p)) out[m++] = p;
        if (inside(p) != inside(q)) {
            const float dp = p.z + p.w, dq = q.z + q.w;
            const float s = dp / (dp - dq);
            out[m++] = {p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, p.z + (q.z - p.z) * s, p.w + (q.w - p.w) * s};
        }
    }
    if (m < 3) return;
    // Window coordinates in pixels, origin bottom left.
    float x[8], y[8];
    for (int i = 0; i < m; ++i) {
        if (out[i].w <= 1e-6f) return;
        x[i] = (out[i].x / out[i].w * 0.5f + 0.5f) * width;
        y[i] = (out[i].y / out[i].w * 0.5f + 0.5f) * height;
    }
    // Counter-clockwise and convex, or it is culled (back face) or not tested.
    float area = 0;
    for (int i = 0; i < m; ++i) area += x[i] * y[(i + 1) % m] - x[(i + 1) % m] * y[i];
    if (area <= 0) return;
    for (int i = 0; i < m; ++i) {
        const int j = (i + 1) % m, k = (i + 2) % m;
        if ((x[j] - x[i]) * (y[k] - y[j]) - (y[j] - y[i]) * (x[k] - x[j]) < 0) return;
    }
    float minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int i = 1; i < m; ++i) {
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
    }
    auto within = [&](float px, float py) {
        for (int i = 0; i < m; ++i) {
            const int j = (i + 1) % m;
            if ((x[j] - x[i]) * (py - y[i]) - (y[j] - y[i]) * (px - x[i]) <= 0) return false;
        }
        return true;
    };
    const float cellW = width / static_cast<float>(columns), cellH = height / static_cast<float>(rows);
    for (int r = 0; r < rows; ++r) {
        const float y0 = static_cast<float>(r) * cellH - marginPixels,
                    y1 = static_cast<float>(r + 1) * cellH + marginPixels;
        if (y0 < minY || y1 > maxY) continue;
        for (int c = 0; c < columns; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r * columns + c);
            if (covered[cell]) continue;
            const float x0 = static_cast<float>(c) * cellW - marginPixels,
                        x1 = static_cast<float>(c + 1) * cellW + marginPixels;
            if (x0 < minX || x1 > maxX) continue;
            if (within(x0, y0) && within(x1, y0) && within(x1, y1) && within(x0, y1)) {
                covered[cell] = true;
                ++count;
            }
        }
    }
}

}  // namespace engine
