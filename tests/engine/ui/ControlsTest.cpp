/*
 * Exercises the toggle, slider and dropdown by sending them scripted pointer input and checking
 * their values, their change notifications and what gets painted. The base fixture makes one
 * canvas in the test's world, on which the controls are built at fixed rectangles, so click
 * positions can be worked out from those rectangles. Notifications are collected in vectors
 * through listeners, which shows both their order and the absence of extra ones. The dropdown
 * fixture adds a three-option dropdown and a way to find its open list.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "engine/ui/UIPainter.h"

using namespace engine;
using uitest::RecordingPainter;
using uitest::UiTest;

namespace {

class ControlsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = ui::MakeCanvas(world);
    }
    // Paints into a new recorder each time, so the result holds the operations of this one paint
    // and none from earlier ones.
    RecordingPainter Paint() {
        RecordingPainter p;
        world.Service<UIPainter>().Paint(p);
        return p;
    }
    Canvas* canvas = nullptr;
};

TEST_F(ControlsTest, ToggleFlipsOnClickAndShowsItsCheckmarkWhileOn) {
    Toggle* t = ui::MakeToggle(canvas->transform(), "aim", Rect{100, 100, 200, 30}, "Hold to aim", false);
    std::vector<bool> changes;
    t->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    Image* check = static_cast<Image*>(t->graphic.get());
    // Looks for a fill exactly where the checkmark lies. It repaints on every call, so it reflects
    // the toggle's state at that moment.
    auto checkDrawn = [&] {
        for (const auto& op : Paint().ops)
            if (op.kind == RecordingPainter::Op::Fill && op.rect == check->rectTransform().pixelRect()) return true;
        return false;
    };
    EXPECT_FALSE(checkDrawn());
    Click({110, 115});
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(checkDrawn());
    Click({250, 115});  // on the label: still the toggle
    EXPECT_FALSE(t->isOn());
    t->interactable = false;
    Click({110, 115});
    EXPECT_FALSE(t->isOn());
    t->SetIsOn(false);  // unchanged: no notification
    t->SetIsOnWithoutNotify(true);
    // Two entries cover the two effective clicks. The click while not interactable, the unchanged
    // SetIsOn and the silent setter add nothing.
    EXPECT_EQ((std::vector<bool>{true, false}), changes);
}

TEST_F(ControlsTest, SliderTakesItsValueFromPressAndDrag) {
    struct Case {
        const char* name;
        bool wholeNumbers;
        Slider::Direction direction;
        float pressX;  // the slide area runs from x = 110 to 390
        float expected;
    };
    // The slide area is 280 pixels for a range of 0 to 10, so 28 pixels make one unit. x = 250 is
    // 140 pixels in and gives 5; 3.4 units round to 3 with whole numbers; two units from the left
    // count as 10 - 2 = 8 when the direction is reversed.
    const Case cases[] = {
        {"middle", false, Slider::Direction::LeftToRight, 250, 5},
        {"start edge", false, Slider::Direction::LeftToRight, 110, 0},
        {"past the end clamps", false, Slider::Direction::LeftToRight, 395, 10},
        {"whole numbers round", true, Slider::Direction::LeftToRight, 110 + 28 * 3.4f, 3},
        {"right to left", false, Slider::Direction::RightToLeft, 110 + 28 * 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slider* s = ui::MakeSlider(canvas->transform(), c.name, Rect{100, 100, 300, 20}, 0, 10, 1);
        s->wholeNumbers = c.wholeNumbers;
        s->direction = c.direction;
        Click({c.pressX, 110});
        EXPECT_NEAR(c.expected, s->value(), 1e-3f);
        // All cases use the same rectangle, so the finished slider is hidden to leave the next
        // press to the next slider alone.
        s->gameObject().SetActive(false);
    }
}

TEST_F(ControlsTest, SliderDragFollowsThePointerAndSetValueClampsAndNotifiesOnChange) {
    Slider* s = ui::MakeSlider(canvas->transform(), "sensitivity", Rect{100, 100, 300, 20}, 0, 1, 0.35f);
    std::vector<float> changes;
    s->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    // The press at the left end already sets 0, and the drag to the right end sets 1. The release
    // adds no third notification.
    input.SetMousePosition({110, 110});
    input.SetMouseButton(0, true);
    Step();
    input.SetMousePosition({390, 110});
    Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_FLOAT_EQ(1, s->value());
    EXPECT_EQ((std::vector<float>{0, 1}), changes);
    // 7 is clamped to 1, which is the current value, so listeners hear nothing. The -1 below is
    // clamped to 0, a real change, and brings the third notification.
    s->SetValue(7);
    EXPECT_FLOAT_EQ(1, s->value());
    EXPECT_EQ(2u, changes.size());
    s->SetValue(-1);
    EXPECT_FLOAT_EQ(0, s->value());
    EXPECT_EQ(3u, changes.size());
    // The fill spans the slide area up to the value.
    s->SetValue(0.5f);
    Paint();
    // With a range of 0 to 1 the value is also the fraction of the slide area, so both anchors sit
    // at 0.5.
    EXPECT_FLOAT_EQ(0.5f, s->fillRect->anchorMax.x);
    EXPECT_FLOAT_EQ(0.5f, s->handleRect->anchorMin.x);
}

class DropdownTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        dropdown = ui::MakeDropdown(canvas->transform(), "weapons", Rect{100, 500, 200, 30}, {"AK", "M4", "SVD"});
        dropdown->onValueChanged.AddListener([this](int v) { changes.push_back(v); });
    }
    // Finds the open list by the name of its object under the dropdown, and gives null when there
    // is none.
    GameObject* List() const {
        Transform* t = dropdown->transform().Find("Dropdown List");
        return t ? &t->gameObject() : nullptr;
    }
    Dropdown* dropdown = nullptr;
    std::vector<int> changes;
};

TEST_F(DropdownTest, KeepsItsValueWhenOptionsAreRelabelled) {
    dropdown->SetValue(2);
    EXPECT_EQ("SVD", dropdown->captionText->text);
    for (auto& o : dropdown->options) o.text = "Locked: " + o.text;
    dropdown->RefreshShownValue();
    EXPECT_EQ(2, dropdown->value());
    EXPECT_EQ("Locked: SVD", dropdown->captionText->text);
    // The single entry comes from SetValue. Refreshing the caption after the labels change is not
    // a change of value.
    EXPECT_EQ(std::vector<int>{2}, changes);
}

TEST_F(DropdownTest, ValueIsBroughtIntoTheOptionsRange) {
    // With three options the highest index is 2, so 9 becomes 2 and -3 becomes 0. An emptied
    // dropdown keeps value 0 with a blank caption, which is why the first option added later shows
    // at once.
    dropdown->SetValue(9);
    EXPECT_EQ(2, dropdown->value());
    dropdown->SetValue(-3);
    EXPECT_EQ(0, dropdown->value());
    dropdown->ClearOptions();
    EXPECT_EQ(0, dropdown->value());
    EXPECT_EQ("", dropdown->captionText->text);
    dropdown->AddOptions({"Perk A", "Perk B"});
    EXPECT_EQ("Perk A", dropdown->captionText->text);
}

TEST_F(DropdownTest, OpensAListFromItsTemplateAndAChosenItemSetsTheValue) {
    // A button lying where the list opens: the list must be above it.
    std::vector<std::string> clicks;
    ui::MakeButton(canvas->transform(), "under", Rect{100, 400, 200, 100}, "", [&] { clicks.push_back("under"); });
    Click({150, 515});
    GameObject* list = List();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(dropdown->isExpanded());
    std::vector<std::string> labels;
    for (Text* t : list->GetComponentsInChildren<Text>())
        if (!t->text.empty()) labels.push_back(t->text);
    EXPECT_EQ((std::vector<std::string>{"AK", "M4", "SVD"}), labels);
    // The list is drawn over everything else.
    RecordingPainter p = Paint();
    ASSERT_NE(nullptr, p.FindText("SVD"));
    // The last painted operation is the last row's label, so nothing was drawn on top of the list.
    EXPECT_EQ("SVD", p.ops.back().text);
    // Each row's toggle shows its own checkmark: only the chosen row's is drawn.
    int checks = 0;
    // Checkmarks are recognised by their fill colour, so the count holds as long as nothing else
    // is filled with exactly this colour.
    for (const auto& op : p.ops)
        checks += op.kind == RecordingPainter::Op::Fill && op.color == Color(0.1f, 0.1f, 0.1f, 1);
    EXPECT_EQ(1, checks);

    // Rows stack downward from the dropdown's bottom edge, 28 units each.
    Click({150, 500 - 2 - 28 - 14});
    EXPECT_EQ(1, dropdown->value());
    EXPECT_EQ("M4", dropdown->captionText->text);
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(std::vector<int>{1}, changes);
    // The dropdown reports itself closed right after the click, while the list object is checked
    // after one more frame.
    Step();
    EXPECT_EQ(nullptr, List());
}

TEST_F(DropdownTest, AClickOutsideClosesTheListAndChangesNothing) {
    std::vector<std::string> clicks;
    ui::MakeButton(canvas->transform(), "elsewhere", Rect{800, 100, 100, 100}, "", [&] { clicks.push_back("x"); });
    Click({150, 515});
    ASSERT_TRUE(dropdown->isExpanded());
    Click({850, 150});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_TRUE(clicks.empty());  // the click closed the list and went no further
    EXPECT_TRUE(changes.empty());
    // Hiding the dropdown closes its list too.
    Click({150, 515});
    ASSERT_TRUE(dropdown->isExpanded());
    dropdown->gameObject().SetActive(false);
    EXPECT_FALSE(dropdown->isExpanded());
    // This button got nothing while the list was open. Now the click reaches it, so hiding the
    // dropdown also removed whatever was catching clicks outside the list.
    Click({850, 150});
    EXPECT_EQ(std::vector<std::string>{"x"}, clicks);
}

}  // namespace
