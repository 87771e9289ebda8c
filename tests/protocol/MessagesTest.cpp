/*
 * Checks the short server messages: a classifier that sorts a text into id message, invalid-format
 * notice or snapshot, the writer and reader of id messages, and the lobby text. The id test
 * writes, classifies and parses one string in turn, so all three must agree on the format.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/Messages.h"

namespace kestrune::protocol {
namespace {

TEST(ServerMessages, ClassifiedByBarsThenInvalidFormat) {
    const struct {
        const char* message;
        ServerMessageKind kind;
    } cases[] = {
        {"4|2|1", ServerMessageKind::IdMessage},
        {"a|b|c", ServerMessageKind::IdMessage},  // two bars decide, even if the parts are not numbers
        {"||", ServerMessageKind::IdMessage},
        {"invalid format", ServerMessageKind::InvalidFormat},
        {"1|2", ServerMessageKind::Snapshot},
        {"1|2|3|4", ServerMessageKind::Snapshot},
        {"invalid format ", ServerMessageKind::Snapshot},
        // A lone player's snapshot with two bars in its score list is still a snapshot.
        {"4=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0++-1=0|-2=0|4=0+30", ServerMessageKind::Snapshot},
        {"4|2|1+", ServerMessageKind::Snapshot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ClassifyServerMessage(c.message), c.kind);
    }
}

TEST(ServerMessages, IdMessagePartsAsTheServerWritesThem) {
    for (IdMessage sent : {IdMessage{4, 2, 1}, IdMessage{idServerFull, 0, 0}, IdMessage{idClientTooOld, 5, 9}}) {
        std::string text;
        AppendIdMessage(text, sent);
        EXPECT_EQ(ClassifyServerMessage(text), ServerMessageKind::IdMessage) << text;
        auto id = ParseIdMessage(text);
        ASSERT_TRUE(id) << text;
        EXPECT_EQ(id->id, sent.id);
        EXPECT_EQ(id->mapNum, sent.mapNum);
        EXPECT_EQ(id->gameMode, sent.gameMode);
    }

    // A wrong number of parts is reported at offset 0, while a bad part is reported where it
    // starts: in "4|2|1.5" the third part begins at byte 4, and that is the offset, not the dot's.
    const struct {
        const char* message;
        std::size_t offset;
    } bad[] = {{"a|2|1", 0}, {"4|x|1", 2}, {"4|2|", 4}, {"4|2", 0}, {"4|2|1|0", 0}, {"4|2|1.5", 4}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.message);
        auto result = ParseIdMessage(c.message);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().offset, c.offset);
    }
}

// The double quotes are part of the built text, which is seven characters long here.
TEST(ServerMessages, LobbyIsEnclosedMapPlayersMode) { EXPECT_EQ(BuildLobby(2, 7, 1), "\"2|7|1\""); }

}  // namespace
}  // namespace kestrune::protocol
