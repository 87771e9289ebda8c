#pragma once

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

#include <memory>

namespace engine {

// Draws a mesh at its object's transform, on its object's layer.
class MeshRenderer final : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    Material material;
    bool castShadows = true;

    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, Color c) : mesh(std::move(m)) { material.color = c; }

    void OnEnable() override;
    void OnDisable() override;
};

// A flat picture at its object's transform: a unit quad in the object's XY plane scaled by `size`,
// seen from the object's -Z side. A billboard turns to the camera instead (name tags, effects).
class SpriteRenderer final : public Component {
public:
    Sprite sprite;
    Color color = Color::white();
    Vector2 size = {1, 1};
    bool billboard = false;
    bool flipX = false;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
