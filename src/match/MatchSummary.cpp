#include "src/match/MatchSummary.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "src/match/Map.h"
#include "src/match/NetworkManager.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {

// A soldier that moved farther than this in one frame was placed, not walked (a respawn, a
// scene that moves it): at 1/60 s a frame that is 180 units per second, and even a frame of the
// longest time the engine allows (1/3 s) is faster than a run. A death can end in two placements a few frames apart
// (the dying countdown and the respawn timer each respawn the soldier), and the second one may land near the first.
constexpr float teleportDistance = 3.0f;

nlohmann::json Position(engine::Vector3 p) { return nlohmann::json::array({p.x, p.y, p.z}); }

}  // namespace

void MatchTracker::Sample(engine::World& world) {
    NetworkManager* nm = FindNetworkManager(world);
    if (!nm) return;
    auto sample = [&](int id, const SoldierAnimator* soldier) {
        if (!soldier) return;
        const engine::Vector3 now = soldier->transform().position();
        auto [it, first] = tracks.try_emplace(id);
        Track& t = it->second;
        if (!first && !soldier->dying && soldier->counters.respawns == t.respawns) {
            const float dx = now.x - t.last.x, dz = now.z - t.last.z;
            const float step = std::sqrt(dx * dx + dz * dz);
            if (step < teleportDistance) t.walked += step;
        }
        t.last = now;
        t.respawns = soldier->counters.respawns;
    };
    // Online the player table holds only the others.
    if (!nm->isSinglePlayer && nm->playerId >= 0 && !nm->playerInformation.contains(nm->playerId))
        sample(nm->playerId, nm->player.get());
    for (const auto& [id, record] : nm->playerInformation) sample(id, record.player.get());
}

double MatchTracker::DistanceWalked(int id) const {
    auto it = tracks.find(id);
    return it == tracks.end() ? 0 : it->second.walked;
}

std::string MatchSummaryJson(engine::World& world, const MatchTracker& tracker, const RunFacts& facts) {
    using nlohmann::json;
    json out;
    out["build"] = facts.build;
    out["seed"] = facts.seed;
    out["matchSeed"] = facts.matchSeed;
    out["scene"] = {{"index", world.activeSceneIndex()}, {"name", world.activeSceneName()}};
    out["gameSeconds"] = world.time().unscaledTime;
    out["wallSeconds"] = facts.wallSeconds;
    out["frames"] = facts.frames;
    if (facts.firstFrameClock > 0) out["firstFrameClock"] = facts.firstFrameClock;

    NetworkManager* nm = FindNetworkManager(world);
    if (!nm) {
        out["match"] = nullptr;
        return out.dump(2) + "\n";
    }
    json match;
    match["offline"] = nm->isSinglePlayer;
    match["map"] = {{"index", nm->mapId}, {"name", nm->map ? nm->map->mapName : ""}};
    match["mode"] = nm->gameMode;
    match["localPlayerId"] = nm->playerId;

    json players = json::array();
    struct Totals {
        int players = 0, score = 0, kills = 0, deaths = 0;
    } totals[2];
    // Online the server keeps the scores; the player table holds only the other players, so the
    // local soldier is listed first on its own.
    std::map<int, int> serverScores;
    for (const auto& block : nm->onlineScores)
        for (const auto& [key, value] : block) serverScores[key] = value;
    auto add = [&](int id, const SoldierAnimator* soldier, const std::string& name, int recordScore) {
        // The soldier's own id decides the side, as the scoreboard does.
        const int sideId = soldier ? soldier->playerId : id;
        const int team = sideId % 2 == 0 ? 1 : 2;
        const SoldierCounters counters = soldier ? soldier->counters : SoldierCounters{};
        int score = recordScore;
        if (!nm->isSinglePlayer) {
            auto it = serverScores.find(id);
            score = it == serverScores.end() ? 0 : it->second;
        }
        json p;
        p["id"] = id;
        p["name"] = name;
        p["team"] = team;
        p["bot"] = soldier && soldier->isLocalBot;
        p["botControls"] = soldier && soldier->useBotControls;
        p["score"] = score;
        p["kills"] = counters.kills;
        p["deaths"] = counters.deaths;
        p["respawns"] = counters.respawns;
        p["position"] = soldier ? Position(soldier->transform().position()) : json(nullptr);
        p["distanceWalked"] = tracker.DistanceWalked(id);
        p["shotsFired"] = counters.shotsFired;
        p["hits"] = counters.hits;
        p["reloads"] = counters.reloads;
        p["weaponSwaps"] = counters.weaponSwaps;
        p["scopedAims"] = counters.scopedAims;
        p["grenadesThrown"] = counters.grenadesThrown;
        p["vehiclesBoarded"] = counters.vehiclesBoarded;
        p["vehiclesDestroyed"] = counters.vehiclesDestroyed;
        if (soldier && soldier->isPlayer) p["killers"] = counters.killers;
        players.push_back(std::move(p));
        Totals& t = totals[team - 1];
        ++t.players;
        t.score += score;
        t.kills += counters.kills;
        t.deaths += counters.deaths;
    };
    const std::string ownName = MyPlayerPrefs::GetString("playerName");
    if (!nm->isSinglePlayer && nm->player && nm->playerId >= 0 && !nm->playerInformation.contains(nm->playerId))
        add(nm->playerId, nm->player.get(), ownName, 0);
    for (const auto& [id, record] : nm->playerInformation)
        add(id, record.player.get(), id == nm->playerId ? ownName : record.playerName, record.score);
    match["players"] = std::move(players);
    json teams = json::array();
    for (int i = 0; i < 2; ++i) {
        // Online the team totals are the server's (they count players that have left as well).
        const int score = nm->isSinglePlayer ? totals[i].score : (i == 0 ? nm->totalScore1 : nm->totalScore2);
        teams.push_back({{"team", i + 1},
                         {"players", totals[i].players},
                         {"score", score},
                         {"kills", totals[i].kills},
                         {"deaths", totals[i].deaths}});
    }
    match["teams"] = std::move(teams);
    if (!nm->isSinglePlayer) {
        json feed = json::array();
        if (nm->Hud().messageBox) {
            const std::string& text = nm->Hud().messageBox->text;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                feed.push_back(text.substr(start, end - start));
                start = end + 1;
            }
        }
        match["online"] = {{"server", MyPlayerPrefs::GetString("ip")},
                           {"snapshotsReceived", nm->snapshotsReceived},
                           {"snapshotsDropped", nm->snapshotsDropped},
                           {"gameTimer", nm->gameTimer},
                           {"feed", std::move(feed)},
                           {"gameStopped", nm->gameStopped}};
    }
    out["match"] = std::move(match);
    return out.dump(2) + "\n";
}

bool WriteMatchSummary(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f << text;
    if (!f) {
        error = "cannot write the summary " + path;
        return false;
    }
    return true;
}

}  // namespace kestrune
