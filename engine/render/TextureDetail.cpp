#include "engine/render/TextureDetail.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
constexpr std::size_t maxTriangles = 64;
// Texels per pixel allowed: GL magnifies at 1; the margin covers a driver's approximation of
// the texel footprint (up to √2 for the largest of the per-axis derivatives) and rounding.
constexpr float limit = 0.7f;
}  // namespace

bool AlwaysMagnified(const Mesh& mesh, const Matrix4x4& model, int texels, Vector3 eye, const Matrix4x4& viewProj,
                     const float (&planes)[6][4], float pixelsPerUnit) {
    const auto& v = mesh.vertices;
    const auto& ix = mesh.indices;
    if (ix.size() > 3 * maxTriangles || texels <= 0 || pixelsPerUnit <= 0) return false;
    for (std::size_t t = 0; t + 2 < ix.size(); t += 3) {
        if (ix[t] >= v.size() || ix[t + 1] >= v.size() || ix[t + 2] >= v.size()) return false;
        const Mesh::Vertex &a = v[ix[t]], &b = v[ix[t + 1]], &c = v[ix[t + 2]];
        const Vector3 p0 = model.MultiplyPoint3x4(a.position), p1 = model.MultiplyPoint3x4(b.position),
                      p2 = model.MultiplyPoint3x4(c.position);
        const Vector3 e1 = p1 - p0, e2 = p2 - p0;
        const Vector3 normal = Vector3::Cross(e1, e2);
        const float area2 = normal.magnitude();
        if (area2 <= 1e-12f) continue;  // draws no pixel
        // The largest stretch from the triangle's plane to texture space (texels per unit): the
        // larger singular value of J, where J e1 = du1 and J e2 = du2. J Jᵀ = U G⁻¹ Uᵀ with G = EᵀE.
        const Vector2 du1 = b.uv - a.uv, du2 = c.uv - a.uv;
        const float g11 = Vector3::Dot(e1, e1), g12 = Vector3::Dot(e1, e2), g22 = Vector3::Dot(e2, e2);
        const float det = g11 * g22 - g12 * g12;
        if (det <= 0) continue;
        const float i11 = g22 / det, i12 = -g12 / det, i22 = g11 / det;
        // M = U G⁻¹ Uᵀ, with U's columns du1, du2.
        const float m11 = du1.x * (i11 * du1.x + i12 * du2.x) + du2.x * (i12 * du1.x + i22 * du2.x);
        const float m12 = du1.x * (i11 * du1.y + i12 * du2.y) + du2.x * (i12 * du1.y + i22 * du2.y);
        const float m22 = du1.y * (i11 * du1.y + i12 * du2.y) + du2.y * (i12 * du1.y + i22 * du2.y);
        const float trace = m11 + m22, disc = std::sqrt(std::max(0.0f, (m11 - m22) * (m11 - m22) + 4 * m12 * m12));
        const float sigma = std::sqrt(std::max(0.0f, 0.5f * (trace + disc))) * static_cast<float>(texels);
        if (sigma <= 0) continue;
        // The part of the triangle in view.
        Vector3 poly[9] = {p0, p1, p2}, next[9];
        int n = 3;
        for (const auto& q : planes) {
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const Vector3 &p = poly[i], &r = poly[(i + 1) % n];
                const float dp = q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3];
                const float dr = q[0] * r.x + q[1] * r.y + q[2] * r.z + q[3];
                if (dp >= 0) next[m++] = p;
                if ((dp >= 0) != (dr >= 0) && m < 9) next[m++] = p + (r - p) * (dp / (dp - dr));
            }
            n = std::min(m, 8);
            std::copy(next, next + n, poly);
            if (n < 3) break;
        }
        if (n < 3) continue;
        // Seen from behind: culled. The clipped polygon lies in front of the eye, so its turn on
        // screen is that of the triangle.
        float turn = 0;
        for (int i = 0; i < n; ++i) {
            const Vector3 p = viewProj.MultiplyPoint(poly[i]), q = viewProj.MultiplyPoint(poly[(i + 1) % n]);
            turn += p.x * q.y - q.x * p.y;
        }
        if (turn <= 0) continue;
        // A pixel step at view depth w moves w / pixelsPerUnit across the view; on a surface whose
        // plane is at distance D it moves at most that times (1 + L / D), L the distance along the
        // ray (L ≥ w). The farthest point in view bounds both.
        const float distance = std::fabs(Vector3::Dot(normal / area2, p0 - eye));
        if (distance <= 1e-4f) return false;
        float farthest = 0;
        for (int i = 0; i < n; ++i) farthest = std::max(farthest, (poly[i] - eye).magnitude());
        if (sigma * farthest * (1 + farthest / distance) / pixelsPerUnit > limit) return false;
    }
    return true;
}

}  // namespace engine
