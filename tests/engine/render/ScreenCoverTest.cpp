/*
 * Checks two answers worked out from a mesh, a model matrix and a view: which cells of a coarse
 * grid a box hides, and whether a tiled texture is enlarged on its visible faces. Both tests share
 * one 60 degree view from the origin along +Z, with its near plane at 0.3 and its far plane at
 * 1000. Boxes are placed by position, size and yaw, and the expected results follow from that
 * geometry alone.
 */
#include "engine/render/ScreenCover.h"
#include "engine/render/TextureDetail.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

constexpr float width = 1280, height = 720, fov = 60;

// The view of a camera at the origin looking along +Z.
Matrix4x4 ViewProj() { return Matrix4x4::Perspective(fov, width / height, 0.3f, 1000); }

Matrix4x4 Model(Vector3 at, Vector3 size, float yaw = 0) {
    return Matrix4x4::TRS(at, Quaternion::Euler(0, yaw, 0), size);
}

// Draws one box into a fresh 12 by 12 grid, so no cover carries over between cases. When leftHalf
// is given, it also receives the covered cells in columns 0 to 5, the half left of the middle.
int Covered(const Matrix4x4& model, int* leftHalf = nullptr) {
    ScreenCover cover(12, 12, width, height);
    const Mesh box = Mesh::Box();
    cover.Add(box, ViewProj() * model);
    if (leftHalf) {
        *leftHalf = 0;
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) *leftHalf += cover.Covered(c, r) ? 1 : 0;
    }
    return cover.CoveredCount();
}

TEST(ScreenCover, MarksOnlyCellsCertainlyBehindFrontFacesInTheDepthRange) {
    EXPECT_EQ(Covered(Model({0, 0, 5}, {40, 40, 1})), 144) << "a wall filling the view";
    // Starts at -1 so that the check for 0 proves the helper wrote it.
    int left = -1;
    const int rightWall = Covered(Model({20.5f, 0, 5}, {40, 40, 1}), &left);
    EXPECT_EQ(left, 0) << "the wall starts at the middle of the view";
    // The wall's near edge is at x 0.5 and z 4.5, about 0.65 of a cell right of the middle. Column
    // 6 is therefore hidden in part and does not have to count, which leaves columns 7 to 11, 5 ×
    // 12 = 60 cells.
    EXPECT_GE(rightWall, 5 * 12) << "the columns right of the middle";
    EXPECT_EQ(Covered(Model({0, 0, 0}, {40, 40, 40})), 0) << "inside a box every face seen is a back face";
    EXPECT_EQ(Covered(Model({0, 0, 2000}, {4000, 4000, 1})), 0) << "beyond the far plane";
    // The front face reaches about 0.65 of a cell to either side of the middle grid line, so no
    // column is hidden over its whole width.
    EXPECT_EQ(Covered(Model({0, 0, 5}, {1, 1, 1})), 0) << "smaller than a cell";
    // A long wall at a slant runs from behind the eye to far ahead: cut at the near plane, it
    // still hides the cells on its side.
    EXPECT_GT(Covered(Model({-3, 0, 5}, {0.5f, 40, 200})), 12) << "the slanting wall on the left";
}

// A tiled texture of 32 texels per unit on a box: near enough, every texel spans more than a
// pixel on every visible face.
Mesh TiledBox(Vector3 size) {
    Mesh m = Mesh::Box();
    for (auto& v : m.vertices) {
        // Only the uv takes the size; the positions stay as the box made them, because the model
        // matrix scales those.
        const Vector3 p{v.position.x * size.x, v.position.y * size.y, v.position.z * size.z};
        const Vector3 a{std::fabs(v.normal.x), std::fabs(v.normal.y), std::fabs(v.normal.z)};
        // The axis the normal leans to most is dropped and the other two become the uv, so one uv
        // unit is one world unit on each face.
        v.uv = a.x >= a.y && a.x >= a.z ? Vector2{p.z, p.y} : a.y >= a.z ? Vector2{p.x, p.z} : Vector2{p.x, p.y};
    }
    return m;
}

TEST(TextureDetail, ATextureIsMagnifiedOnlyWhereEveryVisibleFaceIsNearEnough) {
    struct Case {
        const char* what;
        Vector3 at, size;
        float yaw;
        bool magnified;
    };
    // In the last case the box runs from z -27.5 to 32.5 with the camera inside it, so its faces
    // are all seen from behind and none can spoil the answer.
    const Case cases[] = {
        {"a wall two units ahead", {0, 0, 2.5f}, {10, 10, 1}, 0, true},
        {"the same wall fifteen units ahead", {0, 0, 15.5f}, {10, 10, 1}, 0, false},
        {"a floor reaching far ahead, seen at a grazing angle", {0, -1.7f, 50}, {10, 1, 100}, 0, false},
        {"a crate near by", {0, 0, 3}, {1, 1, 1}, 0, true},
        {"the crate turned to show a face edge-on", {0.5f, 0, 3}, {1, 1, 1}, 30, false},
        {"a wall only its far back face lies beyond the view: culled", {0, 0, 2.5f}, {10, 10, 60}, 0, true},
    };
    const Matrix4x4 viewProj = ViewProj();
    float planes[6][4];
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) {
            float* q = planes[i * 2 + s];
            // The fourth row of the matrix plus or minus row i gives the two clip planes of that
            // axis, positive on the inner side: left, right, bottom, top, near, far.
            for (int c = 0; c < 4; ++c) q[c] = viewProj(3, c) + (s == 0 ? 1.0f : -1.0f) * viewProj(i, c);
            // Dividing by the length of the normal turns plane values into distances in world
            // units.
            const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            for (int c = 0; c < 4; ++c) q[c] /= len;
        }
    // Pixels covered by one unit at distance 1, about 623.5 here. A texel of 1/32 unit spans about
    // 9.7 pixels at 2 units and about 1.3 at 15, which is still expected to be refused.
    const float pixelsPerUnit = height * 0.5f / std::tan(fov * 0.5f * 3.14159265f / 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mesh mesh = TiledBox(c.size);
        EXPECT_EQ(AlwaysMagnified(mesh, Model(c.at, c.size, c.yaw), 32, {}, viewProj, planes, pixelsPerUnit),
                  c.magnified);
    }
}

}  // namespace
