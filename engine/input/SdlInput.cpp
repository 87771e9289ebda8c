/*
 * Gathers SDL events into one RawInput and hands out a copy of it per frame. HandleEvent can run
 * many times between two calls of NextFrame, which takes the copy and then clears what lasts a
 * single frame, while held keys and buttons carry over. Mouse positions depend on the scale and
 * drawable height that SetWindowSize stores, so the sizes have to be current before events are
 * handled. Touches are kept apart in the tracker and join the copy only in NextFrame.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

KeyCode SdlInput::KeyFromScancode(int sc) {
    // The three ranges map by offset, so they rely on KeyCode listing these keys in SDL's order
    // without gaps: SDL_SCANCODE_C is two past A and gives KeyCode::A + 2.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL numbers 0 after 9, so it falls outside the digit range above, which starts at 1.
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        default:
            return KeyCode::None;
    }
}

void SdlInput::SetWindowSize(int ww, int wh, int dw, int dh) {
    // A size of zero or less keeps the last good scale and avoids a division by zero.
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return;
    scaleX = static_cast<float>(dw) / static_cast<float>(ww);
    scaleY = static_cast<float>(dh) / static_cast<float>(wh);
    drawableWidth = dw;
    drawableHeight = dh;
}

Vector2 SdlInput::ToPixels(float x, float y) const {
    // SDL counts y down from the top, hence the flip: with a drawable 1440 high and scaleY 2, y =
    // 100 becomes 1440 - 200 = 1240.
    return {x * scaleX, static_cast<float>(drawableHeight) - y * scaleY};
}

void SdlInput::HandleEvent(const SDL_Event& e) {
    auto setKey = [this](int scancode, bool down) {
        KeyCode k = KeyFromScancode(scancode);
        // Keys without a mapping are dropped here; otherwise they would all share the bit of
        // KeyCode::None.
        if (k != KeyCode::None) raw.keys.set(static_cast<std::size_t>(k), down);
    };
    auto button = [](std::uint8_t b) {
        switch (b) {
            case SDL_BUTTON_LEFT:
                return 0;
            case SDL_BUTTON_RIGHT:
                return 1;
            case SDL_BUTTON_MIDDLE:
                return 2;
            default:
                // Further buttons have no slot in the three-element arrays; their events still
                // update the pointer position below.
                return -1;
        }
    };
    switch (e.type) {
        case SDL_KEYDOWN:
            setKey(e.key.keysym.scancode, true);
            // SDL sends these keys as key events, not as text input, so their characters are added
            // by hand.
            if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) raw.typed += '\b';
            if (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)
                raw.typed += '\n';
            break;
        case SDL_KEYUP:
            setKey(e.key.keysym.scancode, false);
            break;
        case SDL_TEXTINPUT:
            raw.typed += e.text.text;
            break;
        // Touch screens also send mouse events made from the first finger; the touches carry them.
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            raw.mousePosition = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // Motion adds up over the events of a frame, while the position just keeps the latest
            // one.
            raw.mouseDelta += Vector2{e.motion.xrel * scaleX, -e.motion.yrel * scaleY};
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = button(e.button.button);
            if (b >= 0 && e.type == SDL_MOUSEBUTTONDOWN) {
                raw.mouseButtons[b] = true;
                pressedSinceFrame[b] = true;
                // A new press cancels a pending release: down, up, down within one frame leaves
                // the button held afterwards.
                releaseAfterFrame[b] = false;
            } else if (b >= 0) {
                // No frame has reported this press yet, so clearing the button now would hide it;
                // NextFrame does it after its copy.
                if (pressedSinceFrame[b])
                    releaseAfterFrame[b] = true;
                else
                    raw.mouseButtons[b] = false;
            }
            raw.mousePosition = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            // Flipped means the system has already reversed the sign; undoing that gives one
            // direction on every setup.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            raw.scroll += y;
            break;
        }
        case SDL_FINGERDOWN:
            // SDL gives finger positions as fractions of the window from its top left, so they
            // take the drawable size and not the scale: y = 0.25 on a height of 720 becomes 540.
            touches.Down(e.tfinger.fingerId, {e.tfinger.x * drawableWidth, (1.0f - e.tfinger.y) * drawableHeight});
            break;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // A lifted finger is moved first, so the tracker has its final position before Up ends
            // the touch.
            touches.Move(e.tfinger.fingerId, {e.tfinger.x * drawableWidth, (1.0f - e.tfinger.y) * drawableHeight});
            if (e.type == SDL_FINGERUP) touches.Up(e.tfinger.fingerId);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            // Resized or switched to or from full screen, the window moved under a pointer that
            // did not: its old place would keep a control lit that it no longer points at.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) RefreshPointer();
            break;
        default:
            break;
    }
}

void SdlInput::RefreshPointer() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    // Without mouse focus the coordinates are not over this window, so a point outside the
    // drawable stands in for them.
    raw.mousePosition = SDL_GetMouseFocus() ? ToPixels(static_cast<float>(x), static_cast<float>(y)) : Vector2{-1, -1};
}

void SdlInput::ReleaseAll() {
    raw.keys.reset();
    for (bool& b : raw.mouseButtons) b = false;
    for (bool& b : releaseAfterFrame) b = false;
    touches.CancelAll();
}

RawInput SdlInput::NextFrame() {
    // The copy must come before the resets: a quick click shows as down in this copy, and the loop
    // below then releases it for the next one.
    RawInput out = raw;
    out.touches = touches.NextFrame();
    for (int b = 0; b < 3; ++b) {
        if (releaseAfterFrame[b]) raw.mouseButtons[b] = false;
        releaseAfterFrame[b] = pressedSinceFrame[b] = false;
    }
    raw.mouseDelta = {};
    raw.scroll = 0;
    raw.typed.clear();
    return out;
}

void SdlInput::ApplyCursor(CursorLockMode lock, bool visible, SDL_Window* window) {
    if (lock != appliedLock) {
        // Both modes are set on each change, so going from Locked to Confined turns relative mode
        // off as the grab turns on.
        SDL_SetRelativeMouseMode(lock == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        if (window) SDL_SetWindowGrab(window, lock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
        appliedLock = lock;
    }
    if (visible != appliedVisible) {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        appliedVisible = visible;
    }
}

}  // namespace engine
