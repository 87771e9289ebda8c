#include "server/ServerConfig.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "protocol/Snapshot.h"

namespace kestrune::server {

ServerConfig DefaultConfig() {
    ServerConfig config;
    SetMatchCount(config, defaultMatchCount);
    return config;
}

void SetMatchCount(ServerConfig& config, int count) {
    count = std::clamp(count, 1, maxMatches);
    while (static_cast<int>(config.matches.size()) < count) {
        MatchConfig match;
        match.map = static_cast<int>(config.matches.size()) % 5;
        config.matches.push_back(match);
    }
    config.matches.resize(static_cast<std::size_t>(count));
}

namespace {

using nlohmann::json;

// Throws json::exception on a wrong type; ParseConfig turns that into an error.
template <typename T>
void Read(const json& object, const char* key, T& target) {
    if (object.contains(key)) target = object.at(key).get<T>();
}

int Port(const json& object, const char* key, int fallback) {
    int port = fallback;
    Read(object, key, port);
    if (port < 0 || port > 65535) throw std::out_of_range(std::string(key) + " must be a port number 0-65535");
    return port;
}

void ReadLimits(const json& object, ConnectionLimits& limits) {
    Read(object, "web", limits.web);
    Read(object, "joiningPerMatch", limits.joiningPerMatch);
    Read(object, "perAddress", limits.perAddress);
    Read(object, "trusted", limits.trusted);
    if (object.contains("deadlines")) {
        const json& deadlines = object.at("deadlines");
        Read(deadlines, "request", limits.requestSeconds);
        Read(deadlines, "requestId", limits.requestIdSeconds);
        Read(deadlines, "firstState", limits.firstStateSeconds);
    }
    if (limits.web < 1 || limits.joiningPerMatch < 1 || limits.perAddress < 1)
        throw std::out_of_range("connections: web, joiningPerMatch and perAddress must be at least 1");
    for (double seconds : {limits.requestSeconds, limits.requestIdSeconds, limits.firstStateSeconds})
        if (!(seconds >= 0.1 && seconds <= 3600))
            throw std::out_of_range("connections: deadlines must be 0.1-3600 seconds");
}

}  // namespace

ConfigResult ParseConfig(std::string_view text, ServerConfig config) {
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::string("not a JSON object");
    try {
        Read(root, "listen", config.listen);
        Read(root, "publicAddress", config.publicAddress);
        config.firstPort = Port(root, "port", config.firstPort);
        config.webPort = Port(root, "webPort", config.webPort);
        Read(root, "gameLength", config.gameSeconds);
        Read(root, "countdownLength", config.countdownSeconds);
        Read(root, "playerCap", config.playerCap);
        Read(root, "threads", config.threads);
        if (root.contains("matches")) {
            const json& list = root.at("matches");
            if (list.is_number_integer()) {
                SetMatchCount(config, list.get<int>());
            } else {
                config.matches.clear();
                for (const json& entry : list) {
                    MatchConfig match;
                    match.port = entry.contains("port") ? Port(entry, "port", 0) : -1;
                    Read(entry, "map", match.map);
                    Read(entry, "mode", match.mode);
                    Read(entry, "name", match.name);
                    Read(entry, "tanks", match.tanks);
                    Read(entry, "planes", match.planes);
                    Read(entry, "fillBots", match.fillBots);
                    if (match.fillBots < -1 || match.fillBots > protocol::maxPlayersPerMatch)
                        throw std::out_of_range("fillBots must be 0-" + std::to_string(protocol::maxPlayersPerMatch));
                    if (match.map < 0 || match.map > 4) throw std::out_of_range("map must be 0-4");
                    if (match.mode < 0 || match.mode > 1) throw std::out_of_range("mode must be 0 or 1");
                    config.matches.push_back(match);
                }
                if (config.matches.empty() || config.matches.size() > maxMatches)
                    throw std::out_of_range("matches must list 1-1024 matches");
            }
        }
        if (root.contains("servers")) {
            config.servers.clear();
            for (const json& entry : root.at("servers")) {
                ListedServer server;
                Read(entry, "address", server.address);
                Read(entry, "name", server.name);
                if (server.address.empty()) throw std::out_of_range("every listed server needs an address");
                config.servers.push_back(server);
            }
        }
        if (root.contains("notices")) {
            const json& notices = root.at("notices");
            Read(notices, "english", config.noticeEnglish);
            Read(notices, "chinese", config.noticeChinese);
        }
        if (root.contains("adverts")) ReadAdverts(root.at("adverts"), config.adverts);
        if (root.contains("connections")) ReadLimits(root.at("connections"), config.connections);
        Read(root, "weapons", config.weapons);
        Read(root, "fillBots", config.fillBots);
        Read(root, "maxBots", config.maxBots);
        Read(root, "botClient", config.botClient);
        if (config.fillBots < 0 || config.fillBots > protocol::maxPlayersPerMatch)
            throw std::out_of_range("fillBots must be 0-" + std::to_string(protocol::maxPlayersPerMatch));
        if (config.maxBots < 0 || config.maxBots > 64) throw std::out_of_range("maxBots must be 0-64");
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    if (config.gameSeconds < 10 || config.gameSeconds > 3600) return std::string("gameLength must be 10-3600 seconds");
    if (config.countdownSeconds < 1 || config.countdownSeconds > 600)
        return std::string("countdownLength must be 1-600 seconds");
    if (config.playerCap < 1) return std::string("playerCap must be at least 1");
    return config;
}

}  // namespace kestrune::server
