/*
 * Checks the text form of input scripts and the driver that plays them into a world. The parser
 * tests compare the resulting events, or the exact error text, with tables. The run tests call
 * Start to build a driver, then Frame repeatedly: the driver fills the raw input and the time
 * step, the world's input takes them, and the world steps. Because Start builds a new driver, a
 * screenshot callback has to be set after it and before the frames that need it.
 */
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "engine/log/Log.h"
#include "engine/platform/RunDrivers.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

using K = ScriptEvent::Kind;

TEST(InputScriptParser, ReadsEveryEventForm) {
    const char* text =
        "# a comment line, then blank lines\n"
        "\n"
        "0 down W   # trailing comment\n"
        "0.5s up W\n"
        "f30 press Alpha1\n"
        "1 move -3.5 2\n"
        "1 pointer 600 300 ref\n"
        "1 button down right\n"
        "1.25 button up right\n"
        "2 click 10 20\n"
        "2 click 10 20 px middle\n"
        "2 wheel -1\n"
        "2 type \"hi \\\"you\\\"\\n\"\n"
        "3 touch down 2 100 50 ref\n"
        "3 touch move 2 110 50\n"
        "3 touch up 2\n"
        "3 touch cancel 1\n"
        "3 screenshot shot.png\n"
        "3 wait scene 1 timeout 5\n"
        "0 wait object ServerBar0 timeout 2.5\n"
        "0 wait log \"first snapshot\"\n"
        "0 quit\r\n";
    InputScriptResult r = ParseInputScript(text, "t.txt");
    ASSERT_TRUE(r) << r.error;
    const auto& e = r.script->events;
    // One kind for each event line of the script, in the same order. The indices used below follow
    // this list, so a form added in the middle shifts them.
    const K kinds[] = {K::KeyDown,    K::KeyUp,     K::KeyPress,   K::Move,    K::Pointer,
                       K::ButtonDown, K::ButtonUp,  K::Click,      K::Click,   K::Wheel,
                       K::Type,       K::TouchDown, K::TouchMove,  K::TouchUp, K::TouchCancel,
                       K::Screenshot, K::WaitScene, K::WaitObject, K::WaitLog, K::Quit};
    // Fatal on purpose: the loop and the checks below index both lists and would read past the end
    // if the sizes differed.
    ASSERT_EQ(e.size(), std::size(kinds));
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].kind, kinds[i]) << "event " << i;
    EXPECT_EQ(e[0].key, KeyCode::W);
    EXPECT_EQ(e[0].line, 3);
    EXPECT_DOUBLE_EQ(e[1].time, 0.5);
    EXPECT_TRUE(e[2].inFrames);
    EXPECT_EQ(e[2].frame, 30);
    EXPECT_EQ(e[2].key, KeyCode::Alpha1);
    EXPECT_EQ(e[3].value, (Vector2{-3.5f, 2}));
    EXPECT_TRUE(e[4].referenceUnits);
    EXPECT_EQ(e[5].button, 1);
    // A click that names no button uses button 0, while the later one with "middle" gives 2.
    EXPECT_EQ(e[7].button, 0);
    EXPECT_FALSE(e[8].referenceUnits);
    EXPECT_EQ(e[8].button, 2);
    EXPECT_EQ(e[10].text, "hi \"you\"\n");
    EXPECT_EQ(e[11].finger, 2);
    EXPECT_TRUE(e[11].referenceUnits);
    EXPECT_EQ(e[15].text, "shot.png");
    EXPECT_EQ(e[16].scene, 1);
    EXPECT_DOUBLE_EQ(e[16].timeout, 5);
    EXPECT_EQ(e[17].text, "ServerBar0");
    EXPECT_DOUBLE_EQ(e[17].timeout, 2.5);
    EXPECT_EQ(e[18].text, "first snapshot");
    // This wait names no timeout, so it gets the default of 30 seconds.
    EXPECT_DOUBLE_EQ(e[18].timeout, 30);
    // Compares addresses: the result points into the script's own event list rather than at a
    // copy.
    EXPECT_EQ(r.script->FirstScreenshot(), &e[15]);
}

