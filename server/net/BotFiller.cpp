#include "server/net/BotFiller.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

namespace kestrune::server {

namespace {

using Clock = std::chrono::steady_clock;

// A bot that ends sooner than this after its start points at a client that cannot play: the next
// start waits as long.
constexpr auto quickEnd = std::chrono::seconds(5);
// A bot asked to stop is killed when it has not ended after this.
constexpr auto stopGrace = std::chrono::seconds(5);

std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

BotFiller::BotFiller(std::string client, int maxBots, Console console)
    : client(std::move(client)), maxBots(std::clamp(maxBots, 0, maxBotsLimit)), console(std::move(console)) {}

BotFiller::~BotFiller() { Finish(std::chrono::milliseconds(2000)); }

int BotFiller::Running() const { return static_cast<int>(bots.size()); }

void BotFiller::RemoveDataDir(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

bool BotFiller::Start(const MatchView& view, std::size_t match, int team) {
    std::string pattern = TempRoot() + "/kestrune-bot-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        console("bot not started: no data folder under " + TempRoot());
        return false;
    }
    Bot bot;
    bot.name = botNamePrefix + std::to_string(nextNumber++);
    bot.dataDir = pattern;
    bot.match = match;
    bot.team = team;
    std::vector<std::string> args = {client,   "--headless", "--bot-player",       "--connect",  view.address, "--name",
                                     bot.name, "--alliance", std::to_string(team), "--data-dir", bot.dataDir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec: the server has other threads.
        // The bot goes with the server even when the server is killed outright.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The server's sockets stay with the server: a bot holding a listening port would keep it
        // after the server is gone.
        if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
            for (int fd = 3; fd < 4096; ++fd) ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        RemoveDataDir(bot.dataDir);
        console("bot not started: " + std::string(std::strerror(errno)));
        return false;
    }
    bot.pid = pid;
    bot.stopSent = Clock::now();  // the start time until a stop is sent
    console("bot " + bot.name + " started for " + view.address + " (pid " + std::to_string(pid) + ")");
    bots.push_back(std::move(bot));
    return true;
}

void BotFiller::Reap(bool replaceDead) {
    const auto now = Clock::now();
    for (auto it = bots.begin(); it != bots.end();) {
        int status = 0;
        const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
        if (done == it->pid || (done < 0 && errno == ECHILD)) {
            if (!it->stopping) {
                console("bot " + it->name + " ended (" +
                        (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                             : "status " + std::to_string(WEXITSTATUS(status))) +
                        ")" + (replaceDead ? ", replacing it" : ""));
                if (now - it->stopSent < quickEnd) retryAfter = now + quickEnd;
            }
            RemoveDataDir(it->dataDir);
            it = bots.erase(it);
            continue;
        }
        if (it->stopping && now - it->stopSent > stopGrace) ::kill(it->pid, SIGKILL);
        ++it;
    }
}

void BotFiller::Tick(const std::vector<MatchView>& matches) {
    Reap(true);
    std::set<std::string> ours;
    for (const Bot& bot : bots) ours.insert(bot.name);
    int active = 0;
    for (const Bot& bot : bots) active += !bot.stopping;
    for (std::size_t m = 0; m < matches.size(); ++m) {
        const MatchView& view = matches[m];
        int humans = 0;
        int teams[2] = {0, 0};
        for (const auto& [name, team] : view.players) {
            if (!ours.contains(name)) ++humans;
            ++teams[team == 2 ? 1 : 0];
        }
        std::vector<Bot*> mine;
        for (Bot& bot : bots)
            if (bot.match == m && !bot.stopping) mine.push_back(&bot);
        // A bot that has not joined yet counts on its side already, so that sides stay even.
        for (Bot* bot : mine) {
            const bool joined = std::any_of(view.players.begin(), view.players.end(),
                                            [&](const auto& p) { return p.first == bot->name; });
            if (!joined) ++teams[bot->team == 2 ? 1 : 0];
        }
        const int want = std::max(0, view.fillBots - humans);
        // The newest bots leave first: the older ones have settled into the game.
        while (static_cast<int>(mine.size()) > want) {
            Bot* last = mine.back();
            mine.pop_back();
            last->stopping = true;
            last->stopSent = Clock::now();
            --active;
            ::kill(last->pid, SIGTERM);
            console("bot " + last->name + " leaves " + view.address + " for a player");
        }
        while (static_cast<int>(mine.size()) < want && active < maxBots && Clock::now() >= retryAfter) {
            const int team = teams[0] <= teams[1] ? 1 : 2;
            if (!Start(view, m, team)) {
                retryAfter = Clock::now() + quickEnd;
                break;
            }
            mine.push_back(&bots.back());
            ++teams[team - 1];
            ++active;
        }
    }
}

void BotFiller::SignalAll() {
    for (Bot& bot : bots) {
        if (bot.stopping) continue;
        bot.stopping = true;
        bot.stopSent = Clock::now();
        ::kill(bot.pid, SIGTERM);
    }
}

void BotFiller::Finish(std::chrono::milliseconds grace) {
    SignalAll();
    const auto killAt = Clock::now() + grace;
    // Bounded: after the grace every bot is killed, and a killed process is reaped at once.
    while (!bots.empty()) {
        Reap(false);
        if (bots.empty()) break;
        if (Clock::now() >= killAt)
            for (Bot& bot : bots) ::kill(bot.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kestrune::server
