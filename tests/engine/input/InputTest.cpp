/*
 * Checks how InputState turns a series of raw input snapshots into key edges, eased axes and touch
 * phases. ScriptedInput stands in for the devices: its setters change what is held, and NextFrame
 * hands that over to BeginFrame. Each BeginFrame counts as one frame, so changes made between two
 * calls show up together in the next one.
 */
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(ScriptedInput, KeyDownHeldAndUpOnTheRightFrames) {
    InputState input;
    ScriptedInput script;
    // hold is what the script does before the frame; the other three are what the input must
    // report in it.
    struct Frame {
        bool hold;
        bool down, held, up;
    } frames[] = {{false, false, false, false},
                  {true, true, true, false},
                  {true, false, true, false},
                  {false, false, false, true},
                  {false, false, false, false}};
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << n++);
        // Both calls are repeated on purpose: pressing a held key must not give a second down, and
        // releasing a key that is up must not give an up.
        if (f.hold)
            script.Press(KeyCode::Space);
        else
            script.Release(KeyCode::Space);
        input.BeginFrame(script.NextFrame(), 0.02f);
        EXPECT_EQ(input.GetKeyDown(KeyCode::Space), f.down);
        EXPECT_EQ(input.GetKey(KeyCode::Space), f.held);
        EXPECT_EQ(input.GetKeyUp(KeyCode::Space), f.up);
    }
}

TEST(ScriptedInput, HorizontalAxisEasesAndSnapsOnReversal) {
    InputState input;
    ScriptedInput script;
    script.Press(KeyCode::D);
    input.BeginFrame(script.NextFrame(), 0.1f);
    // The axis moves 3 per second toward its target, so 0.1 s gives 0.3.
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-5f);
    input.BeginFrame(script.NextFrame(), 0.1f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.6f, 1e-5f);
    // Five more frames would reach 0.6 + 1.5 = 2.1, so this also shows that the axis stops at 1.
    for (int i = 0; i < 5; ++i) input.BeginFrame(script.NextFrame(), 0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);
    // Reversal: through zero at once, then toward -1.
    script.Release(KeyCode::D);
    script.Press(KeyCode::A);
    input.BeginFrame(script.NextFrame(), 0.1f);
    // Without the jump to zero this would be 1 - 0.3 = 0.7.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.3f, 1e-5f);
    // Release: back to rest at 3 per second.
    script.Release(KeyCode::A);
    input.BeginFrame(script.NextFrame(), 0.05f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.15f, 1e-5f);
    // The raw axis does not ease: it is 0 as soon as no key is held.
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST(ScriptedInput, MouseAxesAndTouchPhases) {
    InputState input;
    ScriptedInput script;
    script.MoveMouse({20, -10});
    script.BeginTouch(3, {100, 100});
    input.BeginFrame(script.NextFrame(), 0.02f);
    // Mouse axes are a tenth of the motion in pixels: 20 gives 2 and -10 gives -1.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    script.MoveTouch(3, {110, 100});
    input.BeginFrame(script.NextFrame(), 0.02f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);  // motion lasts one frame
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].deltaPosition, (Vector2{10, 0}));
    input.BeginFrame(script.NextFrame(), 0.02f);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Stationary);
    script.EndTouch(3);
    input.BeginFrame(script.NextFrame(), 0.02f);
    // An ended touch stays in the list for one frame so that its end can be seen, and is gone in
    // the next.
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    input.BeginFrame(script.NextFrame(), 0.02f);
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(ScriptedInput, TheMouseActsAsOneFingerOnlyWhenAskedAndWhileNoRealTouchIsDown) {
    InputState input;
    input.mouseAsTouch = true;
    ScriptedInput script;
    auto frame = [&] { input.BeginFrame(script.NextFrame(), 1.0f / 60); };
    script.SetMousePosition({100, 50});
    frame();
    EXPECT_EQ(input.touchCount(), 0) << "a mouse that is not pressed is no finger";
    script.SetMouseButton(0, true);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(input.touches()[0].fingerId, 0);
    script.SetMousePosition({130, 50});
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(input.touches()[0].deltaPosition, (Vector2{30, 0}));
    script.SetMouseButton(0, false);
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(input.touchCount(), 0);

    // A real finger wins over the mouse.
    script.SetMouseButton(0, true);
    script.BeginTouch(4, {600, 300});
    frame();
    // The button and the finger go down in the same frame, yet only finger 4 is listed.
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touches()[0].fingerId, 4);

    // A second input with mouseAsTouch left at its default. It reads the same script, in which the
    // mouse button is still held.
    InputState desktop;
    desktop.BeginFrame(script.NextFrame(), 1.0f / 60);
    script.EndTouch(4);
    desktop.BeginFrame(script.NextFrame(), 1.0f / 60);
    // The frame before this one still lists finger 4 as ended. Only now could a remaining touch
    // come from the mouse.
    desktop.BeginFrame(script.NextFrame(), 1.0f / 60);
    EXPECT_EQ(desktop.touchCount(), 0) << "without mouseAsTouch the held mouse stays a mouse";
}
