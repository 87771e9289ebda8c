/*
 * Tells the kinds of server message apart, and writes and reads the short "|"-separated ones.
 * Classification only counts characters, so a message taken for an id message can still fail in
 * ParseIdMessage, which checks the parts.
 */
#include "protocol/Messages.h"

#include <cstddef>

#include "protocol/FieldReader.h"
#include "protocol/WireNumbers.h"

namespace kestrune::protocol {

ServerMessageKind ClassifyServerMessage(std::string_view message) {
    // "3|1|0" counts two bars and no plus, so it is an id message; so is "a|b|c", which the parser
    // then refuses.
    std::size_t bars = 0, pluses = 0;
    for (char c : message) {
        bars += c == '|';
        pluses += c == '+';
    }
    // A snapshot can hold exactly two "|" too (a lone player: "-1=0|-2=0|4=0" and nothing else with
    // one), but it always has "+" between its sections, which an id message never has.
    if (bars == 2 && pluses == 0) return ServerMessageKind::IdMessage;
    if (message == invalidFormatMessage) return ServerMessageKind::InvalidFormat;
    return ServerMessageKind::Snapshot;
}

void AppendIdMessage(std::string& out, const IdMessage& message) {
    AppendInteger(out, message.id);
    out.push_back('|');
    AppendInteger(out, message.mapNum);
    out.push_back('|');
    AppendInteger(out, message.gameMode);
}

// Only the form is checked, not the range: negative ids must pass, since -2 and -3 carry refusals.
// The first bad part gives the error, with its own offset.
WireResult<IdMessage> ParseIdMessage(std::string_view message) {
    const std::vector<Field> parts = SplitFields(message, '|');
    if (parts.size() != 3) {
        return WireError{"an id message has three parts, this one " + std::to_string(parts.size()), 0};
    }
    int values[3] = {};
    static constexpr const char* names[3] = {"id", "map", "mode"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = ParseInt(parts[i].text);
        if (!value) {
            return WireError{
                std::string("the ") + names[i] + " \"" + std::string(parts[i].text) + "\" is not an integer",
                parts[i].offset};
        }
        values[i] = *value;
    }
    return IdMessage{values[0], values[1], values[2]};
}

// Map 2 with 5 players in mode 1 gives "2|5|1", the quotes included.
std::string BuildLobby(int map, int players, int mode) {
    std::string out = "\"";
    AppendInteger(out, map);
    out.push_back('|');
    AppendInteger(out, players);
    out.push_back('|');
    AppendInteger(out, mode);
    out.push_back('"');
    return out;
}

}  // namespace kestrune::protocol
