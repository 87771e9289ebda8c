/*
 * Assembles models from code and paints simple textures for them. Strut works out a placement and
 * calls Part, which calls Node for the object and then adds scale and a renderer. Parts of one
 * shape share a mesh, while colour sits in each renderer's own material, which is what Tint
 * overwrites.
 */
#include "engine/render/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::kit {

GameObject* Node(World& world, Transform* parent, std::string name, Vector3 localPosition, Vector3 localEuler) {
    GameObject* g = world.CreateObject(std::move(name), parent);
    g->transform().SetLocalPosition(localPosition);
    g->transform().SetLocalRotation(Quaternion::Euler(localEuler));
    return g;
}

GameObject* Part(World& world, Transform* parent, std::string name, PrimitiveType shape, Vector3 localPosition,
                 Vector3 size, Color color, Vector3 localEuler) {
    GameObject* g = Node(world, parent, std::move(name), localPosition, localEuler);
    // The size is in units only for meshes 1 unit across: a capsule comes out twice size.y tall,
    // and a plane ten times as wide.
    g->transform().SetLocalScale(size);
    g->AddComponent<MeshRenderer>(Mesh::Primitive(shape), color);
    return g;
}

GameObject* Strut(World& world, Transform* parent, std::string name, PrimitiveType shape, Vector3 from, Vector3 to,
                  float thickness, Color color) {
    Vector3 d = to - from;
    float length = d.magnitude();
    // Points that nearly coincide have no usable direction, and dividing by their distance could
    // divide by zero.
    Quaternion r = length > 1e-5f ? Quaternion::FromToRotation(Vector3::up(), d / length) : Quaternion::identity();
    // A capsule mesh is 2 long for a 1 wide body (as a capsule collider), so halve its height.
    float along = shape == PrimitiveType::Capsule ? std::max(length * 0.5f, thickness * 0.5f) : length;
    GameObject* g =
        Part(world, parent, std::move(name), shape, (from + to) * 0.5f, {thickness, along, thickness}, color);
    g->transform().SetLocalRotation(r);
    return g;
}

void Tint(GameObject& root, Color color) {
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) r->material.color = color;
}

std::shared_ptr<Texture> NoiseTexture(int size, Color base, float noise, unsigned seed, Color grid, int gridEvery) {
    auto t = std::make_shared<Texture>();
    size = std::clamp(size, 1, 2048);
    t->width = t->height = size;
    t->rgba.resize(static_cast<std::size_t>(size) * size * 4);
    t->repeat = true;
    // The + 1 gives seed 0 a nonzero state; xorshift never leaves zero. Equal seeds repeat the
    // same noise.
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xffff) / 65535.0f;
    };
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // One factor for all three channels varies brightness and keeps the hue: noise 0.1
            // gives 0.9 to 1.1.
            float n = 1.0f + (next() - 0.5f) * 2.0f * noise;
            Color c{base.r * n, base.g * n, base.b * n, 1};
            // The grid's alpha is its blend strength. Testing gridEvery first avoids a modulo by
            // zero.
            if (gridEvery > 0 && (x % gridEvery == 0 || y % gridEvery == 0)) c = Color::Lerp(c, grid, grid.a);
            std::uint8_t* p = &t->rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = 255;
        }
    return t;
}

}  // namespace engine::kit
