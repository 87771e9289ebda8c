#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

// A hand-written list of timed input events, one per line:
//
//   # comment
//   <time> <event> <arguments>
//
// The time is seconds of game time ("1.5" or "1.5s") or a frame number ("f90"), counted from the
// start of the run or from the end of the last `wait`. Events run in file order, each on the first
// frame at or after its time. Input events written for different times never share a frame, and
// the input after a click or press waits for the frame that releases it: a slow machine, whose long
// frames would let two clicks fall into one, plays the script as a fast one does, only later.
// Positions are pixels from the bottom left, or reference-canvas units when followed by "ref" (the
// screens' layout width; the height scales by the same factor).
//
//   down KEY | up KEY | press KEY       hold, release, or hold for one frame (names as in KeyCode)
//   move DX DY                          pointer movement in pixels (x right, y up)
//   pointer X Y [ref]                   pointer position
//   button down|up left|right|middle
//   click X Y [ref] [left|right|middle] pointer there, button down for one frame
//   wheel AMOUNT
//   type "TEXT"                         typed text (\n, \b, \" and \\ escapes)
//   touch down|move ID X Y [ref]        finger ID (0-9) goes down or moves
//   touch up|cancel ID
//   screenshot FILE                     a PNG of the window once this frame is drawn
//   wait scene N [timeout S]            until the scene with build index N is loaded (default 30 s)
//   wait object NAME [timeout S]        until an active object of that name exists (a list filled
//                                       from the network, a popup)
//   wait log "TEXT" [timeout S]         until a console line holding TEXT is written after the
//                                       previous wait ended (or the run began)
//   quit                                end the run
struct ScriptEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        KeyPress,
        Move,
        Pointer,
        ButtonDown,
        ButtonUp,
        Click,
        Wheel,
        Type,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        Screenshot,
        WaitScene,
        WaitObject,
        WaitLog,
        Quit
    };
    Kind kind = Kind::Quit;
    bool inFrames = false;  // `frame` counts, not `time`
    double time = 0;
    long frame = 0;
    KeyCode key = KeyCode::None;
    int button = 0;
    int finger = 0;
    Vector2 value;
    bool referenceUnits = false;
    std::string text;  // typed text, screenshot path, awaited object name or console text
    int scene = 0;
    double timeout = 30;
    int line = 0;
};

// Waits hold the script until their condition is met; input events occupy frames of their own.
bool IsWait(ScriptEvent::Kind kind);
bool IsInputEvent(ScriptEvent::Kind kind);

struct InputScript {
    std::string file;
    std::vector<ScriptEvent> events;
    // The first screenshot event, or null (headless runs refuse them before starting).
    const ScriptEvent* FirstScreenshot() const;
};

struct InputScriptResult {
    std::optional<InputScript> script;
    std::string error;  // "FILE:LINE: reason"
    explicit operator bool() const { return script.has_value(); }
};

InputScriptResult ParseInputScript(std::string_view text, const std::string& file);
InputScriptResult LoadInputScript(const std::string& path);

}  // namespace engine
