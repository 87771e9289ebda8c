/*
 * Turns each frame's raw keys, mouse and touches into the state that game code polls. A source
 * such as ScriptedInput hands over a RawInput; InputState::BeginFrame stores it next to the
 * previous frame, so that presses and releases show up as differences, and eases the key axes. The
 * static Input and Cursor calls forward to the current world's InputState. TouchTracker gathers
 * finger events between frames and gives them out as touches with phases, both for scripts and for
 * a mouse posing as a finger. A table at the end maps key codes to names and back.
 */
#include "engine/input/Input.h"

#include "engine/scene/World.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace engine {

// Run this once per frame: a second call with the same input would make both stored frames equal
// and hide the presses and releases.
void InputState::BeginFrame(const RawInput& raw, float dt) {
    // Moving is enough, as the next line overwrites now in full.
    before = std::move(now);
    now = raw;
    // The mouse stands in for one finger only while no real touch is down.
    if (mouseAsTouch && now.touches.empty()) {
        if (now.mouseButtons[0] && !mouseFingerDown)
            mouseFinger.Down(0, now.mousePosition, 0);
        else if (now.mouseButtons[0])
            mouseFinger.Move(0, now.mousePosition);
        else if (mouseFingerDown)
            mouseFinger.Up(0);
        // While real touches are down, this flag and the mouse finger stay as they were; the
        // button is compared with them again once those touches are gone.
        mouseFingerDown = now.mouseButtons[0];
        // The tracker is fed before it is stepped, so a click shows as Began in this same frame.
        now.touches = mouseFinger.NextFrame();
    }
    // The key axes ease toward the held direction and back to rest, and snap through zero when the
    // direction reverses, so strafing left after right does not drift through a slow stop.
    auto ease = [dt](float value, float target) {
        // With a dt of 0.02 a step is 3 * 0.02 = 0.06, so going from rest to full takes a third of
        // a second. On a reversal from 1 toward -1 the value drops to 0 and reaches -0.06 in the
        // same frame.
        if (target != 0) {
            if (value != 0 && (value > 0) != (target > 0)) value = 0;
            return Mathf::MoveTowards(value, target, axisSensitivity * dt);
        }
        // Also reached when opposite keys are held together, since their raw axis is 0.
        return Mathf::MoveTowards(value, 0, axisGravity * dt);
    };
    // GetAxisRaw reads now, so the easing has to come after the new frame is stored, or the axes
    // would lag a frame behind the keys.
    horizontal = ease(horizontal, GetAxisRaw("Horizontal"));
    vertical = ease(vertical, GetAxisRaw("Vertical"));
}

// Touches don't count by themselves, but a mouse button posing as a finger does.
bool InputState::anyKey() const {
    return now.keys.any() || now.mouseButtons[0] || now.mouseButtons[1] || now.mouseButtons[2];
}

bool InputState::anyKeyDown() const {
    // Compares the whole key set at once, so a fresh press counts even while other keys stay held.
    return (now.keys & ~before.keys).any() || GetMouseButtonDown(0) || GetMouseButtonDown(1) || GetMouseButtonDown(2);
}

// Opposite keys cancel out to 0. Holding both keys of one side, such as D and the right arrow,
// still gives 1 and not 2.
float InputState::RawKeyAxis(KeyCode pos, KeyCode neg, KeyCode altPos, KeyCode altNeg) const {
    float v = 0;
    if (GetKey(pos) || GetKey(altPos)) v += 1;
    if (GetKey(neg) || GetKey(altNeg)) v -= 1;
    return v;
}

// Names must match exactly, including case and spaces; an unknown one reads as 0.
float InputState::GetAxisRaw(std::string_view name) const {
    if (name == "Horizontal") return RawKeyAxis(KeyCode::D, KeyCode::A, KeyCode::RightArrow, KeyCode::LeftArrow);
    if (name == "Vertical") return RawKeyAxis(KeyCode::W, KeyCode::S, KeyCode::UpArrow, KeyCode::DownArrow);
    // A move of 25 pixels reads as 2.5. This is already the movement of one frame, so callers
    // should not multiply it by the frame time.
    if (name == "Mouse X") return now.mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return now.mouseDelta.y * 0.1f;
    if (name == "Mouse ScrollWheel") return now.scroll * 0.1f;
    return 0;
}

