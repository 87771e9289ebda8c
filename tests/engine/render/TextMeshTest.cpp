/*
 * Tests world-space text in three respects: the glyph layout around an anchor, the decision
 * whether a camera sees the text, and the matrix that turns it to the camera. Each test builds its
 * objects in the fixture's own world and works on the TextMesh component directly, without drawing
 * anything. The layout is measured in world units with y up and the anchor point at the origin, so
 * most checks compare against 0 or against the font's line height.
 */
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// Gives each test its own world. The objects and components belong to that world, so the pointers
// handed out last only until their object is destroyed.
class TextMeshTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping here ends SetUp and keeps the test body from running, so the bodies can use
        // Font::Default() without asking again.
        if (!Font::Default()) GTEST_SKIP() << "no default font";
        Screen::SetSize(320, 240);
    }
    TextMesh* Add(std::string text, Vector3 at = {}) {
        GameObject* g = world.CreateObject("tag");
        g->transform().SetPosition(at);
        auto* t = g->AddComponent<TextMesh>();
        t->text = std::move(text);
        return t;
    }
    World world;
};

TEST_F(TextMeshTest, LaysOutAroundTheAnchorAtTheCharacterSizeWhateverTheFontSize) {
    TextMesh* t = Add("名字 Name");
    t->characterSize = 0.5f;
    // Line height divided by font size is the height of a line at size 1; times the character size
    // it is the block's height in world units.
    const float lineHeight = Font::Default()->LineHeight(32) / 32 * 0.5f;
    struct Case {
        TextAnchor anchor;
        Vector2 expected;  // where the anchor point lies in the block: 0 left/bottom … 1 right/top
    } cases[] = {{TextAnchor::UpperLeft, {0, 1}},
                 {TextAnchor::MiddleCenter, {0.5f, 0.5f}},
                 {TextAnchor::LowerRight, {1, 0}},
                 {TextAnchor::MiddleLeft, {0, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        t->anchor = c.anchor;
        TextMesh::Layout l = t->LayOut();
        ASSERT_EQ(l.glyphs.size(), 6u) << "every character but the space";
        EXPECT_NEAR(l.bounds.height, lineHeight, 1e-4f);
        // The anchor point must land on the origin. For LowerRight that means x + width = 0 and y
        // = 0.
        EXPECT_NEAR(l.bounds.x + l.bounds.width * c.expected.x, 0, 1e-4f);
        EXPECT_NEAR(l.bounds.y + l.bounds.height * c.expected.y, 0, 1e-4f);
        for (const TextMesh::Glyph& g : l.glyphs) {
            // Glyph quads may stick out of the block by up to 0.02 units, since a quad need not
            // match the space the text takes up.
            EXPECT_GE(g.quad.x, l.bounds.x - 0.02f);
            EXPECT_LE(g.quad.xMax(), l.bounds.xMax() + 0.02f);
            EXPECT_GE(g.quad.y, l.bounds.y - 0.02f);
            EXPECT_LE(g.quad.yMax(), l.bounds.yMax() + 0.02f);
        }
        EXPECT_LT(l.glyphs[0].quad.x, l.glyphs[5].quad.x) << "left to right";
        EXPECT_NEAR(l.background.width, l.bounds.width + 2 * t->backgroundPadding.x, 1e-4f);
        EXPECT_NEAR(l.background.center().y, l.bounds.center().y, 1e-4f);
    }
    const float width = t->LayOut().bounds.width;
    t->fontSize = 64;
    EXPECT_NEAR(t->LayOut().bounds.width, width, width * 0.03f) << "the font size is sharpness only";
    t->characterSize = 1;
    // The character size went from 0.5 to 1, so the width doubles; 0.06 of the old width is again
    // 3 percent of the new one.
    EXPECT_NEAR(t->LayOut().bounds.width, width * 2, width * 0.06f);

    // Lines align on the anchor's side: a short second line sits centred under the first.
    t->text = "Commander\nAl";
    t->anchor = TextAnchor::UpperCenter;
    TextMesh::Layout l = t->LayOut();
    // Nine letters and two; the line break makes no glyph, so the second line is at indexes 9 and
    // 10.
    ASSERT_EQ(l.glyphs.size(), 11u);
    EXPECT_NEAR(l.bounds.height, 2 * Font::Default()->LineHeight(64) / 64, 1e-3f);
    float left = l.glyphs[9].quad.x, right = l.glyphs[10].quad.xMax();
    EXPECT_NEAR((left + right) * 0.5f, 0, 0.08f);
    EXPECT_LT(l.glyphs[9].quad.y, l.glyphs[0].quad.y - 0.5f) << "below the first line";

    t->fontSize = 0;
    EXPECT_TRUE(t->LayOut().glyphs.empty());
    // The size is set back first, so that the second empty layout is due to the missing text
    // alone.
    t->fontSize = 32;
    t->text.clear();
    EXPECT_TRUE(t->LayOut().glyphs.empty());
}

TEST_F(TextMeshTest, DrawnOnlyWhereTheCameraSeesIt) {
    Camera* cam = world.CreateObject("camera")->AddComponent<Camera>();
    cam->farClipPlane = 100;
    TextMesh* t = Add("Name 名字", {0, 0, 10});
    // With a half angle of 30 degrees and a 320 by 240 screen this is about 5.77 × 4/3 = 7.7
    // units.
    const float edge = 10 * std::tan(30 * Mathf::Deg2Rad) * cam->aspect();  // half the view's width at 10 units
    struct Case {
        const char* name;
        std::function<void()> change;
        bool seen;
    } cases[] = {
        {"in front", [] {}, true},
        {"behind",
         [&] {
             t->transform().SetPosition({0, 0, -10});
         },
         false},
        {"beyond the far plane",
         [&] {
             t->transform().SetPosition({0, 0, 120});
         },
         false},
        {"well to the side",
         [&] {
             t->transform().SetPosition({edge + 3, 0, 10});
         },
         false},
        {"straddling the side",
         [&] {
             // The text's origin is 0.2 units outside the view, but part of its block reaches in:
             // the block decides, not the origin.
             t->transform().SetPosition({edge + 0.2f, 0, 10});
         },
         true},
        {"layer outside the mask",
         [&] {
             t->gameObject().SetLayer(5);
             cam->cullingMask = ~(1u << 5);
         },
         false},
        {"disabled", [&] { t->SetEnabled(false); }, false},
        {"object inactive", [&] { t->gameObject().SetActive(false); }, false},
        {"empty", [&] { t->text.clear(); }, false},
        {"transparent", [&] { t->color.a = 0; }, false},
        {"transparent text on a background",
         [&] {
             // The text alone would be skipped at alpha 0; the half-opaque background keeps the
             // object worth drawing.
             t->color.a = 0;
             t->backgroundColor = {0, 0, 0, 0.5f};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(t->IsVisibleTo(*cam), c.seen);
        const auto& list = world.Service<Renderer>().textMeshes();
        // The renderer's list follows whether the component is active and enabled, not whether it
        // is in view, so the text behind the camera is still listed.
        EXPECT_EQ(std::find(list.begin(), list.end(), t) != list.end(), t->isActiveAndEnabled());
        // The next case needs an unchanged text, so the old object goes and a new one is made. The
        // cases capture t by reference, so they act on the new object once t is set again. The
        // camera is shared, hence its mask is put back as well.
        world.Destroy(&t->gameObject());
        world.Step(0);
        t = Add("Name 名字", {0, 0, 10});
        cam->cullingMask = ~0u;
    }
}

TEST_F(TextMeshTest, BillboardsTurnToTheCameraAndKeepTheirScale) {
    Camera* cam = world.CreateObject("camera")->AddComponent<Camera>();
    cam->transform().SetEulerAngles({20, 130, 0});
    TextMesh* t = Add("A", {1, 2, 3});
    t->transform().SetEulerAngles({0, 45, 0});
    t->transform().SetLocalScale({2, 2, 2});
    // The camera and the text are turned differently, so the right axis tells whose rotation was
    // used: the text's own at first, the camera's as a billboard. Scale 2 and the position must
    // come through both ways.
    for (bool billboard : {false, true}) {
        t->billboard = billboard;
        Matrix4x4 m = t->LocalToWorldFor(*cam);
        Vector3 right = m.MultiplyVector({1, 0, 0});
        EXPECT_NEAR(right.magnitude(), 2, 1e-4f);
        Vector3 expected = (billboard ? cam->transform() : t->transform()).right();
        EXPECT_NEAR(Vector3::Distance(right.normalized(), expected), 0, 1e-4f);
        EXPECT_EQ(m.MultiplyPoint3x4({}), (Vector3{1, 2, 3}));
    }
}

}  // namespace
