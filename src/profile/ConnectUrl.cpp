/*
 * Turns host text, a player name and a side into the URLs the client opens. Builders given a host
 * pass it through ParseServerAddress first, and a refusal goes back to the caller as an error in
 * place of a URL. An accepted address is written out again by ToString, and the parts of the game
 * server path are percent-encoded one at a time. The functions share no changing state and need no
 * order of calls.
 */
#include "src/profile/ConnectUrl.h"

#include <cstdint>

#include "protocol/Messages.h"
#include "protocol/WireNumbers.h"

namespace kestrune {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value came from the network; control characters would split or garble the console line.
WireError Refused(std::string_view text, std::string_view why) {
    std::string shown;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as
    // below 0x20 and show as "?".
    for (char c : text) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return WireError{"refused server address \"" + shown + "\": " + std::string(why), 0};
}

}  // namespace

std::string ServerAddress::ToString() const { return port ? host + ":" + std::to_string(*port) : host; }

// Splits the text into a host and a rest that still begins with the colon, so both host forms
// share one port check. "play:8001" gives host "play" and port 8001; "play" leaves the port empty
// for the caller to decide.
WireResult<ServerAddress> ParseServerAddress(std::string_view text) {
    if (text.empty()) return Refused(text, "it is empty");
    ServerAddress address;
    std::string_view rest;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return Refused(text, "the IPv6 literal has no closing bracket");
        const std::string_view literal = text.substr(1, close - 1);
        bool colon = false;
        for (char c : literal) {
            if (!IsHex(c) && c != ':' && c != '.') return Refused(text, "the IPv6 literal holds other characters");
            colon = colon || c == ':';
        }
        // At least one colon is required, so "[12]" is refused although its characters are all
        // allowed.
        if (!colon || literal.size() > 45) return Refused(text, "the IPv6 literal is malformed");
        address.host = std::string(text.substr(0, close + 1));
        rest = text.substr(close + 1);
    } else {
        // The first colon ends the host, so an IPv6 address without brackets fails: "::1" has an
        // empty host, and "fe80::1" leaves ":1" as its port digits.
        const std::size_t colon = text.find(':');
        const std::string_view host = text.substr(0, colon);
        if (host.empty()) return Refused(text, "the host is empty");
        if (host.size() > 253) return Refused(text, "the host is too long");
        for (char c : host) {
            if (!IsAlpha(c) && !IsDigit(c) && c != '.' && c != '-') {
                return Refused(text, "a host holds only letters, digits, \".\" and \"-\"");
            }
        }
        address.host = std::string(host);
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (!rest.empty()) {
        const std::string_view digits = rest.substr(1);
        // The order of the tests matters, as front() needs a non-empty view. A lone ":" and text
        // straight after a closing bracket both fail here. Five digits at most keep the number
        // small; ":70000" passes this line and is refused by the range check below.
        bool ok = rest.front() == ':' && !digits.empty() && digits.size() <= 5 && digits.front() != '0';
        for (char c : digits) ok = ok && IsDigit(c);
        const auto port = ok ? protocol::ParseInt(digits) : std::nullopt;
        if (!port || *port < 1 || *port > 65535) return Refused(text, "the port is not a number from 1 to 65535");
        address.port = *port;
    }
    return address;
}

// Works byte by byte, so a UTF-8 character becomes several escapes: "é" gives "%C3%A9". A "/" in
// the segment becomes "%2F" and cannot start a new segment.
std::string PercentEncodeSegment(std::string_view segment) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const bool dotsOnly = segment == "." || segment == "..";
    std::string out;
    out.reserve(segment.size());
    for (char c : segment) {
        const bool unreserved = IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved && !dotsOnly) {
            out += c;
        } else {
            // Unsigned, so that both halves index hex within 0 to 15: 0xC3 gives 12 and 3, written
            // "C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

namespace {

std::string ServerPath(std::string_view playerName, int alliance) {
    // The side is sent one below the menu's value; 64 bits keep the lowest value from wrapping.
    const std::int64_t side = static_cast<std::int64_t>(alliance) - 1;
    return "/server/" + PercentEncodeSegment(playerName) + "/" + PercentEncodeSegment(std::to_string(side)) + "/" +
           PercentEncodeSegment(protocol::protocolVersion);
}

WireResult<std::string> WebServiceUrl(std::string_view host, std::string_view path) {
    auto address = ParseServerAddress(host);
    if (!address) return address.error();
    if (!address->port) address->port = webServicePort;
    return "http://" + address->ToString() + std::string(path);
}

}  // namespace

// No port is filled in here, unlike for the web service; without one, the ws scheme's own default
// applies.
WireResult<std::string> BuildConnectUrl(std::string_view ip, std::string_view playerName, int alliance) {
    auto address = ParseServerAddress(ip);
    if (!address) return address.error();
    return "ws://" + address->ToString() + ServerPath(playerName, alliance);
}

// Host and port are constants, so nothing can be refused and a plain string is returned.
std::string BuildLocalConnectUrl(std::string_view playerName, int alliance) {
    return "ws://" + std::string(developmentServerHost) + ":" + std::to_string(developmentServerPort) + "/0" +
           ServerPath(playerName, alliance);
}

WireResult<std::string> ServerListUrl(std::string_view regionHost) { return WebServiceUrl(regionHost, "/servers"); }

WireResult<std::string> NoticeUrl(std::string_view webHost, bool chinese) {
    return WebServiceUrl(webHost, chinese ? "/server_msg_chinese" : "/server_msg_english");
}

WireResult<std::string> ClockUrl(std::string_view webHost) { return WebServiceUrl(webHost, "/server_time"); }

// Keeps the address as listed, without the web service's default port, so it names the same host
// as the game connection.
WireResult<std::string> LobbyUrl(std::string_view serverAddress) {
    auto address = ParseServerAddress(serverAddress);
    if (!address) return address.error();
    return "http://" + address->ToString() + "/lobby";
}

}  // namespace kestrune
