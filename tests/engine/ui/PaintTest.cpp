/*
 * Lays out small canvases in a test world, paints them through the world's UIPainter service into
 * a RecordingPainter and checks the recorded operations: their order, rects, colours, text, uv and
 * rotation. Painting reads the widgets as they are at that moment, so a test can change a field
 * and paint again without stepping the world in between. Rects use a y axis that points up, and on
 * a default canvas one unit is one pixel at the 1280 × 720 screen the fixture sets.
 */
#include <memory>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "engine/ui/UIPainter.h"

using namespace engine;
using uitest::RecordingPainter;
using uitest::UiTest;

namespace {

class PaintTest : public UiTest {
protected:
    // Each call starts from an empty recorder, so the returned operations belong to this one pass.
    RecordingPainter Paint() {
        RecordingPainter p;
        world.Service<UIPainter>().Paint(p);
        return p;
    }
};

// The canvas with the higher order is created first, so creation order alone would fail here.
// Order -1 paints before 10, and within a canvas the parent precedes its child: panel, label, hud.
TEST_F(PaintTest, CanvasesPaintBySortingOrderAndTreesParentsFirst) {
    Canvas* top = ui::MakeCanvas(world, "Top", 10);
    Canvas* bottom = ui::MakeCanvas(world, "Bottom", -1);
    Image* panel = ui::MakeImage(bottom->transform(), "panel", Rect{0, 0, 100, 100}, Color::red());
    ui::MakeText(panel->transform(), "label", Rect{0, 0, 100, 20}, "hello", 20);
    ui::MakeImage(top->transform(), "hud", Rect{0, 0, 50, 50}, Color::blue());
    RecordingPainter p = Paint();
    ASSERT_EQ(3u, p.ops.size());
    EXPECT_EQ(Color::red(), p.ops[0].color);
    EXPECT_EQ("hello", p.ops[1].text);
    EXPECT_EQ(Color::blue(), p.ops[2].color);
}

// Each widget has a different reason to be skipped. The text under the hidden image is active
// itself and has content, so it stays out through its inactive parent alone.
TEST_F(PaintTest, InactiveObjectsDisabledGraphicsAndClearColoursDrawNothing) {
    Canvas* canvas = ui::MakeCanvas(world);
    Image* hidden = ui::MakeImage(canvas->transform(), "hidden", Rect{0, 0, 10, 10});
    ui::MakeText(hidden->transform(), "child", Rect{0, 0, 10, 10}, "child");
    hidden->gameObject().SetActive(false);
    ui::MakeImage(canvas->transform(), "disabled", Rect{0, 0, 10, 10})->SetEnabled(false);
    ui::MakeImage(canvas->transform(), "clear", Rect{0, 0, 10, 10}, Color::clear());
    ui::MakeText(canvas->transform(), "empty", Rect{0, 0, 10, 10}, "");
    EXPECT_TRUE(Paint().ops.empty());
    // The same rule one level up: switching off the canvas object silences the image on it.
    Canvas* off = ui::MakeCanvas(world, "Off");
    ui::MakeImage(off->transform(), "x", Rect{0, 0, 10, 10});
    off->gameObject().SetActive(false);
    EXPECT_TRUE(Paint().ops.empty());
}

TEST_F(PaintTest, ATurnedImageAndItsChildrenPaintTurnedAboutTheirPivotsAndSiblingsUpright) {
    Canvas* canvas = ui::MakeCanvas(world);
    Image* pad = ui::MakeImage(canvas->transform(), "pad", Rect{100, 100, 80, 80});
    ui::MakeImage(pad->transform(), "arrow", Rect{30, 60, 20, 20});
    ui::MakeImage(canvas->transform(), "other", Rect{0, 0, 10, 10});
    pad->transform().SetLocalEulerAngles({0, 0, -90});  // clockwise a quarter: pointing right
    RecordingPainter p = Paint();
    // Operations come in tree order: pad, arrow, other. The arrow sits between the two siblings,
    // so the rotation must be put back after the whole subtree, not just after the pad.
    ASSERT_EQ(3u, p.ops.size());
    const Vector3 padAt = pad->transform().position();
    EXPECT_NEAR(p.ops[0].rotation, -90, 0.01f);
    // The pivot handed to the painter is the pad's world position, with z dropped.
    EXPECT_EQ(p.ops[0].rotationPivot, (Vector2{padAt.x, padAt.y}));
    EXPECT_NEAR(p.ops[1].rotation, -90, 0.01f) << "a child turns with its parent";
    EXPECT_EQ(p.ops[2].rotation, 0) << "a sibling after it draws upright";
    // Fixes the sign convention: positive degrees turn counter-clockwise with y up, so (1, 0) goes
    // to (0, 1). The pad's -90 is therefore clockwise.
    const Vector2 turned = RotateAbout({1, 0}, {0, 0}, 90);
    EXPECT_NEAR(turned.x, 0, 1e-5f);
    EXPECT_NEAR(turned.y, 1, 1e-5f);
}

// The limit applies to the colour handed to the painter. The field keeps 1.2, so code that fades a
// colour down from above one still finds its own value.
TEST_F(PaintTest, ColoursAboveOneDrawOpaqueButKeepTheirValue) {
    Canvas* canvas = ui::MakeCanvas(world);
    Text* t = ui::MakeText(canvas->transform(), "t", Rect{0, 0, 100, 20}, "dim");
    t->color.a = 1.2f;
    RecordingPainter p = Paint();
    ASSERT_EQ(1u, p.ops.size());
    EXPECT_FLOAT_EQ(1.0f, p.ops[0].color.a);
    EXPECT_FLOAT_EQ(1.2f, t->color.a);
}

// A canvas 640 units wide on a 1280 pixel screen has scale 2, which applies to font size and rect
// alike: 16 becomes 32, x 10 becomes 20, width 100 becomes 200.
TEST_F(PaintTest, TextScalesWithTheCanvasAndCarriesItsStyle) {
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, 640);  // two pixels per unit
    Text* t = ui::MakeText(canvas->transform(), "t", Rect{10, 10, 100, 20}, "你好 hello", 16);
    t->fontStyle = FontStyle::Bold;
    RecordingPainter p = Paint();
    const auto* op = p.FindText("你好 hello");
    ASSERT_NE(nullptr, op);
    EXPECT_FLOAT_EQ(32, op->fontSize);
    EXPECT_TRUE(op->bold);
    EXPECT_FLOAT_EQ(20, op->rect.x);
    EXPECT_FLOAT_EQ(200, op->rect.width);
    EXPECT_EQ(op->font, Font::Default().get()) << "a new label is drawn in the default font";
    t->font = Font::Cjk();
    // This assignment replaces the recorded operations, so the earlier op pointer no longer holds
    // and the text is looked up again.
    p = Paint();
    ASSERT_NE(nullptr, p.FindText("你好 hello"));
    EXPECT_EQ(p.FindText("你好 hello")->font, Font::Cjk().get()) << "and then in its own";
}

