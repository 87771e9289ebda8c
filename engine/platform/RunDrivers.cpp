#include "engine/platform/RunDrivers.h"

#include <sstream>

#include "engine/platform/Screen.h"
#include "engine/scene/World.h"

namespace engine {

bool RecordingFrameDriver::NextFrame(RawInput& input, float& frameTime) {
    WriteHeld();
    if (!inner.NextFrame(input, frameTime)) return false;
    frame.frameTime = frameTime;
    frame.input = input;
    frame.screenWidth = Screen::width();
    frame.screenHeight = Screen::height();
    held = true;
    if (!takeNetwork) WriteHeld();
    return true;
}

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

Vector2 ScriptFrameDriver::ToPixels(const ScriptEvent& e) const {
    if (!e.referenceUnits || referenceWidth <= 0) return e.value;
    return e.value * (static_cast<float>(Screen::width()) / referenceWidth);
}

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
            break;  // handled by NextFrame
        case K::Quit:
            quit = true;
            break;
    }
}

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
            if (world.activeSceneIndex() == e.scene) {
                waiting = false;
                originTime = now;
                originFrame = frameIndex;
                ++next;
                continue;
            }
            if (now - waitStart > e.timeout) {
                std::ostringstream msg;
                msg << Where(e) << ": scene " << e.scene << " was not loaded within " << e.timeout << " s";
                failed = msg.str();
                return false;
            }
            break;
        }
        const bool due = e.inFrames ? frameIndex - originFrame >= e.frame : now - originTime >= e.time - 1e-6;
        if (!due) break;
        if (e.kind == ScriptEvent::Kind::WaitScene) {
            waiting = true;
            waitStart = now;
            continue;
        }
        Apply(e);
        ++next;
        if (quit) return false;
    }
    ++frameIndex;
    input = source.NextFrame();
    return true;
}

void ScriptFrameDriver::Finish() {
    TakeScreenshots();
    inner.Finish();
}

}  // namespace engine
