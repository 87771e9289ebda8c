/*
 * Checks the pixel rectangles that anchors, pivots, offsets and canvas scale produce. A table of
 * layouts runs through one parameterised test, and single tests cover nested rectangles, moving by
 * local or world position, screen size changes, templates and canvases scaled by height.
 * Rectangles have their origin at the bottom left with y growing upward, and the expected numbers
 * assume a 1280 by 720 screen unless a test sets another size. They are read straight after a
 * change, with no frame stepped in between.
 */
#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBuilders.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Compares within a thousandth of a pixel, because scales such as 1280/1200 have no exact float
// value.
void ExpectRect(const Rect& expected, const Rect& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
    EXPECT_NEAR(expected.width, actual.width, 1e-3f);
    EXPECT_NEAR(expected.height, actual.height, 1e-3f);
}

struct LayoutCase {
    const char* name;
    // 0 leaves the canvas unscaled, with one unit to a pixel.
    float referenceWidth;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;  // pixels
};

// For stretched anchors the size is added to the anchored span: 1280 - 40 = 1240 wide, and
// centring it gives x = 20. In "scaled centre" the 120-unit offset and width both become 128
// pixels, so the pivot is at 640 + 128 = 768 and the left edge at 768 - 64 = 704.
const LayoutCase kLayouts[] = {
    {"centre", 0, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
    {"bottom left corner", 0, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
    {"top right corner, pivot there", 0, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660, 100, 50}},
    {"stretched with insets", 0, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1240, 700}},
    {"bottom strip", 0, {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}, {0, 5, 1280, 30}},
    // A 1200-unit-wide canvas on a 1280-pixel screen: every unit is 1280/1200 pixels.
    {"scaled centre", 1200, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {120, 0}, {120, 60}, {704, 328, 128, 64}},
    {"scaled top left", 1200, {0, 1}, {0, 1}, {0, 1}, {30, -30}, {300, 60}, {32, 624, 320, 64}},
};

class LayoutTable : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, PixelRectFollowsAnchorsPivotAndCanvasScale) {
    const LayoutCase& c = GetParam();
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, c.referenceWidth);
    ui::Layout l;
    l.anchorMin = c.anchorMin;
    l.anchorMax = c.anchorMax;
    l.pivot = c.pivot;
    l.position = c.position;
    l.size = c.size;
    RectTransform* rt = ui::MakeObject(canvas->transform(), "box", l);
    ExpectRect(c.expected, rt->pixelRect());
    // The world position of a UI object is its pivot on screen.
    Vector3 p = rt->transform().position();
    // The pivot is a fraction of the rectangle, so 0 gives its left or bottom edge and 1 its right
    // or top edge.
    EXPECT_NEAR(p.x, c.expected.x + c.pivot.x * c.expected.width, 1e-3f);
    EXPECT_NEAR(p.y, c.expected.y + c.pivot.y * c.expected.height, 1e-3f);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite. Case names that differ only in punctuation or spaces would therefore clash.
INSTANTIATE_TEST_SUITE_P(Ui, LayoutTable, ::testing::ValuesIn(kLayouts), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(UiTest, NestedRectsLayOutAgainstTheirParent) {
    Canvas* canvas = ui::MakeCanvas(world);
    RectTransform* panel = ui::MakeObject(canvas->transform(), "panel", Rect{100, 100, 400, 200});
    // The insets are left, bottom, right and top. The inner box starts at 100 + 10 and 100 + 20,
    // and measures 400 - 10 - 30 = 360 by 200 - 20 - 40 = 140.
    RectTransform* inner = ui::MakeObject(panel->transform(), "inner", ui::Layout::Fill(10, 20, 30, 40));
    ExpectRect({110, 120, 360, 140}, inner->pixelRect());
    // The anchor is the panel's bottom right corner at (500, 100), and the box's own bottom right
    // corner is placed 5 left and 5 up from it, so x = 500 - 5 - 20 = 475.
    RectTransform* corner =
        ui::MakeObject(panel->transform(), "corner", ui::Layout::Anchored({1, 0}, {-5, 5}, {20, 20}));
    ExpectRect({475, 105, 20, 20}, corner->pixelRect());
}

TEST_F(UiTest, MovingTheTransformMovesTheRect) {
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, 1200);
    RectTransform* rt = ui::MakeObject(canvas->transform(), "stick", ui::Layout::Centered({100, 100}));
    // Code that places controls by local position (stored layouts) and by world position (screen pixels).
    rt->transform().SetLocalPosition({-300, 100, 0});
    EXPECT_EQ(rt->anchoredPosition(), Vector2(-300, 100));
    // Local positions are in canvas units: -300 becomes -320 pixels from the centre at 640, and
    // 100 units of size become 106.6667 pixels. The world position set next is in pixels and is
    // not scaled.
    ExpectRect({640 - 320 - 53.3333f, 360 + 106.6667f - 53.3333f, 106.6667f, 106.6667f}, rt->pixelRect());
    rt->transform().SetPosition({200, 150, 0});
    ExpectRect({200 - 53.3333f, 150 - 53.3333f, 106.6667f, 106.6667f}, rt->pixelRect());
    rt->SetAnchoredPosition({0, 0});
    EXPECT_EQ(rt->transform().localPosition(), Vector3(0, 0, 0));
}

