#pragma once

#include "engine/render/Painter2D.h"
#include "engine/scene/World.h"

namespace engine {

class GameObject;

// Draws every active canvas over the 3D picture: canvases in ascending sorting order, each tree
// parents first and children in sibling order, so later siblings lie on top. Inactive objects
// and disabled graphics are skipped; RectMask2D clips what lies below it.
class UIPainter final : public WorldSystem, public Overlay2D {
public:
    explicit UIPainter(World& world) : world(world) {}
    SystemOrder order() const override { return SystemOrder::UIPainter; }
    int overlayOrder() const override { return 100; }
    void Paint(Painter2D& painter) override;

private:
    World& world;
};

}  // namespace engine
