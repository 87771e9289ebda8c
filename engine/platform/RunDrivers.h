#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/InputRecording.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Runner.h"

namespace engine {

class World;

// Records what the inner driver delivered (frame time, input, screen size) frame by frame. With
// `takeNetwork` set, each frame also keeps what the network delivered while it ran: the record is
// written once the frame is over, when the next one starts or the run finishes.
class RecordingFrameDriver final : public FrameDriver {
public:
    RecordingFrameDriver(RecordingWriter& writer, FrameDriver& inner) : writer(writer), inner(inner) {}
    std::function<std::string()> takeNetwork;
    bool NextFrame(RawInput& input, float& frameTime) override;
    void Finish() override;

private:
    void WriteHeld();
    RecordingWriter& writer;
    FrameDriver& inner;
    RecordedFrame frame;
    bool held = false;
};

// Plays a recording: its frame times, its input and its screen size. In a window the window's own
// driver still runs first (it shows the last frame and notices a close); its input and clock are
// dropped.
class ReplayFrameDriver final : public FrameDriver {
public:
    explicit ReplayFrameDriver(RecordingReader& reader, FrameDriver* window = nullptr)
        : reader(reader), window(window) {}
    // Handed each frame's network results before the frame runs.
    std::function<void(const std::string&)> deliverNetwork;
    // Told the recorded screen size whenever it differs from the one told last: the window follows
    // it, since the run lays out and reads pointer positions in the recorded pixels.
    std::function<void(int width, int height)> resizeWindow;
    bool NextFrame(RawInput& input, float& frameTime) override;

private:
    RecordingReader& reader;
    FrameDriver* window;
    RecordedFrame frame;
    int toldWidth = 0, toldHeight = 0;
};

// Plays an input script over the inner driver's frames: the inner driver gives the frame time (fixed
// headless, the clock in a window), the script replaces its input.
class ScriptFrameDriver final : public FrameDriver {
public:
    // `referenceWidth`: the width in units of the reference canvas that "ref" positions are given in.
    ScriptFrameDriver(InputScript script, World& world, FrameDriver& inner, float referenceWidth);
    // Writes a PNG of the picture last drawn; unset where there is no window.
    std::function<bool(const std::string& path, std::string& error)> screenshot;

    bool NextFrame(RawInput& input, float& frameTime) override;
    void Finish() override;
    // "FILE:LINE: reason" when the script could not do what it asked (a wait timed out, a
    // screenshot failed); empty otherwise.
    const std::string& failure() const { return failed; }
    int screenshotsTaken() const { return shots; }

private:
    void Apply(const ScriptEvent& e);
    bool WaitMet(const ScriptEvent& e) const;
    std::string WaitFailure(const ScriptEvent& e) const;
    Vector2 ToPixels(const ScriptEvent& e) const;
    void TakeScreenshots();
    std::string Where(const ScriptEvent& e) const;

    InputScript script;
    World& world;
    FrameDriver& inner;
    float referenceWidth;
    ScriptedInput source;
    std::size_t next = 0;
    long frameIndex = 0;
    double originTime = 0;
    long originFrame = 0;
    bool waiting = false;
    double waitStart = 0;
    std::uint64_t logMark = 0;  // console lines written before the current stretch of the script
    // Input events share a frame only with input written for the same moment; until this frame
    // none written for a later one is applied.
    long inputFreeFrame = 0;
    long lastInputFrame = -1;
    const ScriptEvent* lastInput = nullptr;
    bool quit = false;
    std::vector<KeyCode> releaseNextFrame;
    std::vector<int> buttonsUpNextFrame;
    std::vector<std::pair<std::string, int>> pendingShots;  // path, script line
    int shots = 0;
    std::string failed;
};

}  // namespace engine
