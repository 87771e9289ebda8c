// Fuzzes what a game server reads from its players: the connect path and the state line. A line
// that parses is applied to a match with another player in it, and the snapshot that answers it
// must still fit a client's 1024-byte read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/protocol/ConnectPath.h"
#include "server/protocol/Match.h"
#include "server/protocol/StateLine.h"

using namespace kestrune::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ParseConnectPath(text);
    Result<ClientState> parsed = ParseStateLine(text);
    if (!parsed) {
        if (parsed.position > size) std::abort();
        return 0;
    }
    MatchSettings settings;
    settings.tanks = 4;
    settings.planes = 2;
    settings.damagePerShot.assign(maxWeaponId + 1, 100.0);  // damage claims reach the checks
    Match match(settings, 0);
    ConnectRequest a{-1, std::string(text.substr(0, 40)), 0, "2.5"};
    ConnectRequest b{-1, "\xE5\x90\x8D\xE5\xAD\x97", 1, "2.5"};
    int first = match.Open(a, "fuzz");
    int second = match.Open(b, "fuzz");
    std::string reply;
    match.Receive(first, "requestId", 20, reply);
    match.Receive(second, "requestId", 20, reply);
    for (int round = 0; round < 2; ++round) {
        match.Receive(first, text, 20 + round, reply);
        if (reply.size() > maxMessageBytesOnWire) std::abort();
        match.Receive(second, text, 20 + round, reply);
        if (reply.size() > maxMessageBytesOnWire) std::abort();
    }
    return 0;
}
