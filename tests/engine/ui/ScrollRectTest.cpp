/*
 * Drives a ScrollRect with scripted clicks, drags and wheel turns and checks where its content
 * ends up and which row buttons report a click. The view covers y 100 to 500 and the content is
 * 1000 high, so there are 600 pixels to scroll: position 1 shows the top, 0 the bottom. Row
 * callbacks append their name to the shared clicks list, which shows both what was hit and what
 * was not.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"
#include "engine/ui/UIPainter.h"

using namespace engine;
using uitest::RecordingPainter;
using uitest::UiTest;

namespace {

// A 400-unit-high view onto ten 100-unit rows.
class ScrollRectTest : public UiTest {
protected:
    // Rows hang from the content's top edge, centred 50, 150, … 950 below it. At the start that
    // edge is at y 500, which puts row0 at 450 and row3 at 150.
    void SetUp() override {
        UiTest::SetUp();
        canvas = ui::MakeCanvas(world);
        scroll = ui::MakeScrollView(canvas->transform(), "servers", Rect{100, 100, 400, 400}, 1000);
        for (int i = 0; i < 10; ++i) {
            std::string name = "row" + std::to_string(i);
            ui::MakeButton(scroll->content->transform(), name,
                           ui::Layout::Anchored({0.5f, 1}, {0, -50.0f - 100.0f * i}, {380, 90}, {0.5f, 0.5f}), name,
                           [this, name] { clicks.push_back(name); });
        }
        Step();
    }
    Canvas* canvas = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(ScrollRectTest, StartsAtTheTopAndNormalisedPositionMovesTheContent) {
    EXPECT_NEAR(1, scroll->verticalNormalizedPosition(), 1e-4f);
    Click({300, 450});
    EXPECT_EQ(std::vector<std::string>{"row0"}, clicks);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(0, scroll->verticalNormalizedPosition(), 1e-4f);
    // At the bottom the content's lower edge meets the view's at y 100, which brings row9 to 100 +
    // 1000 - 950 = 150, where the next click goes.
    EXPECT_NEAR(100, scroll->content->pixelRect().y, 1e-3f);
    Click({300, 150});
    EXPECT_EQ((std::vector<std::string>{"row0", "row9"}), clicks);
    scroll->SetVerticalNormalizedPosition(0.5f);
    // Half of the 600 pixel range lies below the view's lower edge: 100 - 300 = -200.
    EXPECT_NEAR(100 - 300, scroll->content->pixelRect().y, 1e-3f);
}

// The press lands on row3 and the content follows the pointer, so the release is over row3 again.
// The drag itself has to cancel the click.
TEST_F(ScrollRectTest, DraggingScrollsWithoutClickingTheRowAndStopsAtTheEdges) {
    input.SetMousePosition({300, 150});
    input.SetMouseButton(0, true);
    Step();
    input.SetMousePosition({300, 250});
    Step();
    input.SetMousePosition({300, 350});
    Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_TRUE(clicks.empty());
    // The pointer went up 200 of 600 pixels. The full distance counts, with nothing lost to a
    // start threshold.
    EXPECT_NEAR(200.0f / 600, 1 - scroll->verticalNormalizedPosition(), 1e-3f);
    // Dragging far past the end stops at the bottom of the content.
    input.SetMouseButton(0, true);
    Step();
    input.SetMousePosition({300, 5000});
    Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_NEAR(0, scroll->verticalNormalizedPosition(), 1e-4f);
}

TEST_F(ScrollRectTest, TheWheelScrollsTheViewUnderThePointer) {
    scroll->SetVerticalNormalizedPosition(0.5f);
    input.SetMousePosition({300, 300});
    input.Scroll(1);  // away from the user: toward the top
    Step();
    // One notch moves the content 30 pixels, so the position goes from 0.5 to 0.55.
    EXPECT_NEAR(0.5f + 30.0f / 600, scroll->verticalNormalizedPosition(), 1e-3f);
    // x 900 is right of the view, which ends at 500, so this notch must change nothing.
    input.SetMousePosition({900, 300});
    input.Scroll(-1);
    Step();
    EXPECT_NEAR(0.5f + 30.0f / 600, scroll->verticalNormalizedPosition(), 1e-3f);
}

TEST_F(ScrollRectTest, RowsOutsideTheViewportAreClippedAndCannotBePressed) {
    RecordingPainter p;
    world.Service<UIPainter>().Paint(p);
    const auto* row9 = p.FindText("row9");
    ASSERT_NE(nullptr, row9);
    // The row lies far below the view, yet it is still handed to the painter. The clip rect is
    // what hides it.
    EXPECT_EQ((Rect{100, 100, 400, 400}), row9->clip);
    // row 5 lies at y 0…90 below the view; the press lands outside the scroll view entirely.
    Click({300, 50});
    // The row centred at y 450 - 400 = 50 would take this click if the view's lower edge at 100
    // did not cut it off.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollRectTest, ShortContentRestsAtTheTop) {
    scroll->content->sizeDelta.y = 100;
    Step();
    // Content of 100 in a view of 400 has nothing to scroll. Its top stays at 500, so it starts at
    // 400, and setting position 0 must not pull it down.
    EXPECT_NEAR(400, scroll->content->pixelRect().y, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(400, scroll->content->pixelRect().y, 1e-3f);
}

}  // namespace
