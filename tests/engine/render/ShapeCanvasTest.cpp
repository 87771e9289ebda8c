/*
 * Draws shapes on small square canvases and reads single bytes of the resulting RGBA picture.
 * Shapes are given in picture units from 0 to 1, and Fill and Erase change the canvas in call
 * order. Done can be called between those steps, which lets a test look at the picture and then
 * draw on.
 */
#include "engine/render/ShapeCanvas.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The alpha at a point of the picture given in picture units.
int AlphaAt(const Texture& t, float u, float v) {
    // Rounds down to a pixel, so 0.5 of 64 is column 32. Both u and v must stay below 1, or the
    // index leaves its row or the picture.
    const int x = static_cast<int>(u * static_cast<float>(t.width));
    const int y = static_cast<int>(v * static_cast<float>(t.height));
    return t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + x) * 4 + 3];
}

TEST(ShapeCanvas, ShapesCoverTheirInsideLeaveTheOutsideClearAndSoftenOnePixelOfEdge) {
    ShapeCanvas c(64);
    c.Fill(ShapeCanvas::Disc({0.5f, 0.5f}, 0.25f), {1, 0, 0, 1});
    const auto t = c.Done();
    ASSERT_EQ(t->width, 64);
    ASSERT_EQ(t->rgba.size(), 64u * 64 * 4);
    EXPECT_EQ(AlphaAt(*t, 0.5f, 0.5f), 255);
    EXPECT_EQ(t->rgba[(32 * 64 + 32) * 4], 255) << "red inside";
    EXPECT_EQ(AlphaAt(*t, 0.1f, 0.1f), 0);
    // Row 32 crosses the edge at x = 48: the pixels beside it are partly covered.
    int partial = 0;
    for (int x = 44; x < 52; ++x) {
        const int a = t->rgba[(32 * 64 + x) * 4 + 3];
        if (a > 0 && a < 255) ++partial;
    }
    EXPECT_GE(partial, 1);
    EXPECT_LE(partial, 2);
}

TEST(ShapeCanvas, EraseCutsAndEveryShapeFillsWhereItShould) {
    struct Case {
        const char* name;
        ShapeCanvas::Distance shape;
        // The ring's outside point is its hole, the arc's lies on the same circle beyond its
        // quarter turn, and the polygon's sits in its notch.
        Vector2 inside, outside;
    } cases[] = {
        {"ring", ShapeCanvas::Ring({0.5f, 0.5f}, 0.3f, 0.1f), {0.8f, 0.5f}, {0.5f, 0.5f}},
        {"arc", ShapeCanvas::Arc({0.5f, 0.5f}, 0.3f, 0.1f, 0, 90), {0.5f, 0.8f}, {0.2f, 0.5f}},
        {"box", ShapeCanvas::Box({0.2f, 0.2f}, {0.6f, 0.4f}, 0.05f), {0.4f, 0.3f}, {0.4f, 0.6f}},
        {"line", ShapeCanvas::Line({0.1f, 0.1f}, {0.9f, 0.9f}, 0.1f), {0.5f, 0.5f}, {0.8f, 0.2f}},
        {"concave polygon",
         ShapeCanvas::Polygon({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.9f}, {0.1f, 0.9f}}),
         {0.2f, 0.5f},
         {0.8f, 0.5f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ShapeCanvas c(100);
        c.Fill(k.shape, {1, 1, 1, 1});
        EXPECT_EQ(AlphaAt(*c.Done(), k.inside.x, k.inside.y), 255);
        EXPECT_EQ(AlphaAt(*c.Done(), k.outside.x, k.outside.y), 0);
        // The disc has a radius of 4 pixels, enough to clear the tested pixel fully and not just
        // soften it.
        c.Erase(ShapeCanvas::Disc(k.inside, 0.04f));
        EXPECT_EQ(AlphaAt(*c.Done(), k.inside.x, k.inside.y), 0);
    }
}

TEST(ShapeCanvas, AHalfClearShapeOverAnotherBlendsAndBumpsTheVersion) {
    ShapeCanvas c(16, {1, 1, 1, 0});
    // Copies the number, so the later comparison holds even if Done returns the same texture
    // object.
    const std::uint32_t before = c.Done()->version;
    c.Fill(ShapeCanvas::Box({0, 0}, {1, 1}), {0, 0, 1, 1});
    c.Fill(ShapeCanvas::Box({0, 0}, {1, 1}), {1, 0, 0, 0.5f});
    const auto t = c.Done();
    EXPECT_GT(t->version, before) << "the renderer uploads a changed picture again";
    // Half-clear red over solid blue leaves half of each, 0.5 * 255 = 127.5, hence the tolerance
    // of one. Alpha stays full because the blue below was opaque.
    EXPECT_NEAR(t->rgba[0], 128, 1);
    EXPECT_NEAR(t->rgba[2], 128, 1);
    EXPECT_EQ(t->rgba[3], 255);
}

}  // namespace
}  // namespace engine