// Only the two key axes have an eased value. It changes in BeginFrame alone, so repeated reads
// within a frame agree.
float InputState::GetAxis(std::string_view name) const {
    if (name == "Horizontal") return horizontal;
    if (name == "Vertical") return vertical;
    return GetAxisRaw(name);
}

namespace {
// The static calls below all go through here, so they need a current world at that moment and act
// on that world's state.
InputState& Current() {
    World* w = World::current();
    assert(w && "input read without a world");
    return w->input();
}
}  // namespace

bool Input::GetKey(KeyCode k) { return Current().GetKey(k); }
bool Input::GetKeyDown(KeyCode k) { return Current().GetKeyDown(k); }
bool Input::GetKeyUp(KeyCode k) { return Current().GetKeyUp(k); }
bool Input::GetMouseButton(int b) { return Current().GetMouseButton(b); }
bool Input::GetMouseButtonDown(int b) { return Current().GetMouseButtonDown(b); }
bool Input::GetMouseButtonUp(int b) { return Current().GetMouseButtonUp(b); }
float Input::GetAxis(std::string_view name) { return Current().GetAxis(name); }
float Input::GetAxisRaw(std::string_view name) { return Current().GetAxisRaw(name); }
Vector2 Input::mousePosition() { return Current().mousePosition(); }
int Input::touchCount() { return Current().touchCount(); }
Touch Input::GetTouch(int index) {
    const auto& t = Current().touches();
    // An index out of range gives a default Touch, which looks like finger 0 in phase Began, so
    // callers should check touchCount first.
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(index)];
}
// Refers to the world's own list, which the next BeginFrame replaces; copy what must outlast the
// frame.
const std::vector<Touch>& Input::touches() { return Current().touches(); }
const std::string& Input::inputString() { return Current().inputString(); }
bool Input::anyKeyDown() { return Current().anyKeyDown(); }

CursorLockMode Cursor::lockState() { return Current().cursorLock; }
// Only records the mode in the world's InputState; the call itself does not touch the system
// pointer.
void Cursor::SetLockState(CursorLockMode mode) { Current().cursorLock = mode; }
bool Cursor::visible() { return Current().cursorVisible; }
void Cursor::SetVisible(bool visible) { Current().cursorVisible = visible; }

// The key is the caller's name for the finger in later Move and Up calls, while the id is what
// game code sees. A negative fingerId asks for an automatic one.
void TouchTracker::Down(std::int64_t key, Vector2 position, int fingerId) {
    if (fingerId < 0) {
        // The lowest free small number, as touch code expects (0 for the first finger).
        fingerId = 0;
        // Fingers that have lifted but are not yet reported still hold their id: with 0 and 2 in
        // the list, the new finger gets 1.
        while (std::any_of(fingers.begin(), fingers.end(), [fingerId](const Finger& f) { return f.id == fingerId; }))
            ++fingerId;
    }
    Finger f;
    f.key = key;
    f.id = fingerId;
    f.position = f.last = position;
    fingers.push_back(f);
}

// Skips ended fingers, so when a key is reused before the next frame only the new finger moves.
void TouchTracker::Move(std::int64_t key, Vector2 position) {
    for (Finger& f : fingers)
        if (f.key == key && !f.ended) f.position = position;
}

// Only marks the finger, as NextFrame still has to report the end. A key that isn't down is
// ignored, which lets ScriptedInput::BeginTouch call this without checking.
void TouchTracker::Up(std::int64_t key, bool canceled) {
    for (Finger& f : fingers)
        if (f.key == key && !f.ended) {
            f.ended = true;
            f.canceled = canceled;
        }
}

void TouchTracker::CancelAll() {
    // Fingers that had already lifted keep their normal end and are not turned into canceled ones.
    for (Finger& f : fingers)
        if (!f.ended) f.ended = f.canceled = true;
}

