/*
 * Drivers that sit between RunLoop and another source of frames. The recording one passes the
 * inner driver's frames through and appends a copy to its writer, the replay one feeds recorded
 * frames back, and the script one keeps the inner frame time but builds the input from script
 * events. NextFrame runs before the world steps, so whatever depends on a frame's outcome (its
 * network results, its picture) is collected at the following call or in Finish.
 */
#include "engine/platform/RunDrivers.h"

#include <algorithm>
#include <sstream>

#include "engine/log/Log.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"

namespace engine {

bool RecordingFrameDriver::NextFrame(RawInput& input, float& frameTime) {
    // Must come before the inner driver is asked: what takeNetwork returns now belongs to the
    // frame that has just run.
    WriteHeld();
    if (!inner.NextFrame(input, frameTime)) return false;
    frame.frameTime = frameTime;
    frame.input = input;
    frame.screenWidth = Screen::width();
    frame.screenHeight = Screen::height();
    held = true;
    // With no network results to wait for, the record is complete already.
    if (!takeNetwork) WriteHeld();
    return true;
}

// Clearing held makes a second call harmless: when the inner driver ends the run, NextFrame has
// already written the last frame and Finish finds nothing left.
void RecordingFrameDriver::WriteHeld() {
    if (!held) return;
    frame.network = takeNetwork ? takeNetwork() : std::string();
    writer.Append(frame);
    held = false;
}

void RecordingFrameDriver::Finish() {
    WriteHeld();
    inner.Finish();
    writer.Flush();
}

// Ends when the window's driver does or when the recording has no more frames, whichever comes
// first.
bool ReplayFrameDriver::NextFrame(RawInput& input, float& frameTime) {
    if (window) {
        RawInput live;
        float clock = 0;
        if (!window->NextFrame(live, clock)) return false;
    }
    if (!reader.Next(frame)) return false;
    // After the window's poll, which sets its own size: the run must see the recorded screen.
    if (frame.screenWidth > 0 && frame.screenHeight > 0) {
        Screen::SetSize(frame.screenWidth, frame.screenHeight);
        // The told size starts at 0 × 0, so the first valid recorded size is passed on.
        if (resizeWindow && (frame.screenWidth != toldWidth || frame.screenHeight != toldHeight)) {
            toldWidth = frame.screenWidth;
            toldHeight = frame.screenHeight;
            resizeWindow(toldWidth, toldHeight);
        }
    }
    input = frame.input;
    frameTime = frame.frameTime;
    if (deliverNetwork) deliverNetwork(frame.network);
    return true;
}

ScriptFrameDriver::ScriptFrameDriver(InputScript script, World& world, FrameDriver& inner, float referenceWidth)
    : script(std::move(script)), world(world), inner(inner), referenceWidth(referenceWidth) {}

std::string ScriptFrameDriver::Where(const ScriptEvent& e) const { return script.file + ":" + std::to_string(e.line); }

// Both axes scale by the width ratio. With a reference width of 1920 on a 1280 pixel wide screen,
// (960, 540) becomes (640, 360).
Vector2 ScriptFrameDriver::ToPixels(const ScriptEvent& e) const {
    if (!e.referenceUnits || referenceWidth <= 0) return e.value;
    return e.value * (static_cast<float>(Screen::width()) / referenceWidth);
}

// A failed shot doesn't stop the ones queued after it, but the first failure is the one reported.
// The preset reason stands when no screenshot function is set.
void ScriptFrameDriver::TakeScreenshots() {
    for (const auto& [path, line] : pendingShots) {
        std::string why = "there is no window to take it from";
        if (screenshot && screenshot(path, why)) {
            ++shots;
            continue;
        }
        if (failed.empty()) failed = script.file + ":" + std::to_string(line) + ": screenshot failed: " + why;
    }
    pendingShots.clear();
}

void ScriptFrameDriver::Apply(const ScriptEvent& e) {
    using K = ScriptEvent::Kind;
    switch (e.kind) {
        case K::KeyDown:
            source.Press(e.key);
            break;
        case K::KeyUp:
            source.Release(e.key);
            break;
        case K::KeyPress:
            source.Press(e.key);
            // Released by the next NextFrame, after this frame has seen the key down.
            releaseNextFrame.push_back(e.key);
            break;
        case K::Move:
            source.MoveMouse(e.value);
            break;
        case K::Pointer:
            source.SetMousePosition(ToPixels(e));
            break;
        case K::ButtonDown:
            source.SetMouseButton(e.button, true);
            break;
        case K::ButtonUp:
            source.SetMouseButton(e.button, false);
            break;
        case K::Click:
            source.SetMousePosition(ToPixels(e));
            source.SetMouseButton(e.button, true);
            buttonsUpNextFrame.push_back(e.button);
            break;
        case K::Wheel:
            source.Scroll(e.value.x);
            break;
        case K::Type:
            source.Type(e.text);
            break;
        case K::TouchDown:
            source.BeginTouch(e.finger, ToPixels(e));
            break;
        case K::TouchMove:
            source.MoveTouch(e.finger, ToPixels(e));
            break;
        case K::TouchUp:
            source.EndTouch(e.finger);
            break;
        case K::TouchCancel:
            source.CancelTouch(e.finger);
            break;
        case K::Screenshot:
            pendingShots.emplace_back(e.text, e.line);
            break;
        case K::WaitScene:
        case K::WaitObject:
        case K::WaitLog:
            break;  // handled by NextFrame
        case K::Quit:
            quit = true;
            break;
    }
}

bool ScriptFrameDriver::WaitMet(const ScriptEvent& e) const {
    using K = ScriptEvent::Kind;
    switch (e.kind) {
        case K::WaitScene:
            return world.activeSceneIndex() == e.scene;
        case K::WaitObject:
            return world.Find(e.text) != nullptr;
        case K::WaitLog: {
            const std::vector<std::string>& lines = Log::Lines();
            // Counts from the end of the previous wait, not from the start of this one, so a line
            // written by the events in between is found too. With 130 lines written, a mark of 100
            // and 120 lines held, the search starts at index 90; if more were written than are
            // held, it covers them all.
            const std::uint64_t since = Log::WrittenCount() - logMark;
            const std::size_t first = since >= lines.size() ? 0 : lines.size() - static_cast<std::size_t>(since);
            for (std::size_t i = first; i < lines.size(); ++i)
                if (lines[i].find(e.text) != std::string::npos) return true;
            return false;
        }
        default:
            return true;
    }
}

std::string ScriptFrameDriver::WaitFailure(const ScriptEvent& e) const {
    using K = ScriptEvent::Kind;
    std::ostringstream msg;
    msg << Where(e) << ": ";
    if (e.kind == K::WaitScene)
        msg << "scene " << e.scene << " was not loaded";
    else if (e.kind == K::WaitObject)
        msg << "no object \"" << e.text << "\" appeared";
    else
        msg << "no console line with \"" << e.text << "\" was written";
    msg << " within " << e.timeout << " s";
    return msg.str();
}

// Applies the events that are due, in script order, and stops at the first that must wait, so
// later ones never overtake it. Running out of events doesn't end the run; a quit, a failure or
// the inner driver does.
bool ScriptFrameDriver::NextFrame(RawInput& input, float& frameTime) {
    // The frame asked for last time is drawn but not yet shown: its picture is the one to keep.
    TakeScreenshots();
    if (!failed.empty() || quit) return false;
    RawInput live;
    if (!inner.NextFrame(live, frameTime)) return false;

    // What `press` and `click` held down lasts exactly one frame.
    for (KeyCode k : releaseNextFrame) source.Release(k);
    for (int b : buttonsUpNextFrame) source.SetMouseButton(b, false);
    releaseNextFrame.clear();
    buttonsUpNextFrame.clear();

    // Unscaled: a pause that stops game time must not stop the script that unpauses it.
    const double now = world.time().unscaledTime;
    while (next < script.events.size()) {
        const ScriptEvent& e = script.events[next];
        if (waiting) {
            // Tested before the timeout, so a condition that comes true in the frame that passes
            // the deadline still counts.
            if (WaitMet(e)) {
                waiting = false;
                // Times and frame numbers of the events that follow count from the moment the wait
                // was met.
                originTime = now;
                originFrame = frameIndex;
                logMark = Log::WrittenCount();
                ++next;
                continue;
            }
            if (now - waitStart > e.timeout) {
                failed = WaitFailure(e);
                return false;
            }
            break;
        }
        // The small tolerance absorbs rounding in the summed frame times, which could otherwise
        // delay an event by a frame.
        const bool due = e.inFrames ? frameIndex - originFrame >= e.frame : now - originTime >= e.time - 1e-6;
        if (!due) break;
        if (IsWait(e.kind)) {
            waiting = true;
            waitStart = now;
            // Goes round again with the same event, so a condition that already holds costs no
            // frame.
            continue;
        }
        if (IsInputEvent(e.kind)) {
            const bool sameMoment = lastInput && lastInputFrame == frameIndex && lastInput->inFrames == e.inFrames &&
                                    (e.inFrames ? lastInput->frame == e.frame : lastInput->time == e.time);
            // Example: a click applied in frame 5 sets inputFreeFrame to 7. A key event written
            // for frame 6 is held back then, as the button is just being released, and is applied
            // in frame 7.
            if (!sameMoment && frameIndex < inputFreeFrame) break;
            // Points into script.events, which stays unchanged while the script plays.
            lastInput = &e;
            lastInputFrame = frameIndex;
            // A click or press is released at the start of the next frame; input applied then would
            // merge with it (a second click would never see the button go up).
            const bool held = e.kind == ScriptEvent::Kind::Click || e.kind == ScriptEvent::Kind::KeyPress;
            inputFreeFrame = std::max(inputFreeFrame, frameIndex + (held ? 2 : 1));
        }
        Apply(e);
        ++next;
        // The frame in progress is dropped: input applied earlier in this call never reaches the
        // world. Screenshots still pending are taken by Finish.
        if (quit) return false;
    }
    ++frameIndex;
    input = source.NextFrame();
    return true;
}

void ScriptFrameDriver::Finish() {
    // Pictures asked for in the last frame have no further NextFrame to take them, so failure() is
    // final only after this.
    TakeScreenshots();
    inner.Finish();
}

}  // namespace engine
