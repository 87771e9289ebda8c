// libFuzzer target: what a game server reads at start from files an operator edits: its JSON
// configuration and the weapon catalogue. Every input ends in a configuration or a reason, and an
// accepted configuration stays within the bounds the server relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/ServerConfig.h"
#include "server/protocol/WeaponCatalogue.h"

using namespace kestrune::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ConfigResult parsed = ParseConfig(text, DefaultConfig());
    if (parsed) {
        const ServerConfig& c = *parsed;
        if (c.matches.empty() || c.matches.size() > static_cast<std::size_t>(maxMatches)) std::abort();
        if (c.playerCap < 1 || c.connections.perAddress < 1 || c.connections.joiningPerMatch < 1) std::abort();
        for (const MatchConfig& match : c.matches)
            if (match.map < 0 || match.map > 4 || match.mode < 0 || match.mode > 1) std::abort();
    } else if (parsed.error().empty()) {
        std::abort();
    }
    auto ceilings = ReadDamagePerShot(text);
    if (ceilings)
        for (double ceiling : *ceilings)
            if (!(ceiling >= 0)) std::abort();
    return 0;
}
