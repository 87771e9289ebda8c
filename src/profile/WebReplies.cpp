/*
 * Turns the web service's short text replies into typed values and keeps no state between calls.
 * Split cuts lists at '+' and fields at '|', and numbers must fill their whole text. What does not
 * fit becomes an empty optional, a WireError or a skipped entry, depending on the reply.
 */
#include "src/profile/WebReplies.h"

#include <algorithm>
#include <charconv>

namespace kestrune {

namespace {

// Empty parts are kept, so "a||b" gives three parts and an empty text gives one. The parts point
// into the text of s, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = s.find(at);
        parts.push_back(s.substr(0, end));
        if (end == std::string_view::npos) return parts;
        s.remove_prefix(end + 1);
    }
}

std::optional<int> Integer(std::string_view s) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number within int's range: "12" passes, "12x" and "+12" do not.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

constexpr std::size_t minimumListShown = 3;

}  // namespace

std::string StripEnclosing(std::string_view body) {
    return body.size() < 2 ? std::string() : std::string(body.substr(1, body.size() - 2));
}

// There is one separator fewer than entries: "a+b" counts as 2 and is refused, "a+b+c" reaches 3.
bool ListsServers(std::string_view message) {
    return !message.empty() &&
           static_cast<std::size_t>(std::count(message.begin(), message.end(), '+')) + 1 >= minimumListShown;
}

std::vector<ListedServer> ParseServerEntries(std::string_view message) {
    std::vector<ListedServer> out;
    for (std::string_view entry : Split(message, '+')) {
        const std::vector<std::string_view> parts = Split(entry, '|');
        // "a|b+c+d|e" gives two servers, because "c" has no second field.
        if (parts.size() == 2) out.push_back({std::string(parts[0]), std::string(parts[1])});
    }
    return out;
}

WireResult<LobbyReply> ParseLobbyReply(std::string_view text) {
    const std::vector<std::string_view> parts = Split(text, '|');
    if (parts.size() < 2) return WireError{"lobby answer without players", text.size()};
    LobbyReply reply;
    // Each step needs the one before: a bad map index leaves the rest of the row as it was.
    const std::optional<int> map = Integer(parts[0]);
    // A reply such as "x|5" is no error: it comes back with the fields as LobbyReply starts them.
    if (map && *map >= 0 && *map < lobbyMapCount) {
        reply.map = map;
        reply.players = std::string(parts[1]);
        if (parts.size() >= 3) reply.mode = Integer(parts[2]);
    }
    return reply;
}

WireResult<std::string> ParseNoticeReply(std::string_view body) {
    // Without its two enclosing characters there is no notice.
    if (body.size() < 2) return WireError{"notice reply too short", body.size()};
    return std::string(body.substr(1, body.size() - 2));
}

std::optional<std::string> PopupLink(const std::string& text) {
    const std::size_t start = text.find("http");
    if (start == std::string::npos) return std::nullopt;
    // Two spaces end the link, one does not: "see httpA  now" gives "httpA".
    const std::size_t end = text.find("  ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<std::int64_t> ParseServerTime(std::string_view body) {
    // "1700.25" is cut to "1700"; without a point the whole body is used.
    std::string_view whole = body.substr(0, body.find('.'));
    // The runtime's integer parse allows surrounding white space and a leading "+".
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!whole.empty() && isSpace(whole.front())) whole.remove_prefix(1);
    while (!whole.empty() && isSpace(whole.back())) whole.remove_suffix(1);
    // from_chars takes no plus sign, so "+5" loses it here, while "+-5" keeps it and is refused.
    if (whole.size() > 1 && whole.front() == '+' && whole[1] != '-') whole.remove_prefix(1);
    std::int64_t t = 0;
    const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), t);
    if (whole.empty() || error != std::errc() || end != whole.data() + whole.size()) return std::nullopt;
    return t;
}

}  // namespace kestrune