TEST_F(PaintTest, PressedAndDisabledButtonsAreTintedWithoutTouchingTheirColour) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = ui::MakeButton(canvas->transform(), "b", Rect{0, 0, 100, 100}, "");
    Image* image = b->GetComponent<Image>();
    b->interactable = false;
    RecordingPainter p = Paint();
    ASSERT_FALSE(p.ops.empty());
    // The first operation is the button's background image. Its white alpha of 1 is halved in what
    // is drawn, while the Image component keeps plain white, so enabling the button again needs no
    // colour to be restored.
    EXPECT_FLOAT_EQ(0.5f, p.ops[0].color.a);
    EXPECT_EQ(Color::white(), image->color);
}

TEST_F(PaintTest, FilledImagesShowTheirFillAmount) {
    Canvas* canvas = ui::MakeCanvas(world);
    Image* bar = ui::MakeImage(canvas->transform(), "bar", Rect{100, 100, 200, 20});
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    // The uv check below needs a texture: the recorder keeps a uv for DrawTexture and leaves it
    // empty for FillRect.
    bar->sprite.texture = std::make_shared<Texture>();
    RecordingPainter p = Paint();
    ASSERT_EQ(1u, p.ops.size());
    // A quarter of 200 is 50 wide, measured from the left edge by default. The uv shrinks by the
    // same share, so the picture is cut off rather than squeezed.
    EXPECT_EQ((Rect{100, 100, 50, 20}), p.ops[0].rect);
    EXPECT_FLOAT_EQ(0.25f, p.ops[0].uv.width);

    // Filling from the right keeps the right edge at 300, so the rect starts at 300 - 50 = 250 and
    // the uv at 1 - 0.25 = 0.75.
    bar->fillOrigin = static_cast<int>(Image::OriginHorizontal::Right);
    p = Paint();
    EXPECT_EQ((Rect{250, 100, 50, 20}), p.ops.at(0).rect);
    EXPECT_FLOAT_EQ(0.75f, p.ops.at(0).uv.x);
}

