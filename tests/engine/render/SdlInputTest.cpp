/*
 * Feeds hand-made SDL events to SdlInput and checks the RawInput that NextFrame returns. Events
 * gather through HandleEvent until NextFrame closes the frame: motion, scroll and typed text are
 * handed over once, while keys, buttons and fingers last until something ends them. Positions go
 * from SDL's top-left window points to pixels counted from the bottom left, so SetWindowSize has
 * to come before the events whose positions are checked. Reading NextFrame is itself a step of
 * each test, since a second call already shows the following frame.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace engine;

namespace {
SDL_Event Key(Uint32 type, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    return e;
}
// The which argument names the mouse; SDL_TOUCH_MOUSEID there marks motion that SDL made up from a
// finger.
SDL_Event Motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}
SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window from 0 to 1, with y counted downward.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
}  // namespace

TEST(SdlInput, KeysFollowScancodesAndFocusLossReleasesThem) {
    SdlInput in;
    struct Case {
        SDL_Scancode sc;
        KeyCode key;
    } cases[] = {{SDL_SCANCODE_W, KeyCode::W},
                 {SDL_SCANCODE_A, KeyCode::A},
                 {SDL_SCANCODE_Z, KeyCode::Z},
                 {SDL_SCANCODE_0, KeyCode::Alpha0},
                 {SDL_SCANCODE_1, KeyCode::Alpha1},
                 {SDL_SCANCODE_9, KeyCode::Alpha9},
                 {SDL_SCANCODE_F3, KeyCode::F3},
                 {SDL_SCANCODE_F12, KeyCode::F12},
                 {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
                 {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
                 {SDL_SCANCODE_SPACE, KeyCode::Space},
                 {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
                 {SDL_SCANCODE_KP_5, KeyCode::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sc));
        EXPECT_EQ(SdlInput::KeyFromScancode(c.sc), c.key);
        in.HandleEvent(Key(SDL_KEYDOWN, c.sc));
        // A scancode without a KeyCode must leave the key set empty, so it has no held state to
        // test; the check after the release still covers it.
        if (c.key != KeyCode::None) {
            EXPECT_TRUE(in.NextFrame().keys.test(static_cast<std::size_t>(c.key))) << "held";
        }
        in.HandleEvent(Key(SDL_KEYUP, c.sc));
        // Tests the whole set and not just the one key, so a press that also lit a wrong bit would
        // show here.
        EXPECT_FALSE(in.NextFrame().keys.any());
    }
    // Press and focus loss fall in the same frame, and both key and button are expected up at
    // once. A lost focus therefore does not get the one-frame hold that a quick click gets, and no
    // release event is needed to clear them.
    in.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
    in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.HandleEvent(focus);
    RawInput r = in.NextFrame();
    EXPECT_FALSE(r.keys.any());
    EXPECT_FALSE(r.mouseButtons[0]);
}

TEST(SdlInput, PointerHasItsOriginBottomLeftAndMotionUpIsPositive) {
    SdlInput in;
    // A high-density screen: 640 × 360 points drawn as 1280 × 720 pixels.
    in.SetWindowSize(640, 360, 1280, 720);
    in.HandleEvent(Motion(100, 60, 3, -4));
    in.HandleEvent(Motion(102, 58, 2, -2));
    RawInput r = in.NextFrame();
    // Two pixels per point: the last event at (102, 58) becomes 204 across and 116 down, which is
    // 720 - 116 = 604 from the bottom.
    EXPECT_EQ(r.mousePosition, (Vector2{204, 720 - 116}));
    // The steps add up to (5, -6) points; doubled and with y turned round that is (10, 12).
    EXPECT_EQ(r.mouseDelta, (Vector2{10, 12})) << "motion sums over the frame, in pixels, y up";
    EXPECT_EQ(in.NextFrame().mouseDelta, Vector2{}) << "motion lasts one frame";

    // SDL numbers the middle button 2 and the right one 3, while the engine has right at 1 and
    // middle at 2, so taking one off the SDL number would swap them.
    struct Case {
        Uint8 sdl;
        int index;
    } buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
    for (const Case& b : buttons) {
        in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, b.sdl, 10, 10));
        RawInput down = in.NextFrame();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(down.mouseButtons[i], i == b.index) << int(b.sdl);
        EXPECT_TRUE(in.NextFrame().mouseButtons[b.index]) << "held until released";
        in.HandleEvent(Button(SDL_MOUSEBUTTONUP, b.sdl, 10, 10));
        EXPECT_FALSE(in.NextFrame().mouseButtons[b.index]);
    }

    // The mouse events a touch screen makes from a finger are left to the touch path.
    in.HandleEvent(Motion(1, 1, 50, 50, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(in.NextFrame().mouseDelta, Vector2{});

    // Both wheel events fall in one frame. The flipped one counts with its sign turned, so the sum
    // is 1.5 - 0.5 = 1, and the next frame starts from 0 again.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    in.HandleEvent(wheel);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    wheel.wheel.preciseY = 0.5f;
    in.HandleEvent(wheel);
    EXPECT_FLOAT_EQ(in.NextFrame().scroll, 1.0f);
    EXPECT_FLOAT_EQ(in.NextFrame().scroll, 0.0f);
}

TEST(SdlInput, TypedTextCarriesBackspaceAndReturnForOneFrame) {
    SdlInput in;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text field of an SDL event is a small fixed array, so the copy is bounded by its size;
    // the sample mixes a three-byte UTF-8 character with a one-byte one.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "中a");
    in.HandleEvent(text);
    // SDL sends no text event for these two keys, so their characters have to come from the key
    // presses, placed in the order the events arrived. Return gives a line feed.
    in.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    in.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    EXPECT_EQ(in.NextFrame().typed, "中a\b\n");
    EXPECT_EQ(in.NextFrame().typed, "");
}

TEST(SdlInput, TouchesGetSmallIdsAndPhasesFrameByFrame) {
    SdlInput in;
    in.SetWindowSize(1000, 500, 1000, 500);
    in.HandleEvent(Finger(SDL_FINGERDOWN, 9001, 0.1f, 0.2f));
    in.HandleEvent(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    RawInput f1 = in.NextFrame();
    ASSERT_EQ(f1.touches.size(), 2u);
    // Ids are handed out from 0 in order of arrival, whatever large numbers SDL uses for the
    // fingers.
    EXPECT_EQ(f1.touches[0].fingerId, 0);
    EXPECT_EQ(f1.touches[1].fingerId, 1);
    EXPECT_EQ(f1.touches[0].phase, TouchPhase::Began);
    // 0.1 of 1000 is 100 across; 0.2 of 500 is 100 down from the top, so 400 up from the bottom.
    EXPECT_EQ(f1.touches[0].position, (Vector2{100, 400}));

    in.HandleEvent(Finger(SDL_FINGERMOTION, 9001, 0.12f, 0.2f));
    RawInput f2 = in.NextFrame();
    EXPECT_EQ(f2.touches[0].phase, TouchPhase::Moved);
    EXPECT_EQ(f2.touches[0].deltaPosition, (Vector2{20, 0}));
    // The second finger sent no event in this frame, yet it stays in the list as Stationary.
    EXPECT_EQ(f2.touches[1].phase, TouchPhase::Stationary);

    in.HandleEvent(Finger(SDL_FINGERUP, 9001, 0.12f, 0.2f));
    RawInput f3 = in.NextFrame();
    EXPECT_EQ(f3.touches[0].phase, TouchPhase::Ended);
    RawInput f4 = in.NextFrame();
    ASSERT_EQ(f4.touches.size(), 1u) << "an ended touch is gone the frame after";
    // The remaining finger moved up to index 0 but kept its id 1: the place in the list is not the
    // id.
    EXPECT_EQ(f4.touches[0].fingerId, 1);

    // The freed id 0 is the next finger's; a tap within one frame still shows Began, then Ended.
    in.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.9f, 0.9f));
    in.HandleEvent(Finger(SDL_FINGERUP, 7, 0.9f, 0.9f));
    // The old finger is still at index 0, so the new one is at index 1 with id 0. Its release is
    // held back one frame so that Began and Ended are both seen.
    RawInput f5 = in.NextFrame();
    ASSERT_EQ(f5.touches.size(), 2u);
    EXPECT_EQ(f5.touches[1].fingerId, 0);
    EXPECT_EQ(f5.touches[1].phase, TouchPhase::Began);
    RawInput f6 = in.NextFrame();
    ASSERT_EQ(f6.touches.size(), 2u);
    EXPECT_EQ(f6.touches[1].phase, TouchPhase::Ended);
    EXPECT_EQ(in.NextFrame().touches.size(), 1u);
}

// After a resize or a switch to or from full screen the pointer is read again: its place from
// before would keep lit a button it no longer points at (no window has it here: it is off them).
TEST(SdlInput, AResizedWindowReadsThePointerAgain) {
    SdlInput in;
    in.SetWindowSize(640, 360, 640, 360);
    in.HandleEvent(Motion(100, 60, 0, 0));
    EXPECT_EQ(in.NextFrame().mousePosition, (Vector2{100, 300}));
    in.SetWindowSize(1280, 720, 1280, 720);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    in.HandleEvent(resized);
    // With the old point kept, the new height would give (100, 720 - 60 = 660). The value -1, -1
    // shows that the old place was dropped and not just converted again.
    EXPECT_EQ(in.NextFrame().mousePosition, (Vector2{-1, -1}));
}

// A click quicker than a frame (pressed and released between two frames) is seen: held for one
// frame, released in the next; a longer press is released when it ends.
TEST(SdlInput, AClickWithinOneFrameIsHeldForThatFrame) {
    SdlInput in;
    in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    in.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
    EXPECT_TRUE(in.NextFrame().mouseButtons[0]) << "the click's frame";
    EXPECT_FALSE(in.NextFrame().mouseButtons[0]) << "released in the next";
    // This press has already been reported by a NextFrame before its release arrives, so the
    // release must count at once and not hold the button for another frame.
    in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    EXPECT_TRUE(in.NextFrame().mouseButtons[0]);
    in.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
    EXPECT_FALSE(in.NextFrame().mouseButtons[0]) << "a held press ends with its release";
}