TEST_F(UiTest, AnchoredControlsStayAnchoredWhenTheScreenChanges) {
    Canvas* canvas = ui::MakeCanvas(world);
    RectTransform* corner =
        ui::MakeObject(canvas->transform(), "corner", ui::Layout::Anchored({1, 1}, {-10, -10}, {100, 50}));
    ExpectRect({1170, 660, 100, 50}, corner->pixelRect());
    Screen::SetSize(800, 600);
    // The same inset of 10 is now measured from the new corner: 800 - 10 - 100 = 690 and 600 - 10
    // - 50 = 540.
    ExpectRect({690, 540, 100, 50}, corner->pixelRect());
    EXPECT_EQ(corner->anchoredPosition(), Vector2(-10, -10));
}

}  // namespace

namespace {

TEST_F(UiTest, ATemplateRootKeepsItsLayoutWhenSpawnedUnderACanvas) {
    Canvas* canvas = ui::MakeCanvas(world, "Canvas", 0, 1200);
    Template popup{
        "popup", [](World& w) {
            RectTransform* root = ui::MakeObject(w, "Popup", ui::Layout::Anchored({1, 1}, {-10, -10}, {300, 150}));
            ui::MakeText(root->transform(), "Message", ui::Layout::Fill(), "Connection lost");
            return &root->gameObject();
        }};
    // The template builds its root with no canvas above it. The anchors and the scale can apply
    // only once it is placed under this parent.
    GameObject* made = world.Instantiate(popup, &canvas->transform());
    auto* rt = made->GetComponent<RectTransform>();
    const float s = 1280.0f / 1200;
    ExpectRect({1280 - 10 * s - 300 * s, 720 - 10 * s - 150 * s, 300 * s, 150 * s}, rt->pixelRect());
    // Placed by world position, as popups are: the pivot (its top-right corner here) goes there.
    made->transform().SetPosition({640, 360, 1});
    ExpectRect({640 - 300 * s, 360 - 150 * s, 300 * s, 150 * s}, rt->pixelRect());
}

}  // namespace

namespace {

// A canvas with a reference height keeps a control's share of the screen's height on any screen:
// the same 100-unit box sits 150 pixels tall on a 1080-pixel phone, and a reference width set as
// well gives way to it.
TEST_F(UiTest, AReferenceHeightScalesTheCanvasByTheScreensHeight) {
    // The scale is 1080/720 = 1.5, so 40 becomes 60 and 100 becomes 150. Scaling by the width of
    // 1200 would give 1.95 and a 195-pixel box, so the last row shows that the height decides.
    struct Case {
        int width, height;
        float referenceWidth;
        Rect expected;
    } cases[] = {
        {1280, 720, 0, {40, 40, 100, 100}},
        {2340, 1080, 0, {60, 60, 150, 150}},
        {2340, 1080, 1200, {60, 60, 150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::SetSize(c.width, c.height);
        World w;
        Canvas* canvas = ui::MakeCanvas(w, "Canvas", 0, c.referenceWidth);
        canvas->referenceHeight = 720;
        RectTransform* rt =
            ui::MakeObject(canvas->transform(), "pad", ui::Layout::Anchored({0, 0}, {40, 40}, {100, 100}));
        ExpectRect(c.expected, rt->pixelRect());
    }
}

}  // namespace
