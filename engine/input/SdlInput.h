#pragma once

#include "engine/input/Input.h"

#include <cstdint>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace engine {

// The live input source: turns SDL events into each frame's RawInput. Positions are drawable pixels
// with the origin at the bottom left, motion has y up. Keys follow their physical place (scancodes),
// so W/A/S/D sit under the same fingers on every keyboard layout.
//
// Typed text follows the usual inputString convention: characters as UTF-8, plus "\b" for each
// Backspace press (repeats included) and "\n" for Return.
class SdlInput {
public:
    // Window size in points and drawable size in pixels (they differ on high-density screens).
    void SetWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    void HandleEvent(const SDL_Event& event);
    // Keys and buttons lose their held state (focus lost), so nothing stays stuck down.
    void ReleaseAll();
    // Reads where the pointer is now (off the window: below and left of it).
    void RefreshPointer();
    // What this frame saw; motion, wheel, text and finished touches last one frame.
    RawInput NextFrame();
    // Cursor lock (relative mouse mode) and visibility as the game asked; applied when they change.
    void ApplyCursor(CursorLockMode lock, bool visible, SDL_Window* window);

    static KeyCode KeyFromScancode(int scancode);

private:
    Vector2 ToPixels(float x, float y) const;
    RawInput raw;
    // A button pressed and released between two frames is held for the frame it was pressed in and
    // let go in the next, so a click quicker than a frame is not lost.
    bool pressedSinceFrame[3] = {false, false, false};
    bool releaseAfterFrame[3] = {false, false, false};
    TouchTracker touches;
    float scaleX = 1, scaleY = 1;
    int drawableHeight = 720, drawableWidth = 1280;
    CursorLockMode appliedLock = CursorLockMode::None;
    bool appliedVisible = true;
};

}  // namespace engine
