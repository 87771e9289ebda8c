#include <CLI/CLI.hpp>
#include <fstream>
#include <sstream>

#include "protocol/Snapshot.h"
#include "server/Console.h"
#include "server/ServerConfig.h"
#include "server/net/GameServer.h"

using namespace kestrune::server;
using kestrune::protocol::maxPlayersPerMatch;

int main(int argc, char** argv) {
    CLI::App app{"kestrune-server: game server and web service"};
    int port = -1;
    int webPort = -1;
    int matches = 0;
    int threads = 0;
    std::string listen;
    std::string configFile;
    std::string publicAddress;
    app.add_option("--port", port, "port of the first match (0: any free port); the others follow")
        ->check(CLI::Range(0, 65535));
    app.add_option("--web-port", webPort, "port of the web service (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--matches", matches, "number of matches")->check(CLI::Range(1, maxMatches));
    app.add_option("--listen", listen, "address to listen on (default 127.0.0.1)");
    app.add_option("--config", configFile, "JSON configuration file");
    app.add_option("--public-address", publicAddress, "host name or address players reach this server at");
    app.add_option("--threads", threads, "worker threads (default: one per core)")->check(CLI::Range(1, 256));
    CLI11_PARSE(app, argc, argv);

    ServerConfig config = DefaultConfig();
    if (!configFile.empty()) {
        std::ifstream file(configFile, std::ios::binary);
        if (!file) {
            ConsoleLine("cannot read configuration " + configFile);
            return 2;
        }
        std::stringstream text;
        text << file.rdbuf();
        ConfigResult parsed = ParseConfig(text.str(), config);
        if (!parsed) {
            ConsoleLine("bad configuration " + configFile + ": " + parsed.error());
            return 2;
        }
        config = std::move(*parsed);
    }
    if (port >= 0) {
        config.firstPort = port;
        for (MatchConfig& match : config.matches) match.port = -1;
    }
    if (webPort >= 0) config.webPort = webPort;
    if (matches > 0) SetMatchCount(config, matches);
    if (!listen.empty()) config.listen = listen;
    if (!publicAddress.empty()) config.publicAddress = publicAddress;
    if (threads > 0) config.threads = threads;

    std::vector<std::string> notes;
    if (config.playerCap > maxPlayersPerMatch) {
        notes.push_back("player cap " + std::to_string(config.playerCap) + " lowered to " +
                        std::to_string(maxPlayersPerMatch) + ": larger matches do not fit a 1024-byte snapshot");
        config.playerCap = maxPlayersPerMatch;
    }
    std::size_t listed = config.matches.size() + config.servers.size();
    if (listed < 3)
        notes.push_back("the server list has " + std::to_string(listed) +
                        " entries: clients show only lists of at least three");

    GameServer server(config);
    std::string error;
    if (!server.Open(error)) {
        ConsoleLine(error);
        return 1;
    }
    std::string first = "kestrune-server on " + config.listen + ": match ports";
    for (int matchPort : server.MatchPorts()) first += " " + std::to_string(matchPort);
    first += ", web port " + std::to_string(server.WebPort());
    ConsoleLine(first);
    for (const std::string& note : notes) ConsoleLine(note);
    server.Run();
    ConsoleLine("kestrune-server stopped");
    return 0;
}
