#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/Snapshot.h"
#include "protocol/StateLine.h"
#include "server/protocol/Match.h"

// What every receiver is sent, byte for byte, over a table of scripted matches: full matches,
// vehicles, numbers past the limits and long names that force the smaller forms, a clipped feed,
// joins and leaves, countdowns, a drain and unreadable lines. The transcript was recorded from the
// match as it built each snapshot from scratch per receiver; the match now shares the work of one
// tick between its receivers, and a receiver must still get exactly what it got before.
//
// To record the transcript again (only for a deliberate change of what receivers get):
//   KESTRUNE_WRITE_TRANSCRIPT=tests/data/server/snapshot-transcript.txt
//   build/default/tests/server/server_tests --gtest_filter='SnapshotTranscript*'
namespace kestrune::server {
namespace {

struct Scenario {
    const char* name;
    unsigned seed;
    int players;
    int cap;
    int steps;
    double start;       // the first message's time
    double step;        // seconds between messages
    int nameBytes;      // names are cut to this length (the server cuts at 24)
    int wild;           // in 100: numbers far past the snapshot's limits
    int vehicles;       // in 100: a line from a tank or a plane
    int churn;          // in 1000: a player leaves (and a new connection joins)
    int chatter;        // in 100: a chat line or a kill message
    double drainAt;     // < 0: never
    int countdown = 3;  // short games so a scenario crosses several
    int game = 6;
};

constexpr Scenario scenarios[] = {
    {"two on foot", 1, 2, 8, 160, 4, 0.05, 6, 0, 0, 0, 10, -1},
    {"full match in vehicles", 2, 8, 8, 400, 0.5, 0.021, 10, 5, 45, 0, 20, -1},
    {"long names and wild numbers", 3, 8, 8, 400, 3.5, 0.02, 24, 100, 100, 0, 40, -1},
    {"joins and leaves", 4, 6, 6, 500, 1, 0.03, 12, 10, 20, 40, 25, -1},
    {"crowded feed and a drain", 5, 8, 8, 400, 2, 0.025, 24, 20, 20, 10, 90, 7},
    {"faster than the honest rate", 6, 3, 8, 300, 3.2, 0.004, 8, 0, 10, 0, 15, -1},
};

std::uint64_t Fnv(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

class Script {
public:
    explicit Script(const Scenario& scenario) : s(scenario), rng(scenario.seed) {}

    // One line of the transcript per answer: scenario, step, connection, length and hash.
    std::vector<std::string> Run() {
        MatchSettings settings;
        settings.map = 3;
        settings.mode = 0;
        settings.gameSeconds = s.game;
        settings.countdownSeconds = s.countdown;
        settings.playerCap = s.cap;
        settings.tanks = 4;
        settings.planes = 2;
        settings.damagePerShot = std::vector<double>(17, 40.0);
        Match match(settings, 0);
        std::vector<std::string> out;
        std::vector<int> handles;
        std::vector<bool> joined;
        for (int i = 0; i < s.players; ++i) {
            handles.push_back(Open(match, i));
            joined.push_back(false);
        }
        double now = s.start;
        bool drained = false;
        for (int step = 0; step < s.steps; ++step, now += s.step) {
            if (s.drainAt >= 0 && !drained && now >= s.drainAt) {
                drained = true;
                match.BeginDrain(now);
            }
            const auto who = static_cast<std::size_t>(Pick(s.players));
            if (static_cast<int>(Pick(1000)) < s.churn) {
                match.Close(handles[who], now);
                handles[who] = Open(match, static_cast<int>(who) + 100 * (step + 1));
                joined[who] = false;
            }
            std::string message;
            if (!joined[who]) {
                message = "requestId";
                joined[who] = true;
            } else if (Pick(100) == 0) {
                message = Pick(2) ? "requestId" : "hello";
            } else {
                message = protocol::BuildStateLine(RandomState());
            }
            std::string reply;
            match.Receive(handles[who], message, now, reply);
            std::ostringstream line;
            line << s.name << ' ' << step << ' ' << who << ' ' << reply.size() << ' ' << std::hex << Fnv(reply);
            out.push_back(line.str());
            replies.push_back(std::move(reply));
        }
        return out;
    }

    std::vector<std::string> replies;

private:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
    double Number(double range) { return (static_cast<double>(rng() % 2000001) / 1000000.0 - 1.0) * range; }

    int Open(Match& match, int index) {
        std::string name = "Player" + std::to_string(index) + "-abcdefghijklmnopqrstuvwxyz";
        name.resize(static_cast<std::size_t>(s.nameBytes));
        return match.Open(ConnectRequest{-1, name, index % 2, "2.5"}, "127.0.0.1:5000");
    }

    protocol::ClientState RandomState() {
        protocol::ClientState state;
        const bool wild = static_cast<int>(Pick(100)) < s.wild;
        const double range = wild ? 1e6 : 300;
        for (double& p : state.position) p = Number(range);
        for (double& a : state.angles) a = Number(wild ? 1e5 : 360);
        state.moving = Pick(2);
        state.shots = Pick(4) == 0 ? Pick(5) : 0;
        state.running = Pick(2);
        state.attachment = static_cast<int>(Pick(6));
        state.weapon = static_cast<int>(Pick(17));
        state.skin = static_cast<int>(Pick(6)) - 1;
        for (unsigned d = Pick(5) == 0 ? 1 + Pick(3) : 0; d > 0; --d)
            state.damage.push_back({static_cast<long long>(Pick(12)), Number(60) + 30});
        state.dying = Pick(8) == 0;
        state.killerId = Pick(6) == 0 ? static_cast<long long>(Pick(12)) : -1;
        if (static_cast<int>(Pick(100)) < s.chatter) {
            switch (Pick(4)) {
                case 0:
                    state.message = "Someone: hello there, this is a fairly long chat line to fill the feed";
                    break;
                case 1:
                    state.message = "X killed Y";
                    break;
                case 2:
                    state.message = "X blew up self";
                    break;
                default:
                    state.message = "Z: gg";
            }
        }
        state.spine = Number(wild ? 1e5 : 90);
        state.crouch = Number(1);
        state.pickup = Number(wild ? 1e5 : 45);
        if (static_cast<int>(Pick(100)) < s.vehicles) {
            const bool tank = Pick(100) < static_cast<unsigned>(s.vehicles);
            state.vehicleState = tank ? protocol::VehicleState::Tank : protocol::VehicleState::Plane;
            // Now and then a number the map does not have: answered "invalid format".
            state.vehicleId = static_cast<int>(Pick(tank ? 5 : 3));
            state.vehicleValue1 = Number(wild ? 1e5 : 360);
            state.vehicleValue2 = tank ? Number(wild ? 1e5 : 30) : 0;
        } else if (Pick(20) == 0) {
            state.vehicleState = protocol::VehicleState::VehicleDestroyed;
        }
        return state;
    }

    const Scenario& s;
    std::mt19937 rng;
};

std::vector<std::string> Transcript() {
    std::vector<std::string> all;
    for (const Scenario& scenario : scenarios) {
        Script script(scenario);
        auto lines = script.Run();
        all.insert(all.end(), lines.begin(), lines.end());
    }
    return all;
}

TEST(SnapshotTranscript, EveryReceiverGetsTheRecordedBytes) {
    const std::vector<std::string> now = Transcript();
    if (const char* path = std::getenv("KESTRUNE_WRITE_TRANSCRIPT")) {
        std::ofstream file(path);
        for (const std::string& line : now) file << line << '\n';
        GTEST_SKIP() << "transcript written to " << path;
    }
    std::ifstream file(KESTRUNE_TEST_DATA "/server/snapshot-transcript.txt");
    ASSERT_TRUE(file) << "missing the recorded transcript";
    std::vector<std::string> recorded;
    for (std::string line; std::getline(file, line);) recorded.push_back(line);
    ASSERT_EQ(recorded.size(), now.size());
    for (std::size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], recorded[i]) << "first difference at line " << i + 1;
}

// The scenarios reach what they are there for: answers at the edge of the client's read in the
// smaller forms, vehicles, countdowns, the drain line, refusals and unreadable lines.
TEST(SnapshotTranscript, TheScenariosCoverTheHardCases) {
    std::size_t longest = 0;
    int smallForms = 0, tanks = 0, planes = 0, countdowns = 0, restarts = 0, refusals = 0, invalid = 0;
    for (const Scenario& scenario : scenarios) {
        Script script(scenario);
        script.Run();
        for (const std::string& reply : script.replies) {
            longest = std::max(longest, reply.size());
            if (reply == protocol::invalidFormatMessage) ++invalid;
            if (reply.rfind("-2|", 0) == 0) ++refusals;
            if (std::count(reply.begin(), reply.end(), '|') == 2 && reply.find('+') == std::string::npos) continue;
            protocol::SnapshotParse parsed = protocol::ParseSnapshot(reply);
            if (parsed.error || !parsed.snapshot.timer) continue;
            if (*parsed.snapshot.timer < 0) ++countdowns;
            if (reply.find(restartFeedLine) != std::string::npos) ++restarts;
            for (const auto& record : parsed.snapshot.records) {
                tanks += record.vehicleState == 1;
                planes += record.vehicleState == 2;
            }
            // Two decimals at most everywhere: the builder had to drop precision for room.
            bool threeDecimals = false;
            for (std::size_t dot = reply.find('.'); dot != std::string::npos && !threeDecimals;
                 dot = reply.find('.', dot + 1))
                threeDecimals = dot + 3 < reply.size() && std::isdigit(static_cast<unsigned char>(reply[dot + 1])) &&
                                std::isdigit(static_cast<unsigned char>(reply[dot + 2])) &&
                                std::isdigit(static_cast<unsigned char>(reply[dot + 3]));
            if (parsed.snapshot.records.size() > 3 && !threeDecimals) ++smallForms;
        }
    }
    EXPECT_GE(longest, 1000u);
    EXPECT_LE(longest, protocol::maxMessageBytesOnWire);
    EXPECT_GT(smallForms, 0);
    EXPECT_GT(tanks, 0);
    EXPECT_GT(planes, 0);
    EXPECT_GT(countdowns, 0);
    EXPECT_GT(restarts, 0);
    EXPECT_GT(refusals, 0);
    EXPECT_GT(invalid, 0);
}

}  // namespace
}  // namespace kestrune::server
