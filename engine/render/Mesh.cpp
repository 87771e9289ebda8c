/*
 * Builds the engine's basic shapes as indexed triangle lists. Flat-sided shapes are put together
 * from AddQuad and AddTriangle, round ones are profiles handed to Lathe, and Plane lays out its
 * own grid. Every builder ends in Finish, directly or through Lathe, which needs the normals
 * already set because it orients the triangles by them before taking the bounds. Primitive keeps
 * one shared mesh per shape behind a mutex and gives the round ones a coarser companion.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace engine {
namespace {

// Front faces are the ones wound counter-clockwise on screen (OpenGL's default). With the
// left-handed view looking along +Z that means Cross(b - a, c - a) points away from the outward
// normal; builders list corners in any order and this puts every triangle right.
void Finish(Mesh& m) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Mesh::Vertex& a = m.vertices[m.indices[t]];
        const Mesh::Vertex& b = m.vertices[m.indices[t + 1]];
        const Mesh::Vertex& c = m.vertices[m.indices[t + 2]];
        Vector3 n = a.normal + b.normal + c.normal;
        // Only the sign matters, so the summed normals need no normalizing. Zero-area triangles,
        // as at a cone's tip, give 0 and stay as listed.
        if (Vector3::Dot(Vector3::Cross(b.position - a.position, c.position - a.position), n) > 0)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
    m.RecalculateBounds();
}

// Corners must go around the outline, since the quad is split along a-c. Vertices are not shared
// with neighbouring quads, so each face keeps its own flat normal and full 0 to 1 uv range.
void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void AddTriangle(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 n) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {0.5f, 1}});
    for (std::uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
}

// A lathe around Y through the given (radius, y) profile, from bottom to top.
Mesh Lathe(const std::vector<std::pair<float, float>>& profile, int segments, bool capBottom, bool capTop) {
    // The profile needs at least two points, because v divides by rows - 1, and it must rise in y
    // for the normals to point outward.
    Mesh m;
    const float tau = 2 * Mathf::PI;
    const int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        // Normal from the profile's slope, so cones and spheres shade smoothly.
        int r0 = std::max(0, r - 1), r1 = std::min(rows - 1, r + 1);
        float dr = profile[r1].first - profile[r0].first;
        float dy = profile[r1].second - profile[r0].second;
        // One vertex more than there are segments: the last repeats the first position with u = 1
        // instead of 0, so a texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float a = tau * s / segments;
            float cx = std::sin(a), cz = std::cos(a);
            Vector3 p{profile[r].first * cx, profile[r].second, profile[r].first * cz};
            // The slope (dr, dy) turned a quarter outward. For the cone dr = -0.5 and dy = 1, so
            // the normal leans up by 0.5 for each 1 outward.
            Vector3 n = Vector3{dy * cx, -dr, dy * cz}.normalized();
            m.vertices.push_back({p, n, {static_cast<float>(s) / segments, static_cast<float>(r) / (rows - 1)}});
        }
    }
    const int stride = segments + 1;
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            // Corners a and b lie on this row, c and d on the one above. With 12 segments the
            // stride is 13, so r = 1, s = 2 gives 15, 16, 28, 29.
            std::uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
            for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
        }
    // The rim is added again with a vertical normal; sharing the side's vertices would smooth the
    // edge away. Both caps list their fan in the same order and leave the facing to Finish.
    auto cap = [&](float radius, float y, float ny) {
        auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({{0, y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            float a = tau * s / segments;
            m.vertices.push_back({{radius * std::sin(a), y, radius * std::cos(a)},
                                  {0, ny, 0},
                                  {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}});
        }
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = centre + 1 + s, b = a + 1;
            for (std::uint32_t i : {centre, a, b}) m.indices.push_back(i);
        }
    };
    if (capBottom && profile.front().first > 0) cap(profile.front().first, profile.front().second, -1);
    if (capTop && profile.back().first > 0) cap(profile.back().first, profile.back().second, 1);
    Finish(m);
    return m;
}

}  // namespace

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = {};
        return;
    }
    // Starts from a real vertex, not zero, so a mesh lying away from the origin does not get the
    // origin included in its bounds.
    boundsMin = boundsMax = vertices[0].position;
    for (const Vertex& v : vertices) {
        boundsMin = Vector3::Min(boundsMin, v.position);
        boundsMax = Vector3::Max(boundsMax, v.position);
    }
}

Mesh Mesh::Box() {
    Mesh m;
    const float h = 0.5f;
    AddQuad(m, {h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});
    AddQuad(m, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});
    AddQuad(m, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
    AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});
    AddQuad(m, {h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});
    AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
    Finish(m);
    return m;
}

Mesh Mesh::Cylinder(int segments) { return Lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, segments, true, true); }

Mesh Mesh::Cone(int segments) { return Lathe({{0.5f, -0.5f}, {0.0f, 0.5f}}, segments, true, false); }

// The angle runs from the bottom pole to the top, giving the rising profile Lathe needs. With 8
// rings, r = 4 is the equator: radius 0.5 at y = 0.
Mesh Mesh::Sphere(int rings, int segments) {
    std::vector<std::pair<float, float>> profile;
    for (int r = 0; r <= rings; ++r) {
        float a = Mathf::PI * r / rings;
        profile.push_back({0.5f * std::sin(a), -0.5f * std::cos(a)});
    }
    return Lathe(profile, segments, false, false);
}

// Two half circles centred at y = -0.5 and 0.5. Each contributes its own equator row, and the
// strip Lathe puts between those two rows is the straight body, so 3 rings make 8 rows.
Mesh Mesh::Capsule(int rings, int segments) {
    std::vector<std::pair<float, float>> profile;
    for (int r = 0; r <= rings; ++r) {
        float a = 0.5f * Mathf::PI * r / rings;
        profile.push_back({0.5f * std::sin(a), -0.5f - 0.5f * std::cos(a)});
    }
    for (int r = 0; r <= rings; ++r) {
        float a = 0.5f * Mathf::PI * r / rings;
        profile.push_back({0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    return Lathe(profile, segments, false, false);
}

Mesh Mesh::Wedge() {
    Mesh m;
    const float h = 0.5f;
    // The ramp is the plane y = -z, which drops as much as it runs, hence equal y and z in its
    // normal.
    Vector3 slope = Vector3{0, 1, 1}.normalized();
    AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});  // floor
    AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});  // back wall
    AddQuad(m, {h, -h, h}, {-h, -h, h}, {-h, h, -h}, {h, h, -h}, slope);         // ramp
    AddTriangle(m, {h, -h, -h}, {h, -h, h}, {h, h, -h}, {1, 0, 0});
    AddTriangle(m, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-1, 0, 0});
    Finish(m);
    return m;
}

Mesh Mesh::Plane(int subdivisions) {
    Mesh m;
    // At least 1 keeps the divisions by n valid; at most 256 limits the grid to 257 x 257 = 66049
    // vertices. The uv spans 0 to 1 once over the whole plane, whatever the count.
    const int n = std::clamp(subdivisions, 1, 256);
    const float size = 10;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            float u = static_cast<float>(x) / n, v = static_cast<float>(z) / n;
            m.vertices.push_back({{(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v}});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            std::uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (std::uint32_t i : {a, b, d, a, d, c}) m.indices.push_back(i);
        }
    Finish(m);
    return m;
}

Mesh Mesh::Quad() {
    Mesh m;
    const float h = 0.5f;
    AddQuad(m, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {0, 0, -1});
    Finish(m);
    return m;
}

// Callers share the returned mesh, so changing it changes every object that uses that shape.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::mutex mutex;
    // Indexed by the enum's value, so the size must grow with PrimitiveType.
    static std::array<std::shared_ptr<Mesh>, 8> cache;
    // Held while building too, so two threads asking for a new shape cannot both make it or see it
    // before lowDetail is set.
    std::lock_guard lock(mutex);
    auto& slot = cache[static_cast<std::size_t>(type)];
    if (!slot) {
        switch (type) {
            case PrimitiveType::Box:
                slot = std::make_shared<Mesh>(Box());
                break;
            case PrimitiveType::Cylinder:
                slot = std::make_shared<Mesh>(Cylinder());
                slot->lowDetail = std::make_shared<Mesh>(Cylinder(8));
                break;
            case PrimitiveType::Sphere:
                slot = std::make_shared<Mesh>(Sphere());
                // 5 x 9 = 45 vertices in place of 9 x 13 = 117.
                slot->lowDetail = std::make_shared<Mesh>(Sphere(4, 8));
                break;
            case PrimitiveType::Capsule:
                slot = std::make_shared<Mesh>(Capsule());
                slot->lowDetail = std::make_shared<Mesh>(Capsule(1, 8));
                break;
            case PrimitiveType::Cone:
                slot = std::make_shared<Mesh>(Cone());
                slot->lowDetail = std::make_shared<Mesh>(Cone(8));
                break;
            case PrimitiveType::Wedge:
                slot = std::make_shared<Mesh>(Wedge());
                break;
            case PrimitiveType::Plane:
                slot = std::make_shared<Mesh>(Plane());
                break;
            case PrimitiveType::Quad:
                slot = std::make_shared<Mesh>(Quad());
                break;
        }
    }
    return slot;
}

}  // namespace engine
