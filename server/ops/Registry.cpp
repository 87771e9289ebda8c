/*
 * Runs one background thread that connects to Redis, writes or deletes the keys of this process's
 * matches, and reads the region's keys back into a server list. Each round of Loop calls Connect,
 * then Withdraw or Publish, then Fetch; a failure in any of them drops the connection and
 * lengthens the pause. The Redis context, the written keys and `left` belong to that thread until
 * Stop has joined it, and the mutex guards just `stop` and `poke`. RegistryValue and RegistryEntry
 * are two ends of one format, so they have to change together.
 */
#include "server/ops/Registry.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "server/Console.h"
#include "server/protocol/WireText.h"

namespace kestrune::server {

namespace {

constexpr auto firstBackoff = std::chrono::milliseconds(250);
constexpr auto longestBackoff = std::chrono::seconds(8);
constexpr int maxScanRounds = 1000;  // 100 keys a round: far more matches than a region runs
constexpr std::size_t maxNoticeBytes = 4096;

redisContext* Context(void* context) { return static_cast<redisContext*>(context); }

struct ReplyDeleter {
    void operator()(redisReply* reply) const {
        if (reply) freeReplyObject(reply);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

std::string HostPort(const std::string& address, int port) {
    // A bare "::1" with port 7000 becomes "[::1]:7000"; without brackets the port's colon could
    // not be told from the address's own.
    bool v6 = address.find(':') != std::string::npos && address.front() != '[';
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace

// `host` and `port` may already be overwritten when this returns false, so they mean something
// only after true.
bool ParseRedisUrl(const std::string& url, std::string& host, int& port, std::string& error) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        error = "registry \"" + url + "\" is not redis://HOST:PORT";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    port = 6379;
    std::size_t colon = rest.rfind(':');
    if (!rest.empty() && rest.front() == '[') {
        std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = "registry \"" + url + "\": unclosed [";
            return false;
        }
        // For "[::1]:6380" the bracket closes at index 4, so the host is "::1" and the port's
        // colon is at 5, not one of the colons inside the address.
        host = rest.substr(1, close - 1);
        colon = rest.size() > close + 1 && rest[close + 1] == ':' ? close + 1 : std::string::npos;
    } else {
        host = rest.substr(0, colon);
    }
    if (colon != std::string::npos) {
        std::string digits = rest.substr(colon + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
            error = "registry \"" + url + "\": bad port";
            return false;
        }
    }
    if (host.empty() || host.find_first_of("/@?#") != std::string::npos) {
        error = "registry \"" + url + "\": no host (passwords are not taken in the address)";
        return false;
    }
    return true;
}

std::string RegistryKey(int region, const MatchStatus& match) {
    return "kestrune:region:" + std::to_string(region) + ":match:" + HostPort(match.address, match.publicPort);
}

std::string RegistryValue(int region, const std::string& version, const MatchStatus& match) {
    nlohmann::json value = {{"address", match.address}, {"port", match.publicPort}, {"name", match.name},
                            {"map", match.map},         {"mode", match.mode},       {"players", match.players},
                            {"cap", match.cap},         {"region", region},         {"version", version}};
    // By default dump throws on invalid UTF-8; the replace handler substitutes such bytes, so an
    // odd name cannot end the registry thread.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool RegistryEntry(const std::string& value, ListedServer& entry) {
    // With exceptions off, bad JSON gives a discarded value, which is no object and so fails the
    // next check.
    nlohmann::json json = nlohmann::json::parse(value, nullptr, false);
    if (!json.is_object() || !json.contains("address") || !json["address"].is_string() || !json.contains("port") ||
        !json["port"].is_number_integer())
        return false;
    int port = json["port"].get<int>();
    std::string address = json["address"].get<std::string>();
    if (port < 1 || port > 65535 || address.empty() || address.size() > 255) return false;
    entry.address = HostPort(address, port);
    entry.name = json.contains("name") && json["name"].is_string() ? CleanText(json["name"].get<std::string>(), 64)
                                                                   : entry.address;
    return true;
}

Registry::Registry(RegistryOptions options, MatchSource matches, ListSink listed, NoticeSink notices)
    : options(std::move(options)),
      matches(std::move(matches)),
      listed(std::move(listed)),
      notices(std::move(notices)) {}

std::string RegistryNoticeKey(int region, bool chinese) {
    return "kestrune:region:" + std::to_string(region) + ":notice:" + (chinese ? "chinese" : "english");
}

Registry::~Registry() { Stop(); }

bool Registry::Start(std::string& error) {
    // The address is parsed before the thread starts because Loop reads `host` and `port` without
    // a lock.
    if (!ParseRedisUrl(options.url, host, port, error)) return false;
    thread = std::thread([this] { Loop(); });
    return true;
}

void Registry::Leave() {
    // Atomic because Loop reads it outside the mutex. `poke` is set under the mutex so that the
    // wake-up cannot fall between Loop's test of it and its wait.
    leaving = true;
    std::lock_guard lock(mutex);
    poke = true;
    wake.notify_all();
}

// The lock is let go before the join, since Loop needs it to see `stop`. The context is freed only
// after the join, when nothing else uses it. A second call, as from the destructor, finds nothing
// left to do.
void Registry::Stop() {
    {
        std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    }
    if (thread.joinable()) thread.join();
    Disconnect();
}

bool Registry::Connect() {
    if (context) return true;
    timeval timeout{1, 0};
    redisContext* made = redisConnectWithTimeout(host.c_str(), port, timeout);
    // On failure hiredis usually still returns a context, with `err` set, and that has to be freed
    // too.
    if (!made || made->err) {
        if (made) redisFree(made);
        return false;
    }
    // The same one-second limit applies to each later command, so a silent server cannot hold the
    // thread, and with it Stop's join, for good.
    redisSetTimeout(made, timeout);
    context = made;
    return true;
}

void Registry::Disconnect() {
    if (context) redisFree(Context(context));
    context = nullptr;
}

// Writing each key again renews its expiry: at the defaults of a 1 s period and 6 s expiry, a few
// rounds can fail before a match drops out. The key of a match that `matches` no longer returns is
// not deleted here but left to expire.
bool Registry::Publish() {
    std::vector<MatchStatus> now = matches();
    std::vector<std::string> keys;
    for (const MatchStatus& match : now) {
        std::string key = RegistryKey(options.region, match);
        std::string value = RegistryValue(options.region, options.version, match);
        // %b takes a pointer and a length, so spaces or zero bytes in a value cannot split the
        // command.
        Reply reply(static_cast<redisReply*>(redisCommand(Context(context), "SET %b %b EX %d", key.data(), key.size(),
                                                          value.data(), value.size(), options.expirySeconds)));
        if (!reply || reply->type == REDIS_REPLY_ERROR) return false;
        keys.push_back(std::move(key));
    }
    written = std::move(keys);
    return true;
}

// `written` is cleared only once each key is deleted. After a failure the next try repeats them
// all, and deleting a missing key is no error in Redis.
bool Registry::Withdraw() {
    for (const std::string& key : written) {
        Reply reply(static_cast<redisReply*>(redisCommand(Context(context), "DEL %b", key.data(), key.size())));
        if (!reply || reply->type == REDIS_REPLY_ERROR) return false;
    }
    written.clear();
    return true;
}

bool Registry::Fetch() {
    std::string pattern = "kestrune:region:" + std::to_string(options.region) + ":match:*";
    std::vector<std::string> keys;
    std::string cursor = "0";
    for (int round = 0; round < maxScanRounds; ++round) {
        Reply reply(static_cast<redisReply*>(redisCommand(Context(context), "SCAN %s MATCH %b COUNT 100",
                                                          cursor.c_str(), pattern.data(), pattern.size())));
        if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return false;
        // Copied out because the reply that holds the cursor is freed at the end of the round.
        // Redis hands back "0" when the scan is complete.
        cursor.assign(reply->element[0]->str, reply->element[0]->len);
        const redisReply* found = reply->element[1];
        for (std::size_t i = 0; i < found->elements; ++i)
            keys.emplace_back(found->element[i]->str, found->element[i]->len);
        if (cursor == "0") break;
    }
    // SCAN may return a key more than once, so duplicates go; sorting also gives the list a steady
    // order.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<ListedServer> list;
    for (const std::string& key : keys) {
        Reply reply(static_cast<redisReply*>(redisCommand(Context(context), "GET %b", key.data(), key.size())));
        // Leaving before `listed` is called means a half-read list is never handed on.
        if (!reply || reply->type == REDIS_REPLY_ERROR) return false;
        if (reply->type != REDIS_REPLY_STRING) continue;  // expired between the scan and now
        ListedServer entry;
        if (RegistryEntry(std::string(reply->str, reply->len), entry)) list.push_back(std::move(entry));
    }
    listed(std::move(list));
    if (!notices) return true;
    std::string texts[2];
    for (int chinese = 0; chinese < 2; ++chinese) {
        std::string key = RegistryNoticeKey(options.region, chinese == 1);
        Reply reply(static_cast<redisReply*>(redisCommand(Context(context), "GET %b", key.data(), key.size())));
        if (!reply || reply->type == REDIS_REPLY_ERROR) return false;
        // A notice over the limit is treated as if none were set.
        if (reply->type == REDIS_REPLY_STRING && reply->len <= maxNoticeBytes)
            texts[chinese].assign(reply->str, reply->len);
    }
    notices(std::move(texts[0]), std::move(texts[1]));
    return true;
}

void Registry::Loop() {
    auto backoff = firstBackoff;
    bool everConnected = false;
    bool warned = false;
    while (true) {
        {
            std::unique_lock lock(mutex);
            if (stop) break;
        }
        bool ok = Connect();
        if (ok) {
            // Withdraw is tried again each round until it succeeds. Once `leaving` is set Publish
            // no longer runs, so it cannot put the keys back, while Fetch carries on.
            if (leaving && !left) {
                ok = Withdraw();
                if (ok) {
                    left = true;
                    ConsoleLine("registry: this process's matches left the list");
                }
            } else if (options.publish && !leaving) {
                ok = Publish();
            }
            if (ok && options.fetch) ok = Fetch();
        }
        if (ok) {
            if (!connected)
                ConsoleLine((everConnected ? "registry: back at " : "registry: connected to ") + options.url);
            connected = everConnected = true;
            warned = false;
            backoff = firstBackoff;
        } else {
            Disconnect();
            if (!warned) ConsoleWarning("registry: " + options.url + " does not answer; serving on and trying again");
            warned = true;
            connected = false;
        }
        std::unique_lock lock(mutex);
        auto pause = ok ? options.period : backoff;
        // The pause was taken before this doubling, so failures in a row wait 250, 500, 1000,
        // 2000, 4000 and then 8000 ms each time.
        if (!ok) backoff = std::min<std::chrono::milliseconds>(backoff * 2, longestBackoff);
        wake.wait_for(lock, pause, [&] { return stop || poke; });
        poke = false;
        if (stop) break;
    }
    // A clean stop takes the matches out at once rather than waiting for the expiry.
    if (options.publish && !left && context) Withdraw();
}

}  // namespace kestrune::server
