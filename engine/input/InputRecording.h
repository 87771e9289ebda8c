#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/Input.h"

namespace engine {

// The on-disk record of a run: a header, then one record per frame, appended as the run goes.
//
//   "KSTRREC\n"  u32 format version
//   header:  u32 length + build id, u32 length + asset hash, u32 length + game data, u32 CRC-32
//   frames:  varint payload length, payload, u32 CRC-32 of the payload
//
// A frame stores only what changed since the frame before (frame time, toggled keys, buttons,
// pointer, wheel, touches, text, screen size) and the network results of the frame, so a frame that
// changed nothing costs six bytes.
// The per-frame length and CRC let a reader stop cleanly at the last whole frame of a file cut
// short by a crash or a kill. Little-endian throughout.
inline constexpr std::uint32_t recordingFormatVersion = 1;

struct RecordingHeader {
    std::string build;   // which executable made it: a replay is only exact on the same build
    std::string assets;  // hash of the data files the run read
    std::string game;    // opaque to the engine: the game's launch options and settings
};

struct RecordedFrame {
    float frameTime = 0;
    RawInput input;
    // The screen the frame was laid out on; the HUD and pointer mapping depend on it.
    int screenWidth = 0, screenHeight = 0;
    // Opaque to the recording: what the network delivered during this frame (empty for none).
    std::string network;
};

// Frame records without the file around them (the writer, the reader and the benchmark share them).
class FrameEncoder {
public:
    // Appends one framed record (length, payload, CRC) for `frame` to `out`.
    void Encode(const RecordedFrame& frame, std::string& out);

private:
    RecordedFrame previous;
    std::string payload;
};

class FrameDecoder {
public:
    enum class Status { Frame, End, Damaged };
    // Reads one framed record at `data[pos]`; advances `pos` past it on success. End: no bytes
    // left. Damaged: a record cut short or whose CRC or contents do not check (why in `error`).
    Status Decode(std::string_view data, std::size_t& pos, RecordedFrame& frame, std::string& error);

private:
    bool DecodePayload(std::string_view payload, RecordedFrame& frame, std::string& error);
    RecordedFrame previous;
};

// Writes a recording as the run goes. Flushes at least once a second of wall time, so a killed
// run leaves a file that plays up to about that point.
class RecordingWriter {
public:
    ~RecordingWriter();
    // False with `error` set when the file cannot be created.
    bool Open(const std::string& path, const RecordingHeader& header, std::string& error);
    void Append(const RecordedFrame& frame);
    void Flush();
    void Close();
    bool isOpen() const { return file != nullptr; }
    std::uint64_t bytesWritten() const { return written; }

private:
    std::FILE* file = nullptr;
    FrameEncoder encoder;
    std::string buffer;
    std::uint64_t written = 0;
    std::chrono::steady_clock::time_point lastFlush;
};

// Reads a recording back: the header at once, then frame by frame.
class RecordingReader {
public:
    // False with a one-line reason when the file is missing, not a recording, of another format
    // version or has a damaged header.
    bool Open(const std::string& path, std::string& error);
    // The same for bytes already in memory (tests, fuzzing).
    bool OpenBytes(std::string bytes, std::string& error);
    const RecordingHeader& header() const { return head; }
    // The reason this build cannot replay the recording, or empty when it belongs to it.
    std::string Mismatch(std::string_view build, std::string_view assets) const;

    // The next frame; false at the end or at the first damaged record.
    bool Next(RecordedFrame& frame);
    // The frame Next would give, without moving on (a replay opens its window at that frame's size).
    bool Peek(RecordedFrame& frame) const;
    long framesRead() const { return frames; }
    // After Next returned false: true when the file ended cleanly.
    bool endedCleanly() const { return stopReason.empty(); }
    // Where and why the reading stopped early ("frame 812 at byte 40210: record cut short").
    const std::string& damage() const { return stopReason; }

private:
    std::string data;
    std::size_t pos = 0;
    RecordingHeader head;
    FrameDecoder decoder;
    long frames = 0;
    std::string stopReason;
};

std::uint32_t Crc32(std::string_view bytes);

}  // namespace engine
