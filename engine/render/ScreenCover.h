#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/render/Mesh.h"

#include <vector>

namespace engine {

// Which cells of a grid laid over the view are certainly hidden behind opaque geometry: every
// pixel of a marked cell is covered by a front-facing triangle that lies wholly within the view
// volume's depth range. The sky is drawn last and only where nothing covered the view; a cell
// marked here would only be depth-tested away pixel by pixel, which on a software renderer costs
// as much as a picture of its own.
class ScreenCover {
public:
    ScreenCover(int columns, int rows, float pixelWidth, float pixelHeight);
    // Marks what the mesh, drawn with this model-view-projection (back faces culled, counter-clockwise
    // in front), certainly covers. Pairs of triangles that form a flat convex quad count as one.
    void Add(const Mesh& mesh, const Matrix4x4& modelViewProjection);
    bool Covered(int column, int row) const { return covered[static_cast<std::size_t>(row * columns + column)]; }
    int CoveredCount() const { return count; }
    int columns = 0, rows = 0;

private:
    struct Clip {
        float x, y, z, w;
    };
    void AddPolygon(const Clip* corners, int n);
    float width = 0, height = 0;
    std::vector<bool> covered;
    int count = 0;
};

}  // namespace engine
