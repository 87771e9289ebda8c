/*
 * Runs ParseUrl over two tables: URLs that must split into the expected parts, and strings that
 * must be refused with an error starting "invalid URL: ". A new case is one more row.
 */
#include "engine/net/Url.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// host holds an IPv6 address without its brackets, while hostHeader has them again and names the
// port only in the rows where it is not 80.
struct GoodUrl {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
    const char* hostHeader;
};

// A missing path becomes "/", also in front of a query: "?region=1" gives "/?region=1". The scheme
// is lowercased, but the host keeps its case.
const GoodUrl goodUrls[] = {
    {"ws://127.0.0.1:8000/server/Ann/0/2.5", "ws", "127.0.0.1", 8000, "/server/Ann/0/2.5", "127.0.0.1:8000"},
    {"http://example.org/servers", "http", "example.org", 80, "/servers", "example.org"},
    {"http://[::1]:8001/server_time", "http", "::1", 8001, "/server_time", "[::1]:8001"},
    {"WS://Game-Host_2.example", "ws", "Game-Host_2.example", 80, "/", "Game-Host_2.example"},
    {"http://host:8001?region=1", "http", "host", 8001, "/?region=1", "host:8001"},
    {"http://host/a%20b/c?d=e&f", "http", "host", 80, "/a%20b/c?d=e&f", "host"},  // kept as given
    {"ws://host/server/\xe5\x90\x8d/1/2.5", "ws", "host", 80, "/server/\xe5\x90\x8d/1/2.5", "host"},
    {"http://[2001:db8::7]/", "http", "2001:db8::7", 80, "/", "[2001:db8::7]"},
};

// Ports 0 and 65536 lie just outside the valid range. A line break in the path would otherwise end
// the request line and start a header.
const char* const badUrls[] = {
    "",
    "127.0.0.1:8000/lobby",  // no scheme
    "ftp://host/file",
    "wss://host/",  // no TLS here
    "https://host/",
    "ws:/host/",
    "ws://",
    "ws://:8000/",
    "ws://host:0/",
    "ws://host:65536/",
    "ws://host:80x/",
    "ws://host:/",
    "ws://host:-1/",
    "ws://user:secret@host/",
    "ws://[::1/",
    "ws://[not-an-address]/",
    "ws://[::1]x/",
    "ws://ho st/",
    "ws://host/a b",
    "ws://host/a\r\nX-Injected: 1",
    "ws://host/a\tb",
    "ws://host/page#part",
    "http://host/\x7f",
};

}  // namespace

TEST(Url, ParsesHostPortAndTarget) {
    for (const GoodUrl& c : goodUrls) {
        SCOPED_TRACE(c.text);
        UrlResult r = ParseUrl(c.text);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.url->scheme, c.scheme);
        EXPECT_EQ(r.url->host, c.host);
        EXPECT_EQ(r.url->port, c.port);
        EXPECT_EQ(r.url->target, c.target);
        EXPECT_EQ(r.url->HostHeader(), c.hostHeader);
    }
}

TEST(Url, RefusesOtherSchemesMalformedAuthoritiesAndUnsafePaths) {
    for (const char* text : badUrls) {
        // PrintToString shows control characters as escapes, which keeps failure messages
        // readable.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        UrlResult r = ParseUrl(text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error.rfind("invalid URL: ", 0), 0u) << r.error;
    }
}
