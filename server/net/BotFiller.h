#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Keeps thin online matches playable: headless game clients steered by the game's own bot logic
// join a match over the real protocol, like any player, while it has fewer humans than it should
// hold soldiers, and leave one by one as humans come. The wire has no bot flag, so a bot is known by
// the name this process gave it.
namespace kestrune::server {

inline constexpr int defaultMaxBots = 16;
inline constexpr int maxBotsLimit = 64;
// The bot's name: this prefix and a number, unique within the process.
inline constexpr const char* botNamePrefix = "BOT-";

class BotFiller {
public:
    using Console = std::function<void(const std::string&)>;

    // A match as the filler sees it on one look.
    struct MatchView {
        std::string address;  // host:port the bots connect to
        int fillBots = 0;     // soldiers the match should hold; 0: no bots
        // Every player in the match now: its name and team (1 or 2).
        std::vector<std::pair<std::string, int>> players;
    };

    // `client`: the game's binary; `maxBots`: bots this process runs at most, over all matches.
    BotFiller(std::string client, int maxBots, Console console);
    ~BotFiller();
    BotFiller(const BotFiller&) = delete;
    BotFiller& operator=(const BotFiller&) = delete;

    // One look at every match (in the same order each time): reaps bots that ended, replacing those
    // that died; stops one bot for each human too many and starts the bots still missing.
    void Tick(const std::vector<MatchView>& matches);
    // Asks every bot to stop (SIGTERM); they are reaped by Tick or Finish.
    void SignalAll();
    // Stops every bot: SIGTERM, then SIGKILL for those still there after `grace`; waits for them all.
    void Finish(std::chrono::milliseconds grace);
    int Running() const;

private:
    struct Bot {
        pid_t pid = -1;
        std::string name;
        std::string dataDir;
        std::size_t match = 0;
        int team = 1;
        bool stopping = false;
        std::chrono::steady_clock::time_point stopSent;
    };

    bool Start(const MatchView& view, std::size_t match, int team);
    void Reap(bool replaceDead);
    static void RemoveDataDir(const std::string& dir);

    std::string client;
    int maxBots;
    Console console;
    std::vector<Bot> bots;
    int nextNumber = 1;
    // A client that cannot run is not started again and again: after a failed start the filler waits.
    std::chrono::steady_clock::time_point retryAfter;
};

}  // namespace kestrune::server
