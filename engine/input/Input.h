#pragma once

#include "engine/math/Vector.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class KeyCode : int {
    None = 0,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Delete,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Home,
    End,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom left
    Vector2 deltaPosition;  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Locked, Confined };

// What a source reports for one frame: the keys and buttons held, the pointer, the touches and
// the text typed. Sources: live SDL2 events, or a script (tests, bot runs, replays).
struct RawInput {
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> keys;
    bool mouseButtons[3] = {false, false, false};
    Vector2 mousePosition;
    Vector2 mouseDelta;  // pixels this frame, y up
    float scroll = 0;
    std::vector<Touch> touches;
    std::string typed;  // UTF-8 text entered this frame
};

// Turns finger downs, moves and ups into each frame's touches: Began on the first frame (even for a
// tap that also ended), Moved or Stationary while held, Ended or Canceled on the frame after it left.
// Both sources use it, so live and scripted touches have the same phases.
class TouchTracker {
public:
    // A finger goes down under the caller's key; it gets fingerId, or the lowest id not in use.
    void Down(std::int64_t key, Vector2 position, int fingerId = -1);
    void Move(std::int64_t key, Vector2 position);
    void Up(std::int64_t key, bool canceled = false);
    void CancelAll();
    // The touches of the next frame; forgets fingers whose end has now been reported.
    std::vector<Touch> NextFrame();

private:
    struct Finger {
        std::int64_t key = 0;
        int id = 0;
        Vector2 position, last;
        bool began = true, ended = false, canceled = false;
    };
    std::vector<Finger> fingers;
};

// The input model of a world, advanced once per frame.
class InputState {
public:
    // Starts a frame with what the source reports; keeps the previous frame for Down/Up.
    void BeginFrame(const RawInput& raw, float unscaledDeltaTime);

    bool GetKey(KeyCode k) const { return Has(now.keys, k); }
    bool GetKeyDown(KeyCode k) const { return Has(now.keys, k) && !Has(before.keys, k); }
    bool GetKeyUp(KeyCode k) const { return !Has(now.keys, k) && Has(before.keys, k); }
    bool GetMouseButton(int b) const { return b >= 0 && b < 3 && now.mouseButtons[b]; }
    bool GetMouseButtonDown(int b) const { return GetMouseButton(b) && !before.mouseButtons[b]; }
    bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && !now.mouseButtons[b] && before.mouseButtons[b]; }
    bool anyKey() const;
    bool anyKeyDown() const;

    // "Horizontal", "Vertical" (eased), "Mouse X", "Mouse Y" (pointer pixels × 0.1), "Mouse ScrollWheel".
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;

    Vector2 mousePosition() const { return now.mousePosition; }
    Vector2 mouseDelta() const { return now.mouseDelta; }
    const std::vector<Touch>& touches() const { return now.touches; }
    int touchCount() const { return static_cast<int>(now.touches.size()); }
    const std::string& inputString() const { return now.typed; }
    bool touchSupported = false;
    // Phones without a touch screen attached: the mouse acts as one finger (id 0).
    bool mouseAsTouch = false;

    CursorLockMode cursorLock = CursorLockMode::None;
    bool cursorVisible = true;

    const RawInput& raw() const { return now; }

    // Easing of the key axes, per second, toward the keys and back to rest.
    static constexpr float axisSensitivity = 3.0f;
    static constexpr float axisGravity = 3.0f;

private:
    static bool Has(const decltype(RawInput::keys)& keys, KeyCode k) {
        auto i = static_cast<std::size_t>(k);
        return i < keys.size() && keys.test(i);
    }
    float RawKeyAxis(KeyCode positive, KeyCode negative, KeyCode altPositive, KeyCode altNegative) const;

    RawInput now, before;
    float horizontal = 0, vertical = 0;
    TouchTracker mouseFinger;
    bool mouseFingerDown = false;
};

// Static access to the current world's input.
struct Input {
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static Vector2 mousePosition();
    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static const std::string& inputString();
    static bool anyKeyDown();
};

struct Cursor {
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static bool visible();
    static void SetVisible(bool visible);
};

// A source driven by a script: set what is held, then step the world. Pointer motion and typed text
// last one frame; keys stay held until released.
class ScriptedInput {
public:
    void Press(KeyCode k) { raw.keys.set(static_cast<std::size_t>(k)); }
    void Release(KeyCode k) { raw.keys.reset(static_cast<std::size_t>(k)); }
    void ReleaseAll() {
        raw.keys.reset();
        for (bool& b : raw.mouseButtons) b = false;
    }
    void SetMouseButton(int b, bool down) {
        if (b >= 0 && b < 3) raw.mouseButtons[b] = down;
    }
    void MoveMouse(Vector2 delta) {
        raw.mouseDelta += delta;
        raw.mousePosition += delta;
    }
    void SetMousePosition(Vector2 p) { raw.mousePosition = p; }
    void Type(std::string_view text) { raw.typed += text; }
    void Scroll(float amount) { raw.scroll += amount; }
    // A finger id already down is lifted first.
    void BeginTouch(int fingerId, Vector2 position) {
        touches.Up(fingerId);
        touches.Down(fingerId, position, fingerId);
    }
    void MoveTouch(int fingerId, Vector2 position) { touches.Move(fingerId, position); }
    void EndTouch(int fingerId) { touches.Up(fingerId); }
    void CancelTouch(int fingerId) { touches.Up(fingerId, true); }

    // What the next frame sees; clears the one-frame parts afterwards.
    RawInput NextFrame();

private:
    RawInput raw;
    TouchTracker touches;
};

KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode k);

}  // namespace engine
