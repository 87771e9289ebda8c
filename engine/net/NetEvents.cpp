/*
 * Turns a list of network events into a compact byte string and back. The encoder writes a count,
 * then each event's fields in a fixed order, with variable-length integers and length-prefixed
 * strings. The decoder reads the same order through a Reader that remembers failure, so a whole
 * event can be read before checking. Either the entire input parses or no events are returned.
 */
#include "engine/net/NetEvents.h"

namespace engine {

namespace {

// Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void PutBytes(std::string& out, std::string_view s) {
    PutVarint(out, s.size());
    out.append(s);
}

// Sticky: after the first failure every read gives zero and `ok` stays false.
struct Reader {
    std::string_view data;
    std::size_t pos = 0;
    bool ok = true;

    std::uint8_t U8() {
        if (!ok || pos >= data.size()) return static_cast<std::uint8_t>(ok = false);
        return static_cast<std::uint8_t>(data[pos++]);
    }
    std::uint64_t Varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = U8();
            if (!ok) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        // Ten bytes cover 64 bits; if the tenth still announces another, the number is malformed.
        ok = false;
        return 0;
    }
    std::string Bytes() {
        const std::uint64_t n = Varint();
        // Comparing with the bytes left, rather than adding n to pos, keeps a huge n from wrapping
        // around.
        if (!ok || n > data.size() - pos) {
            ok = false;
            return {};
        }
        std::string s(data.substr(pos, static_cast<std::size_t>(n)));
        pos += static_cast<std::size_t>(n);
        return s;
    }
};

}  // namespace

std::string EncodeNetEvents(const std::vector<NetEvent>& events) {
    std::string out;
    PutVarint(out, events.size());
    for (const NetEvent& e : events) {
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
    events.clear();
    Reader r{bytes};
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
        // Checked before the casts below, so op and status hold only declared enum values. The
        // broken event is still appended, then cleared after the loop.
        if (socket > 0xFFFFFFFFu || op > static_cast<std::uint8_t>(NetOp::Close) ||
            status > static_cast<std::uint8_t>(NetStatus::Closed) || end > 1)
            r.ok = false;
        e.socket = static_cast<std::uint32_t>(socket);
        e.op = static_cast<NetOp>(op);
        e.status = static_cast<NetStatus>(status);
        e.endOfMessage = end == 1;
        e.error = r.Bytes();
        e.text = r.Bytes();
        events.push_back(std::move(e));
    }
    // Leftover bytes after the last event also count as failure.
    if (!r.ok || r.pos != bytes.size()) {
        error = "event list does not parse";
        events.clear();
        return false;
    }
    return true;
}

}  // namespace engine
