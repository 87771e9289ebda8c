/*
 * Turns frames of input into compact byte records on disk and back into the same frames. Each
 * record holds just what changed since the frame before, so the encoder and the decoder both keep
 * a previous frame, start it from the same default and advance it once per record. Records
 * therefore have to be decoded in order from the first one. The writer puts a checksummed header
 * in front, gathers records in a buffer and flushes it from time to time. The reader loads the
 * whole file, checks the header, then hands out frames until the data ends or a record fails its
 * checks.
 */
#include "engine/input/InputRecording.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/util/ByteReader.h"

namespace engine {

namespace {

constexpr std::string_view kMagic = "KSTRREC\n";
// A frame record longer than this is damage, not input: no frame carries a megabyte.
constexpr std::uint64_t kMaxPayload = 1u << 20;
// The decoder refuses a longer touch list, which also bounds its loop when the count itself is
// wrong.
constexpr std::size_t kMaxTouches = 64;
constexpr float kMaxFrameTime = 60.0f;
constexpr int kMaxScreen = 16384;

// The first mask byte; `Extended` says a second one follows.
enum Bits : std::uint8_t {
    // The bit order is also the order of the fields in the payload, the extended ones following
    // these. Encode and DecodePayload must visit them in the same sequence, because the fields
    // carry no tags of their own.
    FrameTime = 1 << 0,
    Keys = 1 << 1,
    Buttons = 1 << 2,
    Pointer = 1 << 3,
    Motion = 1 << 4,
    Wheel = 1 << 5,
    Touches = 1 << 6,
    Extended = 1 << 7,
};
// These values overlap those of the first byte (Network and Buttons are both 4), so each constant
// must be tested against its own mask byte.
enum ExtendedBits : std::uint8_t {
    Text = 1 << 0,
    ScreenSize = 1 << 1,
    Network = 1 << 2,
};

// Entry i is the remainder of byte i after eight shift steps of the reflected CRC-32 polynomial.
// For i = 128, seven steps shift the one bit down to 1, and the eighth gives 0xEDB88320, which is
// the stored entry.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = MakeCrcTable();

// Stores the bit pattern rather than a rounded or printed value, so a replay gets exactly the
// recorded float.
void PutFloat(std::string& out, float f) { PutU32(out, std::bit_cast<std::uint32_t>(f)); }
// The length goes out as a fixed 32-bit number, not a varint; RecordingReader::OpenBytes reads the
// header strings back the same way.
void PutString(std::string& out, std::string_view s) {
    PutU32(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

// Compares position by position, so the same touches in another order count as a change and the
// list is written again.
bool SameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fingerId != b[i].fingerId || a[i].phase != b[i].phase || a[i].position != b[i].position ||
            a[i].deltaPosition != b[i].deltaPosition)
            return false;
    return true;
}

}  // namespace

// Empty input gives 0, since the start value and the final XOR cancel out.
std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = kCrcTable[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends one record to out: payload length, payload, checksum of the payload. If only key A
// (value 1) went down, the payload is mask 0x02, a count of 1 and the index byte 1. If nothing
// changed and there is no motion, scroll, text or network data, it is a single zero byte.
void FrameEncoder::Encode(const RecordedFrame& f, std::string& out) {
    const RawInput& now = f.input;
    const RawInput& was = previous.input;
    payload.clear();
    std::uint8_t mask = 0, extended = 0;
    // Compared bit for bit: -0 and NaN must come back exactly as they went in.
    if (std::bit_cast<std::uint32_t>(f.frameTime) != std::bit_cast<std::uint32_t>(previous.frameTime))
        mask |= FrameTime;
    // XOR marks keys that went down as well as keys that came up; the decoder flips the same bits
    // to recover the held state.
    const auto toggled = now.keys ^ was.keys;
    if (toggled.any()) mask |= Keys;
    if (std::memcmp(now.mouseButtons, was.mouseButtons, sizeof now.mouseButtons) != 0) mask |= Buttons;
    if (now.mousePosition != was.mousePosition) mask |= Pointer;
    // Motion, scroll, text and network data last one frame, so they are compared with empty rather
    // than with the previous frame. The same motion two frames running is written twice.
    if (now.mouseDelta != Vector2{}) mask |= Motion;
    if (now.scroll != 0) mask |= Wheel;
    if (!SameTouches(now.touches, was.touches)) mask |= Touches;
    if (!now.typed.empty()) extended |= Text;
    if (f.screenWidth != previous.screenWidth || f.screenHeight != previous.screenHeight) extended |= ScreenSize;
    if (!f.network.empty()) extended |= Network;
    if (extended) mask |= Extended;

    payload.push_back(static_cast<char>(mask));
    if (mask & Extended) payload.push_back(static_cast<char>(extended));
    if (mask & FrameTime) PutFloat(payload, f.frameTime);
    if (mask & Keys) {
        // One byte per index is enough: KeyCode::Count is 67.
        PutVarint(payload, toggled.count());
        for (std::size_t i = 0; i < toggled.size(); ++i)
            if (toggled.test(i)) payload.push_back(static_cast<char>(i));
    }
    if (mask & Buttons)
        payload.push_back(static_cast<char>((now.mouseButtons[0] ? 1 : 0) | (now.mouseButtons[1] ? 2 : 0) |
                                            (now.mouseButtons[2] ? 4 : 0)));
    if (mask & Pointer) {
        PutFloat(payload, now.mousePosition.x);
        PutFloat(payload, now.mousePosition.y);
    }
    if (mask & Motion) {
        PutFloat(payload, now.mouseDelta.x);
        PutFloat(payload, now.mouseDelta.y);
    }
    if (mask & Wheel) PutFloat(payload, now.scroll);
    if (mask & Touches) {
        // The whole list is written, not a difference. When the last finger is gone, a count of 0
        // tells the decoder to clear its list.
        PutVarint(payload, now.touches.size());
        for (const Touch& t : now.touches) {
            PutVarint(payload, static_cast<std::uint32_t>(t.fingerId));
            payload.push_back(static_cast<char>(t.phase));
            PutFloat(payload, t.position.x);
            PutFloat(payload, t.position.y);
            PutFloat(payload, t.deltaPosition.x);
            PutFloat(payload, t.deltaPosition.y);
        }
    }
    if (extended & Text) {
        PutVarint(payload, now.typed.size());
        payload.append(now.typed);
    }
    if (extended & ScreenSize) {
        PutVarint(payload, static_cast<std::uint32_t>(f.screenWidth));
        PutVarint(payload, static_cast<std::uint32_t>(f.screenHeight));
    }
    if (extended & Network) {
        PutVarint(payload, f.network.size());
        payload.append(f.network);
    }

    PutVarint(out, payload.size());
    out.append(payload);
    PutU32(out, Crc32(payload));
    // Must come after the comparisons above: this frame is now the base for the next record.
    previous = f;
}

// Reads one record at pos. pos moves past it only on success, so after End or Damaged it still
// points at the start of the record that was not read.
FrameDecoder::Status FrameDecoder::Decode(std::string_view data, std::size_t& pos, RecordedFrame& frame,
                                          std::string& error) {
    if (pos >= data.size()) return Status::End;
    ByteReader c{data, pos};
    const std::uint64_t length = c.Varint();
    // A length that could not be read at all skips this test and is reported below as a record cut
    // short.
    if (c.ok && length > kMaxPayload) {
        error = "record length " + std::to_string(length) + " is out of range";
        return Status::Damaged;
    }
    const std::string_view payload = c.Bytes(static_cast<std::size_t>(length));
    const std::uint32_t crc = c.U32();
    if (!c.ok) {
        error = "record cut short";
        return Status::Damaged;
    }
    // Checked before any field is parsed, so a flipped bit is reported as damage instead of being
    // replayed as different input.
    if (crc != Crc32(payload)) {
        error = "record checksum does not match";
        return Status::Damaged;
    }
    if (!DecodePayload(payload, frame, error)) return Status::Damaged;
    pos = c.pos;
    return Status::Frame;
}

bool FrameDecoder::DecodePayload(std::string_view payload, RecordedFrame& f, std::string& error) {
    // Works on a copy, so a record that fails halfway leaves both previous and the caller's frame
    // as they were.
    RecordedFrame next = previous;
    RawInput& in = next.input;
    // What lasts one frame starts empty; what is held carries over from the frame before.
    in.mouseDelta = {};
    in.scroll = 0;
    in.typed.clear();
    next.network.clear();

    ByteReader c{payload};
    const std::uint8_t mask = c.U8();
    const std::uint8_t extended = (mask & Extended) ? c.U8() : 0;
    if (mask & FrameTime) next.frameTime = c.Float();
    if (mask & Keys) {
        const std::uint64_t n = c.Varint();
        // A bad count or index clears ok, which ends the loop and is reported once at the end. The
        // index is tested before the flip because bitset::flip throws when out of range.
        if (n > in.keys.size()) c.ok = false;
        for (std::uint64_t i = 0; c.ok && i < n; ++i) {
            const std::uint8_t k = c.U8();
            if (k >= in.keys.size()) c.ok = false;
            if (c.ok) in.keys.flip(k);
        }
    }
    if (mask & Buttons) {
        const std::uint8_t b = c.U8();
        // The reverse of the encoder's packing: 5 means buttons 0 and 2 are held and button 1 is
        // not.
        for (int i = 0; i < 3; ++i) in.mouseButtons[i] = (b >> i) & 1;
    }
    if (mask & Pointer) {
        in.mousePosition.x = c.Float();
        in.mousePosition.y = c.Float();
    }
    if (mask & Motion) {
        in.mouseDelta.x = c.Float();
        in.mouseDelta.y = c.Float();
    }
    if (mask & Wheel) in.scroll = c.Float();
    if (mask & Touches) {
        const std::uint64_t n = c.Varint();
        if (n > kMaxTouches) c.ok = false;
        in.touches.clear();
        for (std::uint64_t i = 0; c.ok && i < n; ++i) {
            Touch t;
            t.fingerId = static_cast<int>(c.Varint() & 0x7FFFFFFF);
            const std::uint8_t phase = c.U8();
            if (phase > static_cast<std::uint8_t>(TouchPhase::Canceled)) c.ok = false;
            t.phase = static_cast<TouchPhase>(phase);
            t.position.x = c.Float();
            t.position.y = c.Float();
            t.deltaPosition.x = c.Float();
            t.deltaPosition.y = c.Float();
            in.touches.push_back(t);
        }
    }
    if (extended & Text) {
        const std::uint64_t n = c.Varint();
        // The count is clamped to the payload size before the cast, so a huge 64-bit value can
        // neither wrap in a smaller size_t nor ask for a huge string. The next line then rejects
        // the record.
        in.typed = std::string(c.Bytes(static_cast<std::size_t>(std::min<std::uint64_t>(n, payload.size()))));
        if (n > payload.size()) c.ok = false;
    }
    if (extended & ScreenSize) {
        // The mask keeps the sizes from turning negative as int, so the range check below needs
        // only an upper limit.
        next.screenWidth = static_cast<int>(c.Varint() & 0x7FFFFFFF);
        next.screenHeight = static_cast<int>(c.Varint() & 0x7FFFFFFF);
    }
    if (extended & Network) {
        const std::uint64_t n = c.Varint();
        next.network = std::string(c.Bytes(static_cast<std::size_t>(std::min<std::uint64_t>(n, payload.size()))));
        if (n > payload.size()) c.ok = false;
    }
    // Bytes left over are an error too: they mean the mask and the contents disagree.
    if (!c.ok || c.pos != payload.size()) {
        error = "record contents do not parse";
        return false;
    }
    // The world caps long frames itself, but a negative or NaN frame time would run time backwards
    // and a screen of a million pixels would lay the HUD out off any display.
    if (!(next.frameTime >= 0 && next.frameTime <= kMaxFrameTime) || next.screenWidth > kMaxScreen ||
        next.screenHeight > kMaxScreen) {
        error = "record values out of range";
        return false;
    }
    // Copy first, then move; the other way round, previous would take a moved-from frame and the
    // next record would build on it.
    previous = next;
    f = std::move(next);
    return true;
}

RecordingWriter::~RecordingWriter() { Close(); }

// Finishes any recording still open, then starts a new file, replacing what was at path. Returns
// false with error set if the file cannot be opened, and Append then does nothing.
bool RecordingWriter::Open(const std::string& path, const RecordingHeader& h, std::string& error) {
    Close();
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string head(kMagic);
    PutU32(head, recordingFormatVersion);
    std::string body;
    PutString(body, h.build);
    PutString(body, h.assets);
    PutString(body, h.game);
    // The checksum covers the three strings and their lengths. The magic and the version stand
    // outside it and are compared directly by the reader.
    PutU32(body, Crc32(body));
    head += body;
    buffer = std::move(head);
    // A fresh encoder, because the reader also begins each file with a fresh decoder; a previous
    // frame kept from an earlier recording would put the two out of step.
    encoder = FrameEncoder();
    written = 0;
    // The header goes out at once: even a run killed in its first second leaves a file that says
    // what it was.
    Flush();
    return true;
}

void RecordingWriter::Append(const RecordedFrame& frame) {
    if (!file) return;
    encoder.Encode(frame, buffer);
    const auto now = std::chrono::steady_clock::now();
    // Writes out after a second or at 65536 buffered bytes, whichever comes first. The clock is
    // looked at only here, so a pause between frames delays the flush.
    if (now - lastFlush >= std::chrono::seconds(1) || buffer.size() >= (1u << 16)) Flush();
}

void RecordingWriter::Flush() {
    if (!file) return;
    if (!buffer.empty()) {
        written += std::fwrite(buffer.data(), 1, buffer.size(), file);
        buffer.clear();
    }
    // Passes the bytes on from the C library's own buffer to the system, so they outlast a crash
    // of this process.
    std::fflush(file);
    lastFlush = std::chrono::steady_clock::now();
}

// Does nothing when no file is open, so Open and the destructor can call it freely.
void RecordingWriter::Close() {
    if (!file) return;
    Flush();
    std::fclose(file);
    file = nullptr;
}

bool RecordingReader::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OpenBytes(std::move(bytes), error);
}

// Resets the position, the frame count, the stop reason and the decoder first, so one reader can
// open several recordings in turn.
bool RecordingReader::OpenBytes(std::string bytes, std::string& error) {
    data = std::move(bytes);
    pos = 0;
    frames = 0;
    stopReason.clear();
    decoder = FrameDecoder();
    if (data.size() < kMagic.size() || std::string_view(data).substr(0, kMagic.size()) != kMagic) {
        error = "not a Kestrune recording";
        return false;
    }
    ByteReader c{data, kMagic.size()};
    const std::uint32_t version = c.U32();
    if (!c.ok) {
        error = "the file ends inside its header";
        return false;
    }
    // Tested before the strings are read, since another version may lay out the rest of the header
    // differently.
    if (version != recordingFormatVersion) {
        error = "recorded in format version " + std::to_string(version) + "; this build reads version " +
                std::to_string(recordingFormatVersion);
        return false;
    }
    const std::size_t bodyStart = c.pos;
    RecordingHeader h;
    for (std::string* field : {&h.build, &h.assets, &h.game}) {
        const std::uint32_t n = c.U32();
        *field = std::string(c.Bytes(n));
    }
    const std::size_t bodyEnd = c.pos;
    const std::uint32_t crc = c.U32();
    if (!c.ok) {
        error = "the file ends inside its header";
        return false;
    }
    if (crc != Crc32(std::string_view(data).substr(bodyStart, bodyEnd - bodyStart))) {
        error = "the header is damaged (checksum does not match)";
        return false;
    }
    // The header is taken over only once its checksum matches, and pos then stands at the first
    // frame record.
    head = std::move(h);
    pos = c.pos;
    return true;
}

// Returns an empty string when both match. The build is compared first, so if both differ only the
// build is named; the header's game string is not compared.
std::string RecordingReader::Mismatch(std::string_view build, std::string_view assets) const {
    if (head.build != build) return "recorded by build " + head.build + "; this is build " + std::string(build);
    if (head.assets != assets)
        return "recorded with other data files (assets " + head.assets + "; these are " + std::string(assets) + ")";
    return {};
}

// Returns false both at the end of the data and on damage; a stopReason that is not empty tells
// the second case. Damage is final: later calls return false without decoding again.
bool RecordingReader::Next(RecordedFrame& frame) {
    if (!stopReason.empty()) return false;
    std::string why;
    const std::size_t at = pos;
    switch (decoder.Decode(data, pos, frame, why)) {
        case FrameDecoder::Status::Frame:
            ++frames;
            return true;
        case FrameDecoder::Status::End:
            return false;
        case FrameDecoder::Status::Damaged:
            // Frames are numbered from 1 here: after three good frames, the bad one is reported as
            // frame 4.
            stopReason = "frame " + std::to_string(frames + 1) + " at byte " + std::to_string(at) + ": " + why;
            return false;
    }
    return false;
}

bool RecordingReader::Peek(RecordedFrame& frame) const {
    if (!stopReason.empty()) return false;
    // Decoding changes the decoder's previous frame, so looking ahead uses copies of the decoder
    // and the position. The reader stays where it was, and a damaged record just gives false here,
    // leaving Next to record the reason.
    FrameDecoder ahead = decoder;
    std::size_t at = pos;
    std::string why;
    return ahead.Decode(data, at, frame, why) == FrameDecoder::Status::Frame;
}

}  // namespace engine