// The painter may build the pie from many rects, so the test adds up their areas and probes two
// points instead of expecting a set number of operations.
TEST_F(PaintTest, RadialFillCoversTheSweptShareOfTheImage) {
    Canvas* canvas = ui::MakeCanvas(world);
    Image* pie = ui::MakeImage(canvas->transform(), "pie", Rect{0, 0, 100, 100});
    pie->type = Image::Type::Filled;
    pie->fillMethod = Image::FillMethod::Radial360;
    struct Case {
        float amount;
        int origin;
        bool clockwise;
        Vector2 inside, outside;
    };
    // From the bottom clockwise the first quarter is the lower left; from the top counter-clockwise, the upper left.
    const Case cases[] = {
        {0.25f, 0, true, {20, 30}, {80, 30}},
        {0.25f, 2, false, {20, 70}, {80, 70}},
        {0.5f, 1, true, {50, 20}, {50, 80}},
        {0.75f, 0, true, {80, 80}, {80, 20}},
    };
    // Origin 1 is the right side: half a turn clockwise from there covers the lower half, so (50,
    // 20) is in and (50, 80) is out. Three quarters clockwise from the bottom leave just the lower
    // right open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        pie->fillAmount = c.amount;
        pie->fillOrigin = c.origin;
        pie->fillClockwise = c.clockwise;
        RecordingPainter p = Paint();
        float area = 0;
        bool in = false, out = false;
        for (const auto& op : p.ops) {
            // Rects that overlapped would count twice here, so the area check also catches strips
            // drawn over each other.
            area += op.rect.width * op.rect.height;
            in = in || op.rect.Contains(c.inside);
            out = out || op.rect.Contains(c.outside);
        }
        // The tolerance is 2% of the full image, 200 square pixels, for the steps along slanted
        // edges. A quarter must come to 2500 ± 200.
        EXPECT_NEAR(c.amount * 100 * 100, area, 100 * 100 * 0.02f);
        EXPECT_TRUE(in);
        EXPECT_FALSE(out);
    }
    // An empty fill must give no operations, not rects of zero size.
    pie->fillAmount = 0;
    EXPECT_TRUE(Paint().ops.empty());
}

TEST_F(PaintTest, RawImageDrawsItsTextureWithItsUvRect) {
    Canvas* canvas = ui::MakeCanvas(world);
    RawImage* map = ui::MakeRawImage(canvas->transform(), "map", Rect{0, 0, 64, 64}, std::make_shared<Texture>());
    map->uvRect = {0.25f, 0.25f, 0.5f, 0.5f};
    RecordingPainter p = Paint();
    ASSERT_EQ(1u, p.ops.size());
    EXPECT_EQ(RecordingPainter::Op::Texture, p.ops[0].kind);
    EXPECT_EQ(map->uvRect, p.ops[0].uv);
}

}  // namespace
