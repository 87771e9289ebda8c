/*
 * Turns the command line and an optional JSON file into one ServerConfig, opens the game server
 * and the admin port with it, and blocks in the server's loop until that ends. Settings are
 * layered: defaults, then the file, then the options, then the role, which has the last word on
 * the web port and the matches. The registry and the Agones client are optional and reach the
 * server through callbacks that hold references to main's locals. Ports are opened and callbacks
 * set before NotifyReady and Run; afterwards the helpers are stopped while the server object still
 * exists.
 */
#include <CLI/CLI.hpp>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/platform/BuildInfo.h"
#include "protocol/Snapshot.h"
#include "server/Console.h"
#include "server/ServerConfig.h"
#include "server/ServerData.h"
#include "server/net/GameServer.h"
#include "server/ops/AdminServer.h"
#include "server/ops/Agones.h"
#include "server/ops/Metrics.h"
#include "server/ops/Registry.h"
#include "server/ops/Systemd.h"

using namespace kestrune::server;
using kestrune::protocol::maxPlayersPerMatch;

namespace {

// nullopt means the file could not be opened; an empty file gives an empty string, which callers
// pass on to the parser. Binary mode keeps the bytes as they are on disk.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Builds one scrape from three sources: the server's state, its match list, and the connection
// counts, which are copied into the server's own ServerMetrics before rendering. `registry` may be
// null, which reports it as unused; a registry that is there but not connected shows as used and
// not connected.
std::string MetricsText(GameServer& server, const std::string& role, int region, const Registry* registry) {
    MetricsView view;
    view.ready = server.Ready();
    view.draining = server.Draining();
    view.version = std::string(engine::ThisBuild().version);
    if (!engine::ThisBuild().commit.empty())
        view.version += "+" + std::string(engine::ThisBuild().commit.substr(0, 12));
    view.role = role;
    view.region = region;
    view.registryUsed = registry != nullptr;
    view.registryConnected = registry && registry->Connected();
    // Refusals during a drain are counted per match, not in ConnectionCounts, so they are summed
    // over the matches here and added to the refusal metrics under their own label below.
    long long refusedDraining = 0;
    for (const MatchStatus& match : server.Matches()) {
        view.matches.push_back({match.port, match.name, match.players, match.cap, match.connections});
        refusedDraining += match.refusals.draining;
    }
    // The connection counts live with the admission; they are brought up to date at each scrape.
    ServerMetrics& metrics = server.Metrics();
    ConnectionCounts counts = server.Counts();
    metrics.connections["web_request"] = counts.webRequests;
    metrics.connections["game_request"] = counts.gameRequests;
    metrics.connections["awaiting_request_id"] = counts.awaitingRequestId;
    metrics.connections["awaiting_first_state"] = counts.awaitingFirstState;
    metrics.connections["playing"] = counts.playing;
    // Labels are paired with Refusal values by index, so this order has to follow the enum's. The
    // assert catches a missing or extra label, but not two that are swapped.
    static constexpr const char* reasons[] = {"web_full",  "match_busy", "address_cap",    "no_game",
                                              "too_large", "deadline",   "client_too_old", "match_full"};
    static_assert(std::size(reasons) == static_cast<std::size_t>(Refusal::Count));
    for (std::size_t i = 0; i < counts.refused.size(); ++i)
        metrics.refusals[reasons[i]] = static_cast<long long>(counts.refused[i]);
    metrics.refusals["draining"] = refusedDraining;
    DescriptorCounts(view.descriptorsUsed, view.descriptorsAllowed);
    return RenderMetrics(metrics, view);
}

// Pings systemd's watchdog while the server's event loop turns; nothing when systemd asked for none.
class Watchdog {
public:
    // With no interval the thread is never started, and the destructor then finds nothing to join.
    // `server` is kept by reference and read from the thread, so it has to outlive this object.
    explicit Watchdog(const GameServer& server) {
        auto interval = WatchdogInterval();
        if (interval.count() <= 0) return;
        thread = std::thread([this, interval, &server] {
            std::unique_lock lock(mutex);
            while (!stop) {
                // A loop stuck for seconds gets no ping, so systemd restarts the process.
                if (server.SecondsSinceHeartbeat() < 5) NotifyWatchdog();
                // The wait releases the mutex and ends at the interval or as soon as `stop` is
                // set, so shutting down does not have to sit out a whole interval.
                wake.wait_for(lock, interval, [this] { return stop; });
            }
        });
    }
    ~Watchdog() {
        {
            // `stop` is set under the mutex so that the change cannot fall between the thread's
            // check of it and its going to sleep, where the wake-up would be lost.
            std::lock_guard lock(mutex);
            stop = true;
            wake.notify_all();
        }
        if (thread.joinable()) thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestrune-server: game server and web service"};
    // These starting values mean "not given" and lie outside what each option accepts: -1 where 0
    // is a real setting (any free port, no drain wait, region 0), 0 where the range begins at 1.
    // Only options that were given override the configuration below.
    int port = -1;
    int webPort = -1;
    int matches = 0;
    int threads = 0;
    int drainSeconds = -1;
    int region = -1;
    std::string listen;
    std::string configFile;
    std::string publicAddress;
    std::string adminListen;
    std::string role = "both";
    std::string registryUrl;
    std::string logFile;
    std::string logFormat = "text";
    std::string logLevel = "info";
    std::string weapons;
    std::string assets;
    app.add_option("--port", port, "port of the first match (0: any free port); the others follow")
        ->check(CLI::Range(0, 65535));
    app.add_option("--web-port", webPort, "port of the web service (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--matches", matches, "number of matches")->check(CLI::Range(1, maxMatches));
    app.add_option("--listen", listen, "address to listen on (default 127.0.0.1)");
    app.add_option("--config", configFile, "JSON configuration file (SIGHUP reloads its lists)");
    app.add_option("--public-address", publicAddress, "host name or address players reach this server at");
    std::string botClient;
    app.add_option("--bot-client", botClient,
                   "the game binary that fillBots runs (default: the one next to the server)");
    app.add_option("--weapons", weapons, "weapon catalogue (default: weapons.json of the game's data folder)");
    app.add_option("--assets", assets, "the game's data folder (default: found as the client finds it)");
    app.add_option("--threads", threads, "worker threads (default: the CPUs this process may use)")
        ->check(CLI::Range(1, 256));
    app.add_option("--admin-listen", adminListen,
                   "HOST:PORT of /healthz, /readyz and /metrics (default 127.0.0.1:0, any free port; off: none)");
    app.add_option("--drain-seconds", drainSeconds, "longest wait for running games on SIGTERM (default 60)")
        ->check(CLI::Range(0, 3600));
    app.add_option("--role", role, "match, web or both (default: both, one process without a registry)")
        ->check(CLI::IsMember({"match", "web", "both"}));
    app.add_option("--registry", registryUrl, "redis://HOST:PORT of the region's registry");
    app.add_option("--region", region, "region of the registry: 0, 1 or 2")->check(CLI::Range(0, 2));
    app.add_option("--log", logFile, "also write the log to this file (appended)");
    app.add_option("--log-format", logFormat, "text or json (one object a line)")
        ->check(CLI::IsMember({"text", "json"}));
    app.add_option("--log-level", logLevel, "debug, info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
    app.set_version_flag("--version", engine::VersionLine("kestrune-server"),
                         "print the version and the source commit");
    try {
        // CLI11 reports --help and --version by throwing Success, which derives from ParseError.
        // It therefore has to be caught first, or asking for help would exit with 2.
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;  // a bad command line, as the client
    }

    LogSettings log;
    log.file = logFile;
    log.json = logFormat == "json";
    // The result needs no check, since the option accepts only the four level names.
    ParseLogLevel(logLevel, log.level);
    std::string error;
    // The console comes before the configuration is read, so that errors in the file already go
    // through the log settings. Settings that cannot be used end the process with 2; missing game
    // data or a port that cannot be opened end it with 1.
    if (!SetUpConsole(log, error)) {
        ConsoleError(error);
        return 2;
    }

    ServerConfig config = DefaultConfig();
    if (!configFile.empty()) {
        auto text = ReadText(configFile);
        if (!text) {
            ConsoleError("cannot read configuration " + configFile);
            return 2;
        }
        // The file is parsed over the defaults, so a key it leaves out keeps its default. A
        // refused file stops the start instead of running with part of it.
        ConfigResult parsed = ParseConfig(*text, config);
        if (!parsed) {
            ConsoleError("bad configuration " + configFile + ": " + parsed.error());
            return 2;
        }
        config = std::move(*parsed);
    }
    // --port replaces the whole numbering: ports the file gave to single matches are cleared to
    // -1, so that they follow the new first port. The test is >= 0 because port 0, any free one,
    // is a valid request.
    if (port >= 0) {
        config.firstPort = port;
        for (MatchConfig& match : config.matches) match.port = -1;
    }
    if (webPort >= 0) config.webPort = webPort;
    if (matches > 0) SetMatchCount(config, matches);
    if (!listen.empty()) config.listen = listen;
    if (!publicAddress.empty()) config.publicAddress = publicAddress;
    if (threads > 0) config.threads = threads;
    if (drainSeconds >= 0) config.drainSeconds = drainSeconds;
    // The test is on the text as typed, so "off" gets through and becomes an empty address, which
    // turns the admin port off even when the file names one.
    if (!adminListen.empty()) config.adminListen = AdminListenSetting(adminListen);
    if (!registryUrl.empty()) config.registry = registryUrl;
    if (region >= 0) config.region = region;
    if (!weapons.empty()) config.weapons = weapons;
    if (!botClient.empty()) config.botClient = botClient;
    if (config.botClient.empty()) config.botClient = FindGameProgram();
    // The data folder is searched only when neither --weapons nor the file names a catalogue;
    // --assets has no effect otherwise.
    if (config.weapons.empty()) {
        engine::DataFound data = FindGameData(assets);
        if (!data) {
            ConsoleError(data.Failure(GameDataSearch(assets)));
            return 1;
        }
        for (const std::string& place : data.skipped)
            ConsoleLine(place + " holds no weapon catalogue; using " + data.folder);
        config.weapons = data.folder + "/weapons.json";
    }
    // A match process of a fleet has no web service; a web process has no matches.
    if (role == "match") config.webPort = -1;
    // The role is applied after the file and the options, so it wins over --web-port and
    // --matches. The checks below then count what this process really runs.
    if (role == "web") config.matches.clear();

    // Notes are collected here but printed only after the ports are open and the announcement is
    // out, so a start that fails does not show them.
    std::vector<std::string> notes;
    if (config.playerCap > maxPlayersPerMatch) {
        notes.push_back("player cap " + std::to_string(config.playerCap) + " lowered to " +
                        std::to_string(maxPlayersPerMatch) + ": larger matches do not fit a 1024-byte snapshot");
        config.playerCap = maxPlayersPerMatch;
    }
    // This process's matches and the configured servers both count as entries: two matches and no
    // other server make 2 and bring the note, a third entry silences it. Only a "both" process
    // without a registry is judged, as a registry can supply further entries.
    std::size_t listed = config.matches.size() + config.servers.size();
    if (role == "both" && config.registry.empty() && listed < 3)
        notes.push_back("the server list has " + std::to_string(listed) +
                        " entries: clients show only lists of at least three");
    if (role != "both" && config.registry.empty())
        notes.push_back("role " + role + " without --registry: nothing joins this process to the others");

    // The admin address is taken apart before any port is opened, so a malformed one is refused
    // without the server having started listening.
    std::string adminHost;
    int adminPort = 0;
    if (!config.adminListen.empty() && !SplitHostPort(config.adminListen, adminHost, adminPort)) {
        ConsoleError("bad admin address \"" + config.adminListen + "\": HOST:PORT wanted");
        return 2;
    }

    // `config` is not changed after this point; the overrides, the role and the lowered player cap
    // have to be settled before the server is built from it.
    GameServer server(config);
    if (!server.Open(error)) {
        ConsoleError(error);
        return 1;
    }
    // Declared before `admin`, whose metrics callback captures the pointer by reference: it is
    // null at first, is filled further down before admin.Start(), and outlives `admin` because
    // locals are destroyed in reverse order.
    std::unique_ptr<Registry> registry;
    AdminServer admin({[&server] { return server.Ready(); },
                       [&] { return MetricsText(server, role, config.region, registry.get()); }});
    if (!config.adminListen.empty() && !admin.Open(adminHost, adminPort, error)) {
        ConsoleError(error);
        return 1;
    }

    std::string first = "kestrune-server on " + config.listen + ":";
    // The ports are asked of the server, not read from `config`, because 0 in the configuration
    // stands for a port that is known only once it is open.
    if (!server.MatchPorts().empty()) {
        first += " match ports";
        for (int matchPort : server.MatchPorts()) first += " " + std::to_string(matchPort);
    } else {
        first += " no matches";
    }
    first += server.WebPort() >= 0 ? ", web port " + std::to_string(server.WebPort()) : ", no web port";
    if (!config.adminListen.empty()) first += ", admin port " + std::to_string(admin.Port());
    ConsoleAnnounce(first);
    if (!server.MatchPorts().empty())
        ConsoleLine(CapacityLine(server.Plan(), static_cast<int>(config.matches.size()), config.playerCap));
    for (const std::string& note : notes) ConsoleLine(note);

    std::unique_ptr<AgonesClient> fleet;
    // The Agones client is used only when its environment variable is set, and never by a web
    // process, which has no matches to report. Text that is not a number reads as 0 in atoi and
    // ends in the warning; the server then runs on without the fleet.
    if (const char* sdkPort = std::getenv("AGONES_SDK_HTTP_PORT"); sdkPort && role != "web") {
        int sdk = std::atoi(sdkPort);
        if (sdk > 0 && sdk <= 65535) {
            // Two callbacks link the client and the server: one sums the players over all matches,
            // the other hands the endpoints the fleet assigned to the server, match by match. Both
            // hold `server` by reference; `fleet` is declared after it and so is destroyed first.
            fleet = std::make_unique<AgonesClient>(
                sdk, server.MatchPorts().size(),
                [&server] {
                    int players = 0;
                    for (const MatchStatus& match : server.Matches()) players += match.players;
                    return players;
                },
                [&server](const std::vector<FleetEndpoint>& endpoints) {
                    for (const FleetEndpoint& endpoint : endpoints)
                        server.SetPublicEndpoint(endpoint.match, endpoint.address, endpoint.port);
                });
            fleet->Start(std::chrono::seconds(15));
        } else {
            ConsoleWarning("AGONES_SDK_HTTP_PORT is not a port: the fleet's SDK is not used");
        }
    }

    if (!config.registry.empty()) {
        RegistryOptions options;
        options.url = config.registry;
        options.region = config.region;
        options.version = std::string(engine::ThisBuild().version);
        // A match process only publishes its matches, a web process only fetches the list, and
        // "both" does the two.
        options.publish = role != "web";
        options.fetch = role != "match";
        registry = std::make_unique<Registry>(
            options, [&server] { return server.Matches(); },
            [&server](std::vector<ListedServer> list) { server.SetRegisteredServers(std::move(list)); },
            [&server](std::string english, std::string chinese) {
                server.SetRegisteredNotices(std::move(english), std::move(chinese));
            });
        if (!registry->Start(error)) {
            ConsoleError(error);
            return 2;
        }
    }

    // Runs when a drain begins. `registry` and `fleet` are tested because either may be null, and
    // they are captured by reference, so they have to stay alive until Run returns.
    server.OnDrain([&] {
        NotifyStopping();
        if (registry) registry->Leave();
        if (fleet) fleet->Draining();
    });
    server.OnReload([&server, configFile] {
        if (configFile.empty()) return ConsoleWarning("SIGHUP: no configuration file to reload");
        auto text = ReadText(configFile);
        if (!text) return ConsoleError("SIGHUP: cannot read " + configFile + "; the old lists stay");
        // The file is parsed over the defaults, not over the running configuration, so a list or
        // notice deleted from it goes back to its default. The lists are replaced only after the
        // whole file has parsed; any failure before that leaves the old ones in use.
        ConfigResult parsed = ParseConfig(*text, DefaultConfig());
        if (!parsed)
            return ConsoleError("SIGHUP: bad configuration " + configFile + ": " + parsed.error() +
                                "; the old lists stay");
        ServerConfig& fresh = *parsed;
        server.ReplaceLists(fresh.servers, fresh.noticeEnglish, fresh.noticeChinese, fresh.adverts);
        ConsoleLine("SIGHUP: server list, notices and adverts reloaded from " + configFile +
                    " (other keys take effect at the next start)");
    });

    // Declared after the server, so its thread is joined before the server it reads is destroyed.
    Watchdog watchdog(server);
    admin.Start();
    // systemd is told only now, when the ports are open and the drain and reload handlers are set.
    NotifyReady();
    // Blocks until the server is done. The registry and the fleet are wound up next and the admin
    // port is stopped last, so it is still there while they finish.
    server.Run();
    if (registry) registry->Stop();
    if (fleet) fleet->Shutdown();
    admin.Stop();
    ConsoleLine("kestrune-server stopped");
    return 0;
}
