// libFuzzer target: the client's web replies as the HTTP client hands their bodies over: the server
// list (logged, parsed into rows, each address turned into its lobby URL), a server's lobby answer,
// the notice (stripped for drawing, its link taken) and the clock. Every input must end in a value
// or an error; what is accepted keeps the shape the menus rely on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/WebReplies.h"

namespace {

using namespace kestrune;

void ServerList(std::string_view body) {
    const std::string message = StripEnclosing(body);
    engine::Log::Write(message);
    engine::Log::Clear();
    if (!ListsServers(message)) return;
    std::size_t rows = 0;
    for (const ListedServer& server : ParseServerEntries(message)) {
        if (server.address.find_first_of("+|") != std::string::npos ||
            server.name.find_first_of("+|") != std::string::npos)
            std::abort();
        if (engine::HasControls(engine::StripControls(server.name))) std::abort();
        // The browser asks every row's server for its lobby; a handful is enough to reach the checks.
        if (++rows <= 8)
            if (auto url = LobbyUrl(server.address); url && !ParseServerAddress(server.address)) std::abort();
    }
}

void Lobby(std::string_view body) {
    const auto lobby = ParseLobbyReply(StripEnclosing(body));
    if (!lobby) return;
    if (lobby->map && (*lobby->map < 0 || *lobby->map >= lobbyMapCount)) std::abort();
    if (!lobby->map && (!lobby->players.empty() || lobby->mode)) std::abort();
}

void Notice(std::string_view body) {
    const auto notice = ParseNoticeReply(body);
    if (!notice) {
        if (body.size() >= 2 || notice.error().message.empty()) std::abort();
        return;
    }
    if (notice->size() + 2 != body.size()) std::abort();
    const std::string shown = engine::StripControls(*notice, true);
    if (auto link = PopupLink(shown); link && (link->rfind("http", 0) != 0 || link->find("  ") != std::string::npos))
        std::abort();
}

void Clock(std::string_view body) {
    // What the clock accepts is a whole number that reads back the same from its decimal form.
    if (auto t = ParseServerTime(body); t && ParseServerTime(std::to_string(*t)) != t) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::Log::SetEcho(false), true);
    (void)quiet;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    ServerList(body);
    Lobby(body);
    Notice(body);
    Clock(body);
    return 0;
}
