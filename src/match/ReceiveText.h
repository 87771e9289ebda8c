#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The game reads at most 1024 bytes per receive. A longer server message is taken in 1024-byte
// pieces, one per receive, each handled as a message of its own; a piece may end or start inside a
// multi-byte character.

namespace kestrune {

inline constexpr std::size_t receiveBufferSize = 1024;

// The pieces one message is read in, in order; an empty message is one empty piece.
std::vector<std::string_view> ReceivePieces(std::string_view message);

// The text of one piece: UTF-8 with every malformed or cut sequence replaced by U+FFFD.
std::string DecodeReceivedPiece(std::string_view bytes);

// Messages as they arrive, read back one piece per receive: the rest of a long message comes before
// the next message.
class ReceiveQueue {
public:
    void Push(std::string message);
    bool Empty() const { return messages.empty(); }
    // The next piece, decoded; nothing when no message is waiting.
    std::optional<std::string> Read();

private:
    std::deque<std::string> messages;
    std::size_t readOffset = 0;  // into the front message
};

}  // namespace kestrune
