/*
 * Covers how received text is cut and decoded. A message is split into pieces of at most 1024
 * bytes, the queue hands out one piece per read in order of arrival, and each piece is decoded by
 * itself, so a character lying across a cut is lost.
 */
#include <gtest/gtest.h>

#include "src/match/ReceiveText.h"

namespace kestrune {
namespace {

const std::string replacement = "\xEF\xBF\xBD";

TEST(ReceiveText, LongMessageIsReadIn1024BytePieces) {
    // An empty message still gives one empty piece, and an exact multiple such as 2048 gives no
    // empty piece at the end.
    const struct {
        std::size_t length;
        std::vector<std::size_t> pieces;
    } cases[] = {{0, {0}}, {5, {5}}, {1024, {1024}}, {1025, {1024, 1}}, {1500, {1024, 476}}, {2048, {1024, 1024}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string message(c.length, 'x');
        std::vector<std::size_t> sizes;
        for (auto piece : ReceivePieces(message)) sizes.push_back(piece.size());
        EXPECT_EQ(sizes, c.pieces);
    }
}

TEST(ReceiveText, QueueGivesOnePiecePerReadAndTheRestBeforeTheNextMessage) {
    ReceiveQueue queue;
    EXPECT_FALSE(queue.Read());
    queue.Push(std::string(1500, 'a'));
    queue.Push("4|2|1");
    EXPECT_EQ(queue.Read(), std::string(1024, 'a'));
    EXPECT_EQ(queue.Read(), std::string(476, 'a'));
    EXPECT_EQ(queue.Read(), "4|2|1");
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Read());
}

TEST(ReceiveText, CharacterSplitAt1024BecomesReplacementCharacters) {
    // "€" is E2 82 AC; its first byte ends the first piece.
    ReceiveQueue queue;
    // 1023 letters and E2 fill the first piece. The second starts with 82 and AC, which are
    // invalid alone and become one replacement each.
    queue.Push(std::string(1023, 'a') + "\xE2\x82\xAC" + "b");
    EXPECT_EQ(queue.Read(), std::string(1023, 'a') + replacement);
    EXPECT_EQ(queue.Read(), replacement + replacement + "b");

    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"whole characters stay", "Zo\xC3\xAB \xE6\x88\x98", "Zo\xC3\xAB \xE6\x88\x98"},
        {"cut two-byte character", "a\xC3", "a" + replacement},
        {"cut four-byte character", "\xF0\x9F\x98", replacement},
        {"stray continuation bytes", "\x80\xBF", replacement + replacement},
        {"overlong form", "\xC0\xAF", replacement + replacement},
        {"encoded surrogate", "\xED\xA0\x80", replacement},
    };
    // The number of replacements matters: a cut F0 9F 98 gives one for three bytes, the overlong
    // C0 AF one for each byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeReceivedPiece(c.bytes), c.text);
    }
    EXPECT_EQ(DecodeReceivedPiece(std::string(1500, 'z')).size(), receiveBufferSize);
}

}  // namespace
}  // namespace kestrune
