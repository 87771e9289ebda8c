#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/Snapshot.h"
#include "protocol/StateLine.h"
#include "protocol/WireNumbers.h"
#include "server/protocol/ConnectPath.h"

// One match: ids and teams, the last state of every player, the damage it relays, scores, the
// kill feed and the game clock. No sockets and no locks: the caller serialises the calls and
// passes the time in seconds.
namespace kestrune::server {

// The match reads and writes the wire library's records and keeps within its bounds.
using namespace kestrune::protocol;

struct MatchSettings {
    int map = 0;
    int mode = 0;
    int gameSeconds = 300;
    int countdownSeconds = 15;
    int playerCap = maxPlayersPerMatch;
    int tanks = 0;  // vehicle numbers of the map that a rider may report
    int planes = 0;
    std::string label = "match";  // names the match in console lines
    // The most one shot of each weapon id can deal (WeaponCatalogue); a weapon without an entry
    // deals nothing.
    std::vector<double> damagePerShot;
};

// Tanks and planes of the five maps, by map index.
int DefaultTanks(int map);
int DefaultPlanes(int map);

// Damage must be covered by shots its shooter reported within this many seconds, each worth at
// most its weapon's ceiling. A client sends at most 20 lines a second, one shot or two in each.
inline constexpr double shotCreditSeconds = 1;
inline constexpr long long maxShotsCountedForDamage = 4;
// A weapon swap zeroes the client's shot count, so a shot fired just before it arrives as damage
// without a shot; the swap itself stands for that shot, at most this often.
inline constexpr double minSecondsBetweenSwapCredits = 0.5;
// Lines beyond an honest client's rate (20 a second) are answered but not applied.
inline constexpr double maxLinesPerSecond = 25;
inline constexpr double lineBurst = 10;
// A victim cannot die twice within this time (respawn takes longer), so repeated kill reports
// of one death score once.
inline constexpr double minSecondsBetweenDeaths = 2.5;
inline constexpr std::size_t feedLength = 6;
inline constexpr std::size_t maxChatBytes = 64;
// The kill-feed line of a server that drains before it stops; clients translate it as one phrase.
inline constexpr const char* restartFeedLine = "Server restarting";
// A drain waits at most this long for each player to be sent the restart line.
inline constexpr double drainNoticeSeconds = 2;

struct RefusalCounts {
    long long full = 0;
    long long oldClient = 0;
    long long draining = 0;
};

class Match {
public:
    using Console = std::function<void(const std::string&)>;

    Match(MatchSettings settings, double startTime, Console console = {});

    // A new connection from `peer` that asked for this path; returns its handle.
    int Open(const ConnectRequest& request, std::string_view peer);
    // Answers one message of that connection into `reply` (always exactly one answer).
    void Receive(int handle, std::string_view message, double now, std::string& reply);
    void Close(int handle, double now);

    // Game timer: -countdown .. -1 before a game, then game length .. 1.
    long long Timer(double now) const;
    std::string Lobby() const;
    int PlayersOnline() const { return static_cast<int>(players.size()); }
    // Every player in the match: its name and team (1 or 2).
    std::vector<std::pair<std::string, int>> Players() const;
    // How far a connection has come: 0 waiting for "requestId" (or refused), 1 joined, 2 playing
    // (a state line applied).
    int Stage(int handle) const;
    int Connections() const { return static_cast<int>(connections.size()); }
    const MatchSettings& Settings() const { return settings; }
    long long TeamScore(int team) const { return teamScores[team == 2 ? 1 : 0]; }
    long long PlayerScore(unsigned id) const;

    // From now on joins are refused as from a full match and the feed says the server restarts.
    void BeginDrain(double now);
    // True once no game with players runs and every player has been sent the restart line (or
    // had the time to be).
    bool DrainDone(double now) const;
    const RefusalCounts& Refusals() const { return refusals; }

private:
    struct Connection {
        std::string name;
        long long side = 0;
        bool versionOk = true;
        std::string peer;
        int playerId = -1;
        bool refusalLogged = false;
    };
    struct Player {
        unsigned id = 0;
        int team = 1;
        int handle = 0;
        std::string name;
        bool ready = false;
        ClientState state;
        long long shotsTotal = 0;
        unsigned reportCount = 0;
        std::vector<std::pair<unsigned, long long>> shotsSeen;  // shooter id -> its total at our last snapshot
        double pendingDamage = 0;
        std::string attackerName;
        long long attackerId = -1;
        long long score = 0;
        double lastDeath = -1e18;
        struct ShotCredit {
            double time = 0;
            double damage = 0;  // what these shots may still deal
        };
        std::deque<ShotCredit> credits;
        double lastSwapCredit = -1e18;
        double lineTokens = lineBurst;
        double lastLine = -1e18;
        bool drainSeen = false;  // sent a snapshot since the drain began
        // This player's record as other players' snapshots carry it, written once per state
        // change for each decimal cap a snapshot needed (index: the cap) and copied into every
        // receiver's snapshot. The receiver's parts go in at two places: its shot report replaces
        // field 8 (written "0" here) and, in the fullest form, the attacker follows field 12.
        struct WrittenRecord {
            std::string text;
            std::size_t shotAt = 0;      // where field 8 starts
            std::size_t attackerAt = 0;  // where field 12 ends
            bool valid = false;
        };
        WrittenRecord written[4];
    };
    // One other player in the snapshot being built: its record and this receiver's shot report.
    struct Outgoing {
        Player* player = nullptr;
        std::size_t shotBytes = 0;
        std::size_t attackerBytes = 0;  // of the attacker's id
        char shot[2 * maxNumberChars + 1];
        char attacker[maxNumberChars];
    };

    long long Advance(double now);  // returns the game timer
    Connection* FindConnection(int handle);
    const Connection* FindConnection(int handle) const;
    void RequestId(Connection& connection, int handle, std::string& reply);
    unsigned FreshId(int team);
    void Apply(Player& player, ClientState& state, double now, long long timer);
    bool AdmitLine(Player& player, double now);  // false beyond the honest rate
    void CreditShots(Player& shooter, const ClientState& state, double now);
    void ApplyDamage(Player& shooter, const ClientState& state);
    bool ApplyKill(Player& victim, const ClientState& state, double now);  // true for a new death
    void ApplyMessage(Player& sender, const ClientState& state);
    void BuildFor(Player& receiver, long long timer, std::string& reply);
    const Player::WrittenRecord& Written(Player& player, int cap);
    void AddFeed(std::string line);
    void Log(const std::string& line) const;

    MatchSettings settings;
    double startTime = 0;
    Console console;
    int nextHandle = 1;
    unsigned nextId[2] = {0, 1};
    long long lastGameStarted = -1;
    long long teamScores[2] = {0, 0};
    std::vector<int> connectionHandles;  // connections[i] has handle connectionHandles[i]
    std::vector<Connection> connections;
    std::map<unsigned, Player> players;
    std::deque<std::string> feed;
    bool draining = false;
    double drainStart = 0;
    double drainGameEnd = 0;
    RefusalCounts refusals;
    // Reused so a message costs no allocation once warmed up.
    ClientState incoming;
    std::vector<Field> lineFields;
    std::vector<Outgoing> outgoing;
    SnapshotRecord recordScratch;
    SnapshotRecord ownRecord;
    std::string own;
    std::vector<std::string_view> feedViews;
    std::vector<ScoreItem> scoreItems;
    // "+" scores "+" timer, shared by every receiver until a score, the players or the timer change.
    std::string tail;
    long long tailTimer = 0;
    bool tailValid = false;
};

}  // namespace kestrune::server