TEST(InputScriptParser, RefusesBadLinesWithFileLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 down Shift", "s.txt:1: unknown key name \"Shift\""},
        {"# ok\n1 down W\n0.5 up W", "s.txt:3: time goes backwards (0.5 s after 1 s)"},
        {"-1 down W", "s.txt:1: bad time \"-1\" (seconds from 0, such as 1.5 or 1.5s, or a frame such as f90)"},
        {"soon down W", "s.txt:1: bad time \"soon\" (seconds from 0, such as 1.5 or 1.5s, or a frame such as f90)"},
        {"fx down W", "s.txt:1: bad time \"fx\" (a frame is f and a whole number from 0)"},
        {"f10 down W\nf5 up W", "s.txt:2: time goes backwards (f5 after f10)"},
        {"1", "s.txt:1: expected a time and an event"},
        {"1 jump", "s.txt:1: unknown event \"jump\""},
        {"1 down", "s.txt:1: down takes one key name"},
        {"1 down W S", "s.txt:1: unexpected \"S\" after the event"},
        {"1 move 3", "s.txt:1: move takes DX DY in pixels"},
        {"1 move 3 nan", "s.txt:1: move takes DX DY in pixels"},
        {"1 click 3 4 ref thumb", "s.txt:1: unknown mouse button \"thumb\""},
        {"1 button press left", "s.txt:1: button takes down|up, not \"press\""},
        {"1 touch down 12 1 1", "s.txt:1: bad finger id \"12\" (0 to 9)"},
        {"1 touch wiggle 1", "s.txt:1: touch takes down|move|up|cancel, not \"wiggle\""},
        {"1 type \"open", "s.txt:1: quoted text is not closed"},
        {"1 type \"\\q\"", "s.txt:1: unknown escape \\q in quoted text"},
        {"1 wait scene x", "s.txt:1: wait takes scene N [timeout S]"},
        {"1 wait scene 1 timeout 0", "s.txt:1: wait takes scene N [timeout S] with S above 0"},
        {"1 screenshot", "s.txt:1: screenshot takes a file name"},
        {"1 wait until 3", "s.txt:1: wait takes scene N, object NAME or log \"TEXT\", then [timeout S]"},
        {"1 wait object", "s.txt:1: wait object takes a name"},
        {"1 wait log \"\"", "s.txt:1: wait log takes a text"},
        {"1 wait log x timeout -1", "s.txt:1: wait takes log TEXT [timeout S] with S above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        InputScriptResult r = ParseInputScript(c.text, "s.txt");
        EXPECT_FALSE(r);
        // The name before the line number is the one passed to ParseInputScript, so parsing text
        // needs no file on disk.
        EXPECT_EQ(r.error, c.error);
    }
    // Times start again after a wait, so a smaller time there is not backwards.
    EXPECT_TRUE(ParseInputScript("5 wait scene 1\n1 down W", "s.txt"));
    EXPECT_TRUE(ParseInputScript("5 wait object Row\n1 down W", "s.txt"));
    // A file that cannot be read has no line to blame, so its message carries only the path.
    EXPECT_EQ(LoadInputScript("/nonexistent/s.txt").error, "/nonexistent/s.txt: cannot read the input script");
}

