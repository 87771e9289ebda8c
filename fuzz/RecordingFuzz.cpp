// libFuzzer target: the recording reader on arbitrary bytes. Every input must end in frames, a
// clean end or a reason; a crash, a hang, a sanitizer report or a huge allocation is a bug.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/InputRecording.h"
#include "engine/net/NetEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::RecordingReader reader;
    std::string error;
    if (!reader.OpenBytes(std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
    // Whatever frames the reader accepts, the encoder must write back to the same frames.
    engine::FrameEncoder encoder;
    engine::FrameDecoder decoder;
    std::string bytes;
    engine::RecordedFrame frame, again;
    while (reader.Next(frame)) {
        bytes.clear();
        encoder.Encode(frame, bytes);
        std::size_t pos = 0;
        if (decoder.Decode(bytes, pos, again, error) != engine::FrameDecoder::Status::Frame) std::abort();
        if (again.input.keys != frame.input.keys || again.input.typed != frame.input.typed ||
            again.input.touches.size() != frame.input.touches.size() || again.screenWidth != frame.screenWidth ||
            again.network != frame.network)
            std::abort();
        // A frame's network results: read whole or refused, and what is read writes back the same.
        std::vector<engine::NetEvent> events;
        if (engine::DecodeNetEvents(frame.network, events, error) && engine::EncodeNetEvents(events) != frame.network)
            std::abort();
    }
    return 0;
}
