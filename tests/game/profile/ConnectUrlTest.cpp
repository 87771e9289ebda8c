/*
 * Checks how addresses, player names and settings become the game's WebSocket and HTTP URLs. Names
 * are percent-encoded so they stay a single path segment, while a server address is either
 * accepted as host or host and port, or refused with an error. The URL builders that take an
 * address return a result that must be tested before it is read. The last test runs the same
 * building from stored settings, which its fixture empties before and after.
 */
#include <gtest/gtest.h>

#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"
#include "tests/game/match/TestSettings.h"

namespace kestrune {
namespace {

TEST(ConnectUrl, PlainNameGivesTheDocumentedUrl) {
    // The segment after the name is the alliance minus one: 1 gives 0, 2 gives 1, and 0 gives -1.
    const struct {
        const char* ip;
        const char* name;
        int alliance;
        const char* url;
    } cases[] = {
        {"127.0.0.1:8000", "Ann", 1, "ws://127.0.0.1:8000/server/Ann/0/2.5"},
        {"127.0.0.1:8000", "Bob42", 2, "ws://127.0.0.1:8000/server/Bob42/1/2.5"},
        {"localhost", "Player", 0, "ws://localhost/server/Player/-1/2.5"},
        {"[::1]:8000", "Ann", 1, "ws://[::1]:8000/server/Ann/0/2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = BuildConnectUrl(c.ip, c.name, c.alliance);
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(*url, c.url);
    }
    // The local form takes no address, so it has no error to check, and it puts an extra "/0"
    // before "/server".
    EXPECT_EQ(BuildLocalConnectUrl("Ann", 1), "ws://127.0.0.1:8000/0/server/Ann/0/2.5");
}

TEST(ConnectUrl, NameCannotChangeThePath) {
    // Encoding works on bytes, so "ë" becomes its two UTF-8 bytes C3 AB. Dots normally stay, but a
    // name of just "." or ".." would be a step in the path and is escaped; "..." is an ordinary
    // name.
    const struct {
        const char* name;
        const char* segment;
    } cases[] = {
        {"Ann Lee", "Ann%20Lee"},    {"a/b", "a%2Fb"}, {"a?b#c", "a%3Fb%23c"}, {"100%", "100%25"}, {"Zoë", "Zo%C3%AB"},
        {"a.b_c~d-e", "a.b_c~d-e"},  {"..", "%2E%2E"}, {".", "%2E"},           {"...", "..."},     {"", ""},
        {"\\x@y;z", "%5Cx%40y%3Bz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PercentEncodeSegment(c.name), c.segment);
    }
    // With its slash escaped, "../admin" is one segment that merely begins with dots, and the '?'
    // can't start a query.
    EXPECT_EQ(*BuildConnectUrl("127.0.0.1:8000", "../admin?x", 1), "ws://127.0.0.1:8000/server/..%2Fadmin%3Fx/0/2.5");
    EXPECT_EQ(BuildLocalConnectUrl("a b", 2), "ws://127.0.0.1:8000/0/server/a%20b/1/2.5");
}

TEST(ConnectUrl, ServerAddressIsOnlyHostOrHostAndPort) {
    const char* accepted[] = {"127.0.0.1", "127.0.0.1:8000", "localhost:1",          "game-1.example:65535",
                              "[::1]",     "[::1]:8000",     "[::ffff:127.0.0.1]:80"};
    for (const char* ip : accepted) {
        SCOPED_TRACE(ip);
        auto address = ParseServerAddress(ip);
        ASSERT_TRUE(address) << address.error().message;
        // An accepted address must print exactly as it was written, brackets and port included.
        EXPECT_EQ(address->ToString(), ip);
    }
    // A port is 1 to 65535 in plain digits, without sign or leading zeros, and an IPv6 host needs
    // its brackets.
    const char* refused[] = {
        "",           "host/path", "host?x",   "host#x", "user@host",   "host:",   "host:0", "host:65536",
        "host:80:81", "host:8a",   "ho st",    "[::1",   "[zz::1]",     "[]",      "[::1]x", "http://host",
        "host\n",     "::1",       "host:+80", "h%2Fx",  "host:000080", "host:080"};
    for (const char* ip : refused) {
        SCOPED_TRACE(ip);
        auto url = BuildConnectUrl(ip, "Ann", 1);
        ASSERT_FALSE(url);
        EXPECT_NE(url.error().message.find("refused server address"), std::string::npos);
        EXPECT_EQ(url.error().message.find('\n'), std::string::npos);  // one console line
        // The HTTP builders must refuse the same addresses as the game's connection does.
        EXPECT_FALSE(LobbyUrl(ip));
        EXPECT_FALSE(ServerListUrl(ip));
    }
}

TEST(WebUrls, ServicePortIs8001UnlessTheHostNamesOne) {
    // The list, notice and clock URLs all fall back to port 8001; a port in the host setting
    // replaces it.
    EXPECT_EQ(*ServerListUrl("127.0.0.1"), "http://127.0.0.1:8001/servers");
    EXPECT_EQ(*ServerListUrl("127.0.0.1:9001"), "http://127.0.0.1:9001/servers");
    EXPECT_EQ(*ServerListUrl("[::1]"), "http://[::1]:8001/servers");
    EXPECT_EQ(*NoticeUrl("127.0.0.1", false), "http://127.0.0.1:8001/server_msg_english");
    EXPECT_EQ(*NoticeUrl("127.0.0.1", true), "http://127.0.0.1:8001/server_msg_chinese");
    EXPECT_EQ(*ClockUrl("localhost:8080"), "http://localhost:8080/server_time");
    EXPECT_EQ(*LobbyUrl("127.0.0.1:8000"), "http://127.0.0.1:8000/lobby");
    EXPECT_FALSE(NoticeUrl("127.0.0.1/evil", false));
    EXPECT_FALSE(ClockUrl(""));
}

class ConnectUrlSettings : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetTestSettings(); }
    // Clears the store again so that hosts and names written here don't reach a later test in the
    // same process.
    void TearDown() override { testing::ResetTestSettings(); }
};

TEST_F(ConnectUrlSettings, UrlAndHostsComeFromTheSettings) {
    // Read before anything is stored, so these are the defaults.
    EXPECT_EQ(ServerListHostSetting(0), "127.0.0.1");
    EXPECT_EQ(ServerListHostSetting(2), "127.0.0.1");
    EXPECT_EQ(WebHostSetting(), "127.0.0.1");
    MyPlayerPrefs::SetString(serverListHostKeys[0], "127.0.0.1:9001");
    MyPlayerPrefs::SetString(serverListHostKeys[1], "localhost");
    EXPECT_EQ(ServerListHostSetting(1), "localhost");
    EXPECT_EQ(WebHostSetting(), "127.0.0.1:9001");  // the web service sits beside region 0's list
    // A web host of its own now takes precedence over region 0's list host.
    MyPlayerPrefs::SetString(webHostKey, "[::1]");
    EXPECT_EQ(WebHostSetting(), "[::1]");

    MyPlayerPrefs::SetString("ip", "127.0.0.1:8000");
    MyPlayerPrefs::SetString("playerName", "A b");
    MyPlayerPrefs::SetInt("alliance", 2);
    // The stored name goes through the same encoding, and alliance 2 again becomes 1.
    EXPECT_EQ(*ConnectUrlFromSettings(false), "ws://127.0.0.1:8000/server/A%20b/1/2.5");
    EXPECT_EQ(*ConnectUrlFromSettings(true), "ws://127.0.0.1:8000/0/server/A%20b/1/2.5");
    // Only the address changes, so the refusal below comes from its path and not from the name or
    // alliance.
    MyPlayerPrefs::SetString("ip", "127.0.0.1:8000/x");
    EXPECT_FALSE(ConnectUrlFromSettings(false));
}

}  // namespace
}  // namespace kestrune
