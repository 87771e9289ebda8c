// Fuzzes what a game server reads from its players: the connect path and the state line. A line
// that parses is written again by the client's builder and must read back; it is then applied to a
// match with another player in it, and the snapshot that answers it must still fit a client's
// 1024-byte read and be read by the client's parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/Snapshot.h"
#include "protocol/StateLine.h"
#include "server/protocol/ConnectPath.h"
#include "server/protocol/Match.h"

using namespace kestrune::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ParseConnectPath(text);
    WireResult<ClientState> parsed = ParseStateLine(text);
    if (!parsed) {
        if (parsed.error().offset > size) std::abort();
        return 0;
    }
    const std::string again = BuildStateLine(*parsed);
    if (!ParseStateLine(again)) std::abort();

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
        for (int handle : {first, second}) {
            match.Receive(handle, text, 20 + round, reply);
            if (reply.size() > maxMessageBytesOnWire) std::abort();
            if (reply != invalidFormatMessage && ParseSnapshot(reply).error) std::abort();
        }
    }
    return 0;
}
