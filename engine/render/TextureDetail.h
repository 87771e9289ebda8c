#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/render/Mesh.h"

namespace engine {

// True when no pixel of the mesh, drawn with `model` through a perspective view from `eye`, can
// show its texture smaller than the screen's pixels: every texel covers at least a pixel, so
// sampling picks from the full-size texture and the smaller copies (mipmaps) are never read. The
// renderer then samples without them, which a software renderer does in much less time, for the
// same picture. `planes` are the view volume's six planes (inside where a·x + b·y + c·z + d ≥ 0),
// `pixelsPerUnit` the pixels a unit spans at unit distance, `texels` the texture's larger side.
// Conservative: false for meshes it does not look at (too many triangles).
// Back faces (clockwise on screen through `viewProj`) are culled and do not count.
bool AlwaysMagnified(const Mesh& mesh, const Matrix4x4& model, int texels, Vector3 eye, const Matrix4x4& viewProj,
                     const float (&planes)[6][4], float pixelsPerUnit);

}  // namespace engine
