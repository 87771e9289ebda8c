#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"

namespace engine {

// A square picture drawn in code from filled shapes, for interface icons and pads that must stay
// crisp at any size they are shown: each shape is a signed distance (positive inside), so its
// edge is softened over one pixel. Coordinates are fractions of the picture (0…1, y up); colours
// may carry their own alpha, and a shape drawn with Erase cuts its outline out of what is there.
class ShapeCanvas {
public:
    // The signed distance of a point from a shape's edge, in picture units; positive inside. It
    // must not change faster than the point moves (a true distance does not): drawing skips the
    // parts of the picture that it says are far outside.
    using Distance = std::function<float(Vector2)>;

    // Uncovered pixels keep the colour of `clear` at alpha 0, so that a picture sampled between
    // pixels fades its edges into that colour (white suits light icons) rather than into black.
    explicit ShapeCanvas(int size, Color clear = {1, 1, 1, 0});
    int size() const { return texture->width; }

    void Fill(const Distance& shape, Color c);
    void Erase(const Distance& shape);

    // The finished picture; the canvas keeps drawing into the same texture.
    std::shared_ptr<Texture> Done() { return texture; }

    // Shapes.
    static Distance Disc(Vector2 centre, float radius);
    static Distance Ring(Vector2 centre, float radius, float width);
    // The part of a ring from `fromDegrees` to `toDegrees`, counter-clockwise from +x, with round ends.
    static Distance Arc(Vector2 centre, float radius, float width, float fromDegrees, float toDegrees);
    static Distance Box(Vector2 min, Vector2 max, float cornerRadius = 0);
    // A stroke from a to b with round ends.
    static Distance Line(Vector2 a, Vector2 b, float width);
    // A simple polygon (convex or not), corners in order.
    static Distance Polygon(std::initializer_list<Vector2> corners);

private:
    template <class Blend>
    void Each(const Distance& shape, Blend blend);
    std::shared_ptr<Texture> texture;
};

}  // namespace engine
