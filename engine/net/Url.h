#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A parsed ws:// or http:// address. Paths are taken as they are: whoever builds the URL encodes it.
struct Url {
    std::string scheme;  // "ws" or "http", lower case
    std::string host;    // a name, an IPv4 address or an IPv6 address without its brackets
    std::uint16_t port = 80;
    std::string target = "/";  // path and query, as sent in the request line
    bool ipv6 = false;

    // The Host header: the host, bracketed when IPv6, with the port unless it is the default.
    std::string HostHeader() const;
};

struct UrlResult {
    std::optional<Url> url;
    std::string error;  // empty when url is set
    bool ok() const { return url.has_value(); }
    explicit operator bool() const { return ok(); }
};

// Accepts "scheme://host[:port][/path][?query]" for the schemes ws and http only. Refuses user
// information, fragments, and any byte in the path that would break the request line (controls,
// spaces, DEL), so text built from outside input cannot smuggle headers.
UrlResult ParseUrl(std::string_view text);

}  // namespace engine
