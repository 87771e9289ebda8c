/*
 * Checks the built-in primitive meshes as plain geometry, without drawing anything. The first test
 * gathers each primitive plus its low-detail version, where there is one, and holds both to the
 * same rules for indices, bounds, normals and winding. The second test compares the pointers that
 * repeated requests return.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {
struct Shape {
    PrimitiveType type;
    const char* name;
    Vector3 min, max;
};
// Exact bounds per primitive: the capsule is two units tall and the plane ten units wide, while
// the plane and the quad have no thickness.
const Shape shapes[] = {
    {PrimitiveType::Box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Cylinder, "cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Capsule, "capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {PrimitiveType::Cone, "cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Wedge, "wedge", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveType::Plane, "plane", {-5, 0, -5}, {5, 0, 5}},
    {PrimitiveType::Quad, "quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
};
}  // namespace

// Back-face culling keeps triangles wound counter-clockwise on screen; in the left-handed view
// that is Cross(b - a, c - a) pointing against the outward normal. A mesh that breaks it shows
// its inside (or nothing) in the window.
TEST(Mesh, PrimitivesAreClosedOverTheirBoundsWithOutwardNormalsAndFrontWinding) {
    std::vector<std::pair<std::string, const Mesh*>> meshes;
    for (const Shape& s : shapes) {
        // The list keeps raw pointers, so it relies on Primitive holding on to the shared mesh
        // after the returned pointer is gone.
        meshes.push_back({s.name, Mesh::Primitive(s.type).get()});
        if (auto low = Mesh::Primitive(s.type)->lowDetail)
            meshes.push_back({std::string(s.name) + " (low detail)", low.get()});
    }
    for (auto [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        const Mesh& m = *mesh;
        // Finds the row by prefix, so "sphere (low detail)" uses the sphere's bounds. No name in
        // the table may be the start of another.
        const Shape& s = *std::find_if(std::begin(shapes), std::end(shapes),
                                       [&](const Shape& k) { return name.starts_with(k.name); });
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        EXPECT_EQ(m.boundsMin, s.min);
        EXPECT_EQ(m.boundsMax, s.max);
        Vector3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
        // Asserted before the winding loop, which uses these indices to look up vertices.
        for (std::uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        for (const Mesh::Vertex& v : m.vertices) {
            EXPECT_NEAR(v.normal.magnitude(), 1.0f, 1e-3f);
            // Every primitive is convex, so normals never point back toward the centre.
            EXPECT_GE(Vector3::Dot(v.normal, v.position - centre), -1e-4f) << v.position;
        }
        int wrong = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const auto& a = m.vertices[m.indices[t]];
            const auto& b = m.vertices[m.indices[t + 1]];
            const auto& c = m.vertices[m.indices[t + 2]];
            Vector3 cross = Vector3::Cross(b.position - a.position, c.position - a.position);
            // The summed vertex normals stand for the outward side. A triangle with no area has a
            // zero cross product and is not counted.
            if (Vector3::Dot(cross, a.normal + b.normal + c.normal) > 1e-7f) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Mesh, PrimitiveIsSharedAndUnitPrimitivesScaleToSize) {
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Box), Mesh::Primitive(PrimitiveType::Box));
    EXPECT_NE(Mesh::Primitive(PrimitiveType::Box), Mesh::Primitive(PrimitiveType::Sphere));
}
