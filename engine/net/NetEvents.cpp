/*
 * Turns a list of network results into one byte string and back. Both functions walk the fields in
 * the same order, so a change to one must be mirrored in the other. The decoder accepts a list
 * only whole: one bad field discards every event.
 */
#include "engine/net/NetEvents.h"

#include "engine/util/ByteReader.h"

namespace engine {

namespace {

void PutBytes(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// A varint length, then that many bytes.
std::string GetBytes(ByteReader& r) { return std::string(r.Bytes(r.Varint())); }

}  // namespace

std::string EncodeNetEvents(const std::vector<NetEvent>& events) {
    std::string out;
    PutVarint(out, events.size());
    for (const NetEvent& e : events) {
        // With a one-byte socket varint and two empty strings, an event takes 1+1+1+1+1+1 = 6
        // bytes, the minimum the decoder's count check divides by.
        PutVarint(out, e.socket);
        out.push_back(static_cast<char>(e.op));
        out.push_back(static_cast<char>(e.status));
        out.push_back(static_cast<char>(e.endOfMessage ? 1 : 0));
        PutBytes(out, e.error);
        PutBytes(out, e.text);
    }
    return out;
}

bool DecodeNetEvents(std::string_view bytes, std::vector<NetEvent>& events, std::string& error) {
    // Cleared first, so the early return below also leaves no events.
    events.clear();
    ByteReader r{bytes};
    const std::uint64_t n = r.Varint();
    // Every event takes at least six bytes: a larger count is damage, not a list.
    if (!r.ok || n > bytes.size() / 6) {
        error = "bad event count";
        return false;
    }
    for (std::uint64_t i = 0; i < n && r.ok; ++i) {
        NetEvent e;
        const std::uint64_t socket = r.Varint();
        const std::uint8_t op = r.U8();
        const std::uint8_t status = r.U8();
        const std::uint8_t end = r.U8();
        // Checked before the casts, which would cut a wide socket number to 32 bits. Clearing ok
        // ends the loop after this pass.
        if (socket > 0xFFFFFFFFu || op > static_cast<std::uint8_t>(NetOp::Close) ||
            status > static_cast<std::uint8_t>(NetStatus::Closed) || end > 1)
            r.ok = false;
        e.socket = static_cast<std::uint32_t>(socket);
        e.op = static_cast<NetOp>(op);
        e.status = static_cast<NetStatus>(status);
        e.endOfMessage = end == 1;
        e.error = GetBytes(r);
        e.text = GetBytes(r);
        events.push_back(std::move(e));
    }
    // Leftover bytes after the last event also fail.
    if (!r.ok || r.pos != bytes.size()) {
        error = "event list does not parse";
        events.clear();
        return false;
    }
    return true;
}

}  // namespace engine