// A world with two scenes driven by a script over a fixed clock, as a headless run drives it.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Twice the 1200 that Start hands to the driver, so reference units come out doubled in
        // pixels: 600 becomes 1200.
        Screen::SetSize(2400, 1200);
        world.RegisterScene(0, "menu", [](World&) {});
        world.RegisterScene(1, "match", [](World&) {});
        ASSERT_TRUE(world.LoadSceneNow(0));
    }
    // The screen size is static and outlives the fixture, so it is set again here to keep 2400 x
    // 1200 from reaching later tests.
    void TearDown() override { Screen::SetSize(1280, 720); }

    // Plays the script on the given frame driver, or on the fixture's 0.1 s clock when there is
    // none. Calling it again replaces the driver, and with it the old failure text and screenshot
    // callback, while the world keeps its scene and frame count.
    void Start(const char* text, FrameDriver* frames = nullptr) {
        auto r = ParseInputScript(text, "run.txt");
        ASSERT_TRUE(r) << r.error;
        driver.emplace(std::move(*r.script), world, frames ? *frames : clock, 1200.0f);
    }
    // Runs one frame; false when the script ended the run.
    bool Frame() {
        RawInput in;
        float dt = 0;
        // Leaves before the world is touched, so the call that ends the run steps nothing and is
        // not counted as a frame by the loops below.
        if (!driver->NextFrame(in, dt)) return false;
        world.MakeCurrent();
        // Has to come before Step, so that the step already sees the keys and buttons of this
        // frame.
        world.input().BeginFrame(in, dt);
        world.Step(dt);
        return true;
    }

    World world;
    FixedFrameDriver clock{0.1f};
    // Declared last, so it is destroyed before the world and the clock it was built with. It is
    // optional because it can only be built once a script is parsed.
    std::optional<ScriptFrameDriver> driver;
};

TEST_F(ScriptRun, EventsFallOnTheFirstFrameAtOrAfterTheirTime) {
    // f8 names the frame with index 8, counted from 0, so W is released there whatever the clock
    // says.
    Start("0.25 down W\n0.5 press Space\n0.5 click 600 300 ref\nf8 up W\n");
    // Frames start at 0, 0.1, 0.2, 0.3 ...: W goes down on the frame starting at 0.3.
    std::vector<int> w, space, button;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Frame());
        w.push_back(world.input().GetKey(KeyCode::W));
        space.push_back(world.input().GetKey(KeyCode::Space));
        button.push_back(world.input().GetMouseButton(0));
        // Index 5 is the frame starting at 0.5 s, the one in which the click has placed the
        // pointer.
        if (i == 5) {
            EXPECT_EQ(world.input().mousePosition(), (Vector2{1200, 600})) << "reference units scale with the screen";
        }
    }
    // Down at index 3, the first frame start not before 0.25 s, and up again at index 8.
    EXPECT_EQ(w, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(space, (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0})) << "press holds for one frame";
    EXPECT_EQ(button, (std::vector<int>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0})) << "click holds for one frame";
}

TEST_F(ScriptRun, WaitRestartsTheClockWhenTheSceneIsLoadedAndQuitEnds) {
    Start("0 wait scene 1 timeout 5\n0.2 down W\n0.4 quit\n");
    // The wait holds the script back here: scene 1 is not loaded, so neither W nor quit comes due
    // although 0.2 s go by.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
    world.LoadScene(1);
    ASSERT_TRUE(Frame());  // the load happens at the end of this frame
    int frames = 0;
    bool sawW = false;
    while (Frame()) {
        sawW = sawW || world.input().GetKey(KeyCode::W);
        // Bounds the loop, so a quit that never comes fails the test instead of hanging it.
        ASSERT_LT(++frames, 20);
    }
    EXPECT_TRUE(sawW);
    // Counted from the load, frames start at 0, 0.1, 0.2 and 0.3 s. The next would start at 0.4 s,
    // where quit makes NextFrame return false.
    EXPECT_EQ(frames, 4) << "quit 0.4 s after the load ends the run";
    EXPECT_EQ(driver->failure(), "");
}

