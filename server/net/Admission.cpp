/*
 * Decides how many connections the process can take and keeps count of those it takes or refuses.
 * RaiseDescriptorLimit gives the number that PlanCapacity divides among players, joining
 * connections and web requests, and CapacityLine puts the result into words. AddressTable caps the
 * open connections per address, and RefusalLog thins out the console lines about refusals while
 * counting them all. Both classes guard their state with a mutex of their own.
 */
#include "server/net/Admission.h"

#include <sys/resource.h>

#include <algorithm>

namespace kestrune::server {

// Raises the soft limit to the hard one, which needs no privilege, and returns the limit now in
// force. If raising fails, the old one stays and is returned. -1 stands for unlimited and also for
// a limit that could not be read; PlanCapacity then cuts nothing.
long RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<long>(limit.rlim_cur);
}

// Example with 3 matches of 8 players, web 256 and joining 16: the full plan needs 24 + 256 + 48 =
// 328 usable descriptors. With 124, 100 are spare: web gets 25, joining 75 / 3 = 25, cut to 16,
// and the 51 left still cover 8 players each. With 20 nothing is spare: web 4, joining 2, and (20
// - 4 - 6) / 3 leaves 3 players.
Capacity PlanCapacity(long descriptors, int matches, int playerCap, const ConnectionLimits& limits) {
    Capacity plan{limits.web, limits.joiningPerMatch, playerCap, descriptors};
    if (descriptors < 0) return plan;
    const long usable = std::max(0L, descriptors - reservedDescriptors - matches);
    const long players = static_cast<long>(matches) * playerCap;
    long spare = usable - players;
    if (spare >= limits.web + static_cast<long>(matches) * limits.joiningPerMatch) return plan;
    // Short: the players keep their places while the web pool and the joining places share the
    // rest, a quarter of it for the web, each never below a handful.
    spare = std::max(0L, spare);
    plan.web = static_cast<int>(std::clamp(spare / 4, 4L, static_cast<long>(limits.web)));
    // max(1, matches) avoids a division by zero in a process without matches.
    plan.joiningPerMatch = static_cast<int>(
        std::clamp((spare - spare / 4) / std::max(1, matches), 2L, static_cast<long>(limits.joiningPerMatch)));
    long left = usable - plan.web - static_cast<long>(matches) * plan.joiningPerMatch;
    plan.playersPerMatch = static_cast<int>(std::clamp(left / std::max(1, matches), 1L, static_cast<long>(playerCap)));
    return plan;
}

std::string CapacityLine(const Capacity& capacity, int matches, int playerCap) {
    const int players = capacity.playersPerMatch * matches;
    std::string line = "capacity: " + std::to_string(players) + " players (" + std::to_string(matches) + " matches × " +
                       std::to_string(capacity.playersPerMatch) + ", " + std::to_string(capacity.joiningPerMatch) +
                       " joining each) and " + std::to_string(capacity.web) + " web requests; descriptor limit " +
                       (capacity.descriptors < 0 ? std::string("unlimited") : std::to_string(capacity.descriptors));
    // The plan has cut into the players' places, as with 3 matches of 3 instead of 8: 9 is less
    // than 24.
    if (players < matches * playerCap)
        line += "; warning: fewer than " + std::to_string(matches) + " matches × " + std::to_string(playerCap) +
                " players, raise the descriptor limit (ulimit -n)";
    return line;
}

const char* RefusalText(Refusal reason) {
    switch (reason) {
        case Refusal::WebFull:
            return "too many connections";
        case Refusal::MatchBusy:
            return "too many connections joining the match";
        case Refusal::AddressCap:
            return "too many connections from this address";
        case Refusal::NoGame:
            return "no game at that path";
        case Refusal::TooLarge:
            return "request too large";
        case Refusal::Deadline:
            return "too slow to join";
        case Refusal::VersionTooOld:
            return "client version too old";
        case Refusal::MatchFull:
            return "match full";
        case Refusal::Count:
            break;
    }
    return "refused";
}

AddressTable::AddressTable(int cap, const std::vector<std::string>& trusted) : cap(cap), trusted(trusted) {}

// Each Take that returns true needs one Give when the connection ends. Trusted addresses are
// counted too, but never refused; for others with a cap of 8, the ninth open connection is turned
// away.
bool AddressTable::Take(const std::string& address) {
    bool exempt = std::find(trusted.begin(), trusted.end(), address) != trusted.end();
    std::lock_guard lock(mutex);
    int& count = open[address];
    if (!exempt && count >= cap) {
        // The lookup above creates an entry at 0 for a new address; with a cap of 0 the refusal
        // would otherwise leave it in the table.
        if (count == 0) open.erase(address);
        return false;
    }
    ++count;
    return true;
}

void AddressTable::Give(const std::string& address) {
    std::lock_guard lock(mutex);
    auto it = open.find(address);
    if (it == open.end()) return;
    // Dropping the entry at zero keeps the table to addresses that have connections open.
    if (--it->second <= 0) open.erase(it);
}

int AddressTable::Count(const std::string& address) const {
    std::lock_guard lock(mutex);
    auto it = open.find(address);
    return it == open.end() ? 0 : it->second;
}

RefusalLog::RefusalLog(std::function<void(const std::string&)> console) : console(std::move(console)) {}

// Writes at most one line per reason and second and counts the rest. Refusals at 0.0, 0.3, 0.6 and
// 1.2 s give a line for the first and one for the last, ending in "(and 2 more before it)".
void RefusalLog::Note(Refusal reason, const std::string& detail, Clock::time_point now) {
    std::string line;
    {
        std::lock_guard lock(mutex);
        Entry& entry = entries[static_cast<std::size_t>(reason)];
        ++entry.total;
        if (entry.written && now - entry.lastLine < std::chrono::seconds(1)) {
            ++entry.pending;
            return;
        }
        entry.written = true;
        entry.lastLine = now;
        line = "refused " + detail + ": " + RefusalText(reason);
        if (entry.pending > 0) line += " (and " + std::to_string(entry.pending) + " more before it)";
        entry.pending = 0;
    }
    // Called after the mutex is released, so a slow console does not hold up other threads that
    // note refusals.
    if (console) console(line);
}

// Reports held-back refusals when no later one came to carry their number. It has to be called
// from time to time, as nothing here does so by itself.
void RefusalLog::Flush(Clock::time_point now) {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry& entry = entries[i];
            if (entry.pending == 0 || now - entry.lastLine < std::chrono::seconds(1)) continue;
            lines.push_back("refused " + std::to_string(entry.pending) +
                            " more since: " + RefusalText(static_cast<Refusal>(i)));
            entry.pending = 0;
            // The summary counts as a line, so the next refusal for this reason is held back for a
            // second as well.
            entry.lastLine = now;
        }
    }
    if (console)
        for (const std::string& line : lines) console(line);
}

std::uint64_t RefusalLog::Total(Refusal reason) const {
    std::lock_guard lock(mutex);
    return entries[static_cast<std::size_t>(reason)].total;
}

}  // namespace kestrune::server
