#pragma once

#include "engine/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

enum class PrimitiveType { Box, Cylinder, Sphere, Capsule, Cone, Wedge, Plane, Quad };

// Triangles with normals and texture coordinates. Unit primitives are centred on the origin and
// 1 unit across, so a transform's scale is the object's size in units.
struct Mesh {
    struct Vertex {
        Vector3 position;
        Vector3 normal;
        Vector2 uv;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::uint32_t version = 1;  // bump after changing the triangles
    Vector3 boundsMin, boundsMax;
    // A coarser version drawn instead where the object covers few pixels, and into shadow maps.
    std::shared_ptr<Mesh> lowDetail;

    void RecalculateBounds();

    // Built once and shared: the same pointer for every call with the same type.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);

    // 1 × 1 × 1 cube.
    static Mesh Box();
    // Along Y, height 1, diameter 1.
    static Mesh Cylinder(int segments = 12);
    static Mesh Sphere(int rings = 8, int segments = 12);
    // Along Y: height 2, diameter 1, as a capsule collider of the same size.
    static Mesh Capsule(int rings = 3, int segments = 12);
    // Tip at +Y, base diameter 1, height 1.
    static Mesh Cone(int segments = 12);
    // A ramp: full height at -Z, falling to the floor at +Z; 1 × 1 × 1.
    static Mesh Wedge();
    // 10 × 10 in XZ facing up, as a ground plane; a grid of cells so light and fog, which are
    // worked out per vertex, hold across a large ground.
    static Mesh Plane(int subdivisions = 10);
    // 1 × 1 in XY facing -Z (toward a camera looking along +Z): sprites.
    static Mesh Quad();
};

}  // namespace engine