TEST_F(ScriptRun, AWaitThatTimesOutFailsTheRunWithItsLine) {
    const struct {
        const char* script;
        const char* failure;
    } cases[] = {
        {"# waits for a scene that never comes\n0 wait scene 1 timeout 0.5\n",
         "run.txt:2: scene 1 was not loaded within 0.5 s"},
        {"0 wait object Row timeout 0.5\n", "run.txt:1: no object \"Row\" appeared within 0.5 s"},
        {"0 wait log \"joined\" timeout 0.5\n", "run.txt:1: no console line with \"joined\" was written within 0.5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The world is shared by the cases. That works because it stays in scene 0 and gets no
        // object, so each wait has to run out.
        Start(c.script);
        int frames = 0;
        while (Frame()) ASSERT_LT(++frames, 100);
        EXPECT_EQ(driver->failure(), c.failure);
    }
}

// Frames longer than the gaps between clicks, as on a loaded machine: every click still gets a frame
// with the button down and one with it up before the next, in the script's order; input written for
// the same moment still shares a frame.
TEST_F(ScriptRun, LongFramesNeverMergeInputWrittenForDifferentMoments) {
    // Frames start at 0, 0.3, 0.6 s and so on, so the first four events are all due by the second
    // frame and the driver has to spread them out.
    FixedFrameDriver slow{0.3f};
    Start("0.1 click 100 100\n0.2 click 200 100\n0.2 press Space\n0.3 screenshot a.png\n0.4 click 300 100\n", &slow);
    // Clicks and screenshots go into one list so that their order can be compared. The number is
    // the pointer's x for a click and 0 for a screenshot.
    std::vector<std::pair<std::string, float>> seen;
    driver->screenshot = [&](const std::string& path, std::string&) {
        seen.emplace_back(path, 0.0f);
        return true;
    };
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Frame());
        const bool space = world.input().GetKey(KeyCode::Space);
        // True only on the frame where the button goes down, so two clicks with no released frame
        // between them would add one entry instead of two.
        if (world.input().GetMouseButtonDown(0))
            seen.emplace_back(space ? "click+space" : "click", world.input().mousePosition().x);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, float>>{
                        {"click", 100}, {"click+space", 200}, {"a.png", 0}, {"click", 300}}));
}

TEST_F(ScriptRun, WaitsForAnObjectOrAConsoleLineWrittenAfterThePreviousWait) {
    // The log is shared by the whole process, so lines left by earlier tests are removed before
    // they could satisfy the wait.
    Log::Clear();
    Log::SetEcho(false);
    Log::Write("joined early");  // before the first wait ends: too early for the second
    Start("0 wait object Row timeout 5\n0 wait log \"joined\" timeout 5\n0 down W\n");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
    {
        World::BuildScope scope(world);
        world.CreateObject("Row");
    }
    // Row now exists, so the first wait ends and the second begins. "joined early" is older than
    // that, so it must not count and W stays up.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
    EXPECT_FALSE(world.input().GetKey(KeyCode::W));
    // The wait looks for its text anywhere in the line, so "joined" matches here.
    Log::Write("player joined");
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(world.input().GetKey(KeyCode::W));
    EXPECT_EQ(driver->failure(), "");
    Log::SetEcho(true);
}

TEST_F(ScriptRun, ScreenshotsAreTakenAfterTheirFrameIsDrawnOrFailTheRun) {
    Start("0.1 screenshot a.png\n0.3 screenshot b.png\n");
    std::vector<std::pair<std::string, int>> taken;
    // Recording the world's frame count shows which frame was last stepped when the picture was
    // taken.
    driver->screenshot = [&](const std::string& path, std::string&) {
        taken.emplace_back(path, world.time().frameCount);
        return true;
    };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Frame());
    // A picture is taken only after its frame has run, when the next frame is asked for. The last
    // frame has no next one, so without Finish b.png would be missing.
    driver->Finish();
    // Frame 2 (starting at 0.1 s) and frame 4 (at 0.3 s, the last: taken when the run finishes).
    EXPECT_EQ(taken, (std::vector<std::pair<std::string, int>>{{"a.png", 2}, {"b.png", 4}}));

    Start("0 screenshot c.png\n");
    driver->screenshot = [](const std::string&, std::string& error) {
        error = "no disk";
        return false;
    };
    ASSERT_TRUE(Frame());
    // The first frame still runs. The callback fails as the second is requested, and that ends the
    // run with the callback's error text in the failure.
    EXPECT_FALSE(Frame());
    EXPECT_EQ(driver->failure(), "run.txt:1: screenshot failed: no disk");
}

}  // namespace
