#include <CLI/CLI.hpp>
#include <fstream>
#include <sstream>

#include "engine/platform/BuildInfo.h"
#include "protocol/Snapshot.h"
#include "server/Console.h"
#include "server/ServerConfig.h"
#include "server/ServerData.h"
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
    std::string weapons;
    std::string assets;
    app.add_option("--port", port, "port of the first match (0: any free port); the others follow")
        ->check(CLI::Range(0, 65535));
    app.add_option("--web-port", webPort, "port of the web service (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--matches", matches, "number of matches")->check(CLI::Range(1, maxMatches));
    app.add_option("--listen", listen, "address to listen on (default 127.0.0.1)");
    app.add_option("--config", configFile, "JSON configuration file");
    app.add_option("--public-address", publicAddress, "host name or address players reach this server at");
    std::string botClient;
    app.add_option("--bot-client", botClient,
                   "the game binary that fillBots runs (default: the one next to the server)");
    app.add_option("--weapons", weapons, "weapon catalogue (default: weapons.json of the game's data folder)");
    app.add_option("--assets", assets, "the game's data folder (default: found as the client finds it)");
    app.add_option("--threads", threads, "worker threads (default: one per core)")->check(CLI::Range(1, 256));
    app.set_version_flag("--version", engine::VersionLine("kestrune-server"),
                         "print the version and the source commit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;  // a bad command line, as the client
    }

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
    if (!weapons.empty()) config.weapons = weapons;
    if (!botClient.empty()) config.botClient = botClient;
    if (config.botClient.empty()) config.botClient = FindGameProgram();
    if (config.weapons.empty()) {
        engine::DataFound data = FindGameData(assets);
        if (!data) {
            ConsoleLine(data.Failure(GameDataSearch(assets)));
            return 1;
        }
        config.weapons = data.folder + "/weapons.json";
    }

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
    ConsoleLine(CapacityLine(server.Plan(), static_cast<int>(config.matches.size()), config.playerCap));
    for (const std::string& note : notes) ConsoleLine(note);
    server.Run();
    ConsoleLine("kestrune-server stopped");
    return 0;
}