// Reports the fingers and then moves them on, so call it once per frame. A tap whose Down and Up
// both fall between two calls gives Began now, Ended on the next call, and is then forgotten.
std::vector<Touch> TouchTracker::NextFrame() {
    std::vector<Touch> out;
    out.reserve(fingers.size());
    for (const Finger& f : fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // The first report has no delta, even if the finger has moved since it went down; its
        // position is the latest one.
        t.deltaPosition = f.began ? Vector2{} : f.position - f.last;
        // Began is tested before ended, or a quick tap would show up with an end and no beginning.
        if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.ended)
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        else
            t.phase = t.deltaPosition == Vector2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        out.push_back(t);
    }
    // Must run before began is cleared below: a finger that began and ended in this frame has to
    // stay for one more call, so that its end is reported too.
    std::erase_if(fingers, [](const Finger& f) { return f.ended && !f.began; });
    for (Finger& f : fingers) {
        f.began = false;
        // The base for the next delta: a finger at (10, 5) now and at (14, 5) next frame reports
        // (4, 0).
        f.last = f.position;
    }
    return out;
}

RawInput ScriptedInput::NextFrame() {
    // Copied before the clearing below, so motion, scroll and text reach exactly one frame, while
    // keys, buttons and the pointer position carry over.
    RawInput frame = raw;
    frame.touches = touches.NextFrame();
    raw.mouseDelta = {};
    raw.scroll = 0;
    raw.typed.clear();
    return frame;
}

namespace {
// Indexed by the KeyCode value, so the order must match the enum: KeyCode::A is 1 and "A" is entry
// 1. A name too many does not compile, but one too few leaves an empty name at the end, so change
// both together.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kKeyNames = {"None",
                                                                                              "A",
                                                                                              "B",
                                                                                              "C",
                                                                                              "D",
                                                                                              "E",
                                                                                              "F",
                                                                                              "G",
                                                                                              "H",
                                                                                              "I",
                                                                                              "J",
                                                                                              "K",
                                                                                              "L",
                                                                                              "M",
                                                                                              "N",
                                                                                              "O",
                                                                                              "P",
                                                                                              "Q",
                                                                                              "R",
                                                                                              "S",
                                                                                              "T",
                                                                                              "U",
                                                                                              "V",
                                                                                              "W",
                                                                                              "X",
                                                                                              "Y",
                                                                                              "Z",
                                                                                              "Alpha0",
                                                                                              "Alpha1",
                                                                                              "Alpha2",
                                                                                              "Alpha3",
                                                                                              "Alpha4",
                                                                                              "Alpha5",
                                                                                              "Alpha6",
                                                                                              "Alpha7",
                                                                                              "Alpha8",
                                                                                              "Alpha9",
                                                                                              "Space",
                                                                                              "Return",
                                                                                              "Escape",
                                                                                              "Tab",
                                                                                              "Backspace",
                                                                                              "Delete",
                                                                                              "LeftShift",
                                                                                              "RightShift",
                                                                                              "LeftControl",
                                                                                              "RightControl",
                                                                                              "LeftAlt",
                                                                                              "RightAlt",
                                                                                              "UpArrow",
                                                                                              "DownArrow",
                                                                                              "LeftArrow",
                                                                                              "RightArrow",
                                                                                              "Home",
                                                                                              "End",
                                                                                              "F1",
                                                                                              "F2",
                                                                                              "F3",
                                                                                              "F4",
                                                                                              "F5",
                                                                                              "F6",
                                                                                              "F7",
                                                                                              "F8",
                                                                                              "F9",
                                                                                              "F10",
                                                                                              "F11",
                                                                                              "F12"};
}  // namespace

// The match is exact, so "a" does not find KeyCode::A. An unknown name gives None, just as the
// name "None" does, and callers can't tell the two apart.
KeyCode KeyCodeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode k) {
    // The unsigned cast turns a negative value into a huge one, so the single comparison below
    // catches both ends; KeyCode::Count also reads as "None".
    auto i = static_cast<std::size_t>(k);
    return i < kKeyNames.size() ? kKeyNames[i] : "None";
}

}  // namespace engine
