/*
 * Checks how pointer input from the mouse and from fingers becomes press, release, click, hover
 * and selection on UI objects. Tests place buttons at known rectangles, script the input for a
 * frame, step the world and compare what arrived. Button clicks are gathered by name in the
 * fixture, while small recorder components log the events that reach their own object, in order
 * and with the pointer's id. Input has to be handed over before the world steps, and a press and
 * its release go into separate frames. Some tests build the raw input frame by hand to produce
 * cancelled or vanished touches.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuilders.h"

using namespace engine;
using uitest::UiTest;

namespace {

// Records the pointer events that reach its object, as a game's press-dimming component would.
struct PressRecorder : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
    // Entries read like "down -1" or "click 7". The mouse arrives with id -1 and a finger with its
    // touch id, so one log can tell pointers apart.
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData& e) override { events.push_back("down " + std::to_string(e.pointerId)); }
    void OnPointerUp(PointerEventData& e) override { events.push_back("up " + std::to_string(e.pointerId)); }
    void OnPointerClick(PointerEventData& e) override { events.push_back("click " + std::to_string(e.pointerId)); }
};

class EventSystemTest : public UiTest {
protected:
    // The name is captured by value because the listener runs long after this call has returned.
    Button* AddButton(Transform& parent, const std::string& name, Rect r) {
        Button* b = ui::MakeButton(parent, name, r, name, [this, name] { clicks.push_back(name); });
        return b;
    }
    std::vector<std::string> clicks;
};

TEST_F(EventSystemTest, ClickOnOverlappingButtonsReachesTheTopmostInteractableOne) {
    struct Case {
        const char* name;
        bool topInteractable;
        bool topActive;
        // At 0 both canvases share the same order and the one made later is on top. At 5 the back
        // canvas is raised above it.
        int lowerSortingOrder;  // of the canvas holding "lower"
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"later sibling on top", true, true, 0, {"upper"}},
        {"not interactable lets the press through", false, true, 0, {"lower"}},
        {"inactive lets the press through", true, false, 0, {"lower"}},
        {"higher canvas wins over sibling order", true, true, 5, {"lower"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own world and input source, so buttons and pointer state from one case
        // cannot affect the next.
        World w;
        ScriptedInput in;
        std::vector<std::string> got;
        Canvas* back = ui::MakeCanvas(w, "Back", c.lowerSortingOrder);
        Canvas* front = ui::MakeCanvas(w, "Front", 0);
        // Both buttons overlap at (150, 150); "upper" is made later, on the canvas enabled later.
        ui::MakeButton(back->transform(), "lower", Rect{100, 100, 100, 100}, "", [&] { got.push_back("lower"); });
        Button* upper =
            ui::MakeButton(front->transform(), "upper", Rect{120, 120, 100, 100}, "", [&] { got.push_back("upper"); });
        upper->interactable = c.topInteractable;
        upper->gameObject().SetActive(c.topActive);
        // Input is handed over first because the step works from the frame that was begun last.
        auto step = [&] {
            w.input().BeginFrame(in.NextFrame(), 1.0f / 60);
            w.Step(1.0f / 60);
        };
        // This point lies inside both rectangles, 100 to 200 and 120 to 220. The press and the
        // release each get their own step.
        in.SetMousePosition({150, 150});
        in.SetMouseButton(0, true);
        step();
        in.SetMouseButton(0, false);
        step();
        EXPECT_EQ(c.expected, got);
    }
}

TEST_F(EventSystemTest, SiblingsInOneCanvasStackInOrderAndAPanelBlocks) {
    Canvas* canvas = ui::MakeCanvas(world);
    AddButton(canvas->transform(), "a", {100, 100, 100, 100});
    AddButton(canvas->transform(), "b", {150, 150, 100, 100});
    // "a" covers 100 to 200 and "b" covers 150 to 250, so both hold this point and the later
    // sibling wins.
    Click({175, 175});
    EXPECT_EQ(std::vector<std::string>{"b"}, clicks);
    // A popup's background covers the buttons: presses stop there.
    Image* panel = ui::MakeImage(canvas->transform(), "popup", ui::Layout::Fill(), Color(0, 0, 0, 0.5f));
    Click({175, 175});
    EXPECT_EQ(std::vector<std::string>{"b"}, clicks);
    // The panel stays visible but no longer catches the pointer. The next click at (120, 120) is
    // inside "a" and outside "b", so it must add "a".
    panel->raycastTarget = false;
    Click({120, 120});
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), clicks);
}

TEST_F(EventSystemTest, PointerDownAndUpGoToComponentsOnThePressedObject) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = AddButton(canvas->transform(), "fire", {100, 100, 100, 100});
    auto* rec = b->gameObject().AddComponent<PressRecorder>();
    // The press lands on the label child; the events go up to the button's object.
    ui::LabelOf(b->gameObject())->raycastTarget = true;
    input.SetMousePosition({150, 150});
    input.SetMouseButton(0, true);
    Step();
    EXPECT_EQ(std::vector<std::string>{"down -1"}, rec->events);
    EXPECT_TRUE(b->isPressed());
    input.SetMouseButton(0, false);
    Step();
    // On release the up event comes before the click, both in the same frame.
    EXPECT_EQ((std::vector<std::string>{"down -1", "up -1", "click -1"}), rec->events);
    EXPECT_EQ(std::vector<std::string>{"fire"}, clicks);
    EXPECT_FALSE(b->isPressed());
}

TEST_F(EventSystemTest, ReleasingElsewhereSendsUpButNoClick) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = AddButton(canvas->transform(), "ok", {100, 100, 100, 100});
    auto* rec = b->gameObject().AddComponent<PressRecorder>();
    input.SetMousePosition({150, 150});
    input.SetMouseButton(0, true);
    Step();
    // The pointer leaves the button while still held down. The later release is reported to the
    // object that was pressed, not to whatever lies at (600, 600).
    input.SetMousePosition({600, 600});
    Step();
    input.SetMouseButton(0, false);
    Step();
    EXPECT_EQ((std::vector<std::string>{"down -1", "up -1"}), rec->events);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, SeveralFingersPressSeveralButtonsAtOnce) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* left = AddButton(canvas->transform(), "left", {0, 0, 200, 200});
    Button* right = AddButton(canvas->transform(), "right", {1000, 0, 200, 200});
    auto* leftRec = left->gameObject().AddComponent<PressRecorder>();
    auto* rightRec = right->gameObject().AddComponent<PressRecorder>();
    // The ids are neither consecutive nor starting at zero, so presses have to be tracked by id
    // rather than by position in the touch list.
    input.BeginTouch(3, {100, 100});
    input.BeginTouch(7, {1100, 100});
    Step();
    EXPECT_TRUE(left->isPressed());
    EXPECT_TRUE(right->isPressed());
    input.EndTouch(7);
    Step();
    EXPECT_EQ((std::vector<std::string>{"down 7", "up 7", "click 7"}), rightRec->events);
    // Lifting finger 7 leaves finger 3's press untouched: it has had its down event and nothing
    // more.
    EXPECT_EQ(std::vector<std::string>{"down 3"}, leftRec->events);
    // A canceled touch lets go without a click.
    input.EndTouch(3);
    // The scripted source ends a touch normally, so its frame is taken out and the phase changed
    // before it is handed over. Finger 7 is already gone, which leaves finger 3 at index 0.
    RawInput frame = input.NextFrame();
    frame.touches.at(0).phase = TouchPhase::Canceled;
    world.input().BeginFrame(frame, 1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_EQ((std::vector<std::string>{"down 3", "up 3"}), leftRec->events);
    EXPECT_EQ(std::vector<std::string>{"right"}, clicks);
}

TEST_F(EventSystemTest, AFingerThatVanishesIsLetGoWithoutAClick) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = AddButton(canvas->transform(), "b", {0, 0, 200, 200});
    // Building the frames by hand lets the finger be present in one and simply missing from the
    // next, with no ended or cancelled phase in between.
    RawInput frame;
    frame.touches.push_back({4, {50, 50}, {}, TouchPhase::Began});
    world.input().BeginFrame(frame, 1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_TRUE(b->isPressed());
    world.input().BeginFrame(RawInput{}, 1.0f / 60);
    world.Step(1.0f / 60);
    EXPECT_FALSE(b->isPressed());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, ATapIsAClickAndTheMouseIsIgnoredWhileFingersAreDown) {
    Canvas* canvas = ui::MakeCanvas(world);
    AddButton(canvas->transform(), "b", {0, 0, 200, 200});
    // A source that also reports the finger as the mouse must not click twice.
    input.SetMousePosition({50, 50});
    input.SetMouseButton(0, true);
    input.BeginTouch(0, {50, 50});
    Step();
    input.SetMouseButton(0, false);
    input.EndTouch(0);
    Step();
    // One more frame without any finger gives a mouse click that was merely held back the chance
    // to show up as a second "b".
    Step();
    EXPECT_EQ(std::vector<std::string>{"b"}, clicks);
}

TEST_F(EventSystemTest, ListenerExceptionsAreContained) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b =
        ui::MakeButton(canvas->transform(), "b", Rect{0, 0, 200, 200}, "", [] { throw std::runtime_error("boom"); });
    // The exception must not escape the step, and the button's object must still be active
    // afterwards.
    Click({50, 50});
    EXPECT_TRUE(b->gameObject().activeInHierarchy());
}

TEST_F(EventSystemTest, PointerOverReportsRaycastTargetsOnly) {
    Canvas* canvas = ui::MakeCanvas(world);
    ui::MakeImage(canvas->transform(), "panel", Rect{0, 0, 200, 200});
    ui::MakeText(canvas->transform(), "label", Rect{300, 0, 200, 200}, "score");
    EventSystem& es = world.Service<EventSystem>();
    struct Case {
        Vector2 at;
        bool over;
    };
    // The three points lie on the image, on the text and on empty space. The text gives false
    // because it is not a raycast target as built here.
    for (const Case c : {Case{{100, 100}, true}, Case{{400, 100}, false}, Case{{700, 100}, false}}) {
        SCOPED_TRACE(c.at.x);
        input.SetMousePosition(c.at);
        // The mouse and finger 2 share the same point, so the two queries below must agree. The
        // finger is lifted at the end of each round so that the next round can begin it anew.
        input.BeginTouch(2, c.at);
        Step();
        EXPECT_EQ(c.over, es.IsPointerOverGameObject());
        EXPECT_EQ(c.over, es.IsPointerOverGameObject(2));
        input.EndTouch(2);
        Step();
    }
    canvas->gameObject().SetActive(false);
    input.SetMousePosition({100, 100});
    // The answer is brought up to date by a step: the panel is still under the mouse's position
    // but its canvas is now hidden.
    Step();
    EXPECT_FALSE(es.IsPointerOverGameObject());
}

TEST_F(EventSystemTest, PressSelectsTheControlAndEmptySpaceDeselects) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = AddButton(canvas->transform(), "b", {0, 0, 200, 200});
    EventSystem& es = world.Service<EventSystem>();
    Click({50, 50});
    EXPECT_EQ(&b->gameObject(), es.currentSelectedGameObject());
    Click({700, 700});
    EXPECT_EQ(nullptr, es.currentSelectedGameObject());
}

}  // namespace

namespace {

// Dims its own label on press and restores it in its frame update, as the game's buttons do.
struct PressDimmer : Component, IPointerDownHandler {
    Ref<Text> label;
    void OnPointerDown(PointerEventData&) override { label->color.a = 0.75f; }
    void Update() override {
        // Comparing floats with == works here because 0.75 has an exact binary form and is stored
        // unchanged. It restores the label only after a press has dimmed it.
        if (label->color.a == 0.75f) label->color.a = 1.2f;
    }
};

TEST_F(EventSystemTest, APressIsHandledAfterTheFrameUpdatesSoItShowsForOneFrame) {
    Canvas* canvas = ui::MakeCanvas(world);
    Button* b = AddButton(canvas->transform(), "jump", {0, 0, 100, 100});
    auto* dim = b->gameObject().AddComponent<PressDimmer>();
    // The label must be set before the first step, since Update reads through it every frame.
    dim->label = ui::LabelOf(b->gameObject());
    Step();
    input.SetMousePosition({50, 50});
    input.SetMouseButton(0, true);
    // Update runs first in this frame and finds nothing to restore, then the press sets 0.75. The
    // next frame's Update sees 0.75 and sets 1.2, so the dimmed label lasts exactly one frame.
    Step();
    EXPECT_FLOAT_EQ(0.75f, dim->label->color.a);  // what this frame draws
    Step();
    EXPECT_FLOAT_EQ(1.2f, dim->label->color.a);
}

}  // namespace

namespace {

// Logs enter and exit with the pointer's id, in the order they arrive, so a repeated or missing
// event shows up in the comparison.
struct HoverRecorder : Component, IPointerEnterHandler, IPointerExitHandler {
    std::vector<std::string> events;
    void OnPointerEnter(PointerEventData& e) override { events.push_back("enter " + std::to_string(e.pointerId)); }
    void OnPointerExit(PointerEventData& e) override { events.push_back("exit " + std::to_string(e.pointerId)); }
};

TEST_F(EventSystemTest, EnterAndExitFollowTheMouseAndAFingersPress) {
    Canvas* canvas = ui::MakeCanvas(world);
    RectTransform* panel = ui::MakeObject(canvas->transform(), "panel", Rect{0, 0, 400, 400});
    auto* panelRec = panel->gameObject().AddComponent<HoverRecorder>();
    Button* b = AddButton(panel->transform(), "b", {0, 0, 100, 100});
    auto* rec = b->gameObject().AddComponent<HoverRecorder>();
    input.SetMousePosition({50, 50});
    Step();
    EXPECT_TRUE(b->isHighlighted());
    input.SetMousePosition({60, 60});  // still over it: nothing new
    Step();
    // This point is outside the button and also outside the 400-unit panel, so both objects are
    // left in this one step.
    input.SetMousePosition({900, 50});
    Step();
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_EQ((std::vector<std::string>{"enter -1", "exit -1"}), rec->events);
    // The panel holds the button, so it was entered once and left once.
    EXPECT_EQ((std::vector<std::string>{"enter -1", "exit -1"}), panelRec->events);
    // A finger hovers only while it is down: it enters on the press and exits when lifted, under
    // its own id 5. The mouse stays at (900, 50) and adds nothing.
    Tap(5, {50, 50});
    EXPECT_EQ((std::vector<std::string>{"enter -1", "exit -1", "enter 5", "exit 5"}), rec->events);
}

}  // namespace
