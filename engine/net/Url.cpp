/*
 * Turns the text of a ws or http address into a Url, or into a message saying why it was refused.
 * ParseUrl works from left to right: it cuts off the scheme, splits the remainder into authority
 * and tail, takes host and port from the authority, then checks the tail and builds the request
 * target from it. A failed check leaves at once through Fail, so a half-filled Url never reaches
 * the caller. HostHeader goes the other way and joins host and port again.
 */
#include "engine/net/Url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace engine {
namespace {

UrlResult Fail(std::string_view why) {
    std::string text = "invalid URL: ";
    text += why;
    return UrlResult{std::nullopt, std::move(text)};
}

bool IsNameChar(char c) {
    // The cast matters: std::isalnum is undefined for a negative value, which a char above 0x7f
    // may be.
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '.' || c == '_';
}

// Bytes that would end or split an HTTP request line, or start a fragment the server never sees.
bool BreaksRequestLine(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f || c == '#';
}

}  // namespace

std::string Url::HostHeader() const {
    // Appends rather than operator+ chains: g++ 12 warns falsely (-Wrestrict) on those here.
    std::string out;
    // Host "::1" with port 8080 gives "[::1]:8080"; with port 80 it gives "[::1]".
    if (ipv6) out += '[';
    out += host;
    if (ipv6) out += ']';
    if (port != 80) {
        out += ':';
        out += std::to_string(port);
    }
    return out;
}

UrlResult ParseUrl(std::string_view text) {
    std::size_t sep = text.find("://");
    if (sep == std::string_view::npos) return Fail("no scheme");
    std::string scheme(text.substr(0, sep));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "ws" && scheme != "http") return Fail("unsupported scheme");

    std::string_view rest = text.substr(sep + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) return Fail("user information is not accepted");

    Url url;
    url.scheme = scheme;
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return Fail("unclosed IPv6 bracket");
        // Copied because inet_pton needs a null-terminated string, which a view does not promise.
        std::string literal(authority.substr(1, close - 1));
        std::array<unsigned char, 16> bytes{};
        if (literal.empty() || inet_pton(AF_INET6, literal.c_str(), bytes.data()) != 1) return Fail("bad IPv6 address");
        url.host = literal;
        url.ipv6 = true;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return Fail("unexpected text after the IPv6 address");
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        std::size_t colon = authority.find(':');
        std::string_view host = authority.substr(0, colon);
        if (host.empty()) return Fail("no host");
        if (!std::all_of(host.begin(), host.end(), IsNameChar)) return Fail("bad host name");
        url.host = std::string(host);
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (hasPort) {
        unsigned value = 0;
        // from_chars stops at the first character that is not a digit: for "80a" end points at the
        // 'a', so the comparison with the end of the text catches it.
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || value == 0 ||
            value > 65535)
            return Fail("bad port");
        url.port = static_cast<std::uint16_t>(value);
    }

    if (std::any_of(tail.begin(), tail.end(), BreaksRequestLine))
        return Fail("the path holds a space, a control character or a fragment");
    url.target.clear();
    // A request target has to begin with a slash: "?x=1" becomes "/?x=1", and an empty tail
    // becomes "/".
    if (tail.empty() || tail.front() == '?') url.target += '/';
    url.target += tail;
    return UrlResult{std::move(url), {}};
}

}  // namespace engine
