/*
 * Splits long messages into receive-sized pieces and decodes each piece by itself. ReceiveQueue
 * does this lazily, keeping an offset into its front message between reads.
 */
#include "src/match/ReceiveText.h"

#include <algorithm>
#include <utility>

#include "src/profile/CustomFunctions.h"

namespace kestrune {

std::vector<std::string_view> ReceivePieces(std::string_view message) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    do {
        // The pieces are views into the message, which must outlive them. 2500 bytes give 1024,
        // 1024 and 452; exactly 2048 give two pieces, with no empty one after them.
        pieces.push_back(message.substr(at, receiveBufferSize));
        at += receiveBufferSize;
    } while (at < message.size());
    return pieces;
}

std::string DecodeReceivedPiece(std::string_view bytes) {
    return CustomFunctions::ConvertToUtf8(bytes.substr(0, receiveBufferSize));
}

void ReceiveQueue::Push(std::string message) { messages.push_back(std::move(message)); }

std::optional<std::string> ReceiveQueue::Read() {
    if (messages.empty()) return std::nullopt;
    const std::string& front = messages.front();
    const std::size_t length = std::min(receiveBufferSize, front.size() - readOffset);
    // Decoded into its own string before the front message is removed, since the view points into
    // that message.
    std::string text = DecodeReceivedPiece(std::string_view(front).substr(readOffset, length));
    readOffset += length;
    // An empty message satisfies this at once, so it is returned as empty text and removed,
    // distinct from the nullopt of an empty queue.
    if (readOffset >= front.size()) {
        messages.pop_front();
        readOffset = 0;
    }
    return text;
}

}  // namespace kestrune
