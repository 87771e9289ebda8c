/*
 * Writes a timestamped text record of where the soldiers are shown, for comparing clients
 * afterwards. Open must succeed before Sample does anything. Sample attaches to the current match,
 * reports newly arrived snapshots and the stop once, then writes a place for each soldier present.
 * The remembered match, snapshot count and stop flag turn the manager's running state into single
 * events.
 */
#include "src/match/PositionTrace.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {

long long NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

PositionTrace::~PositionTrace() {
    // The object owns the file and cannot be copied, so it is closed once.
    if (file) std::fclose(file);
}

bool PositionTrace::Open(const std::string& path, std::string& error) {
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the position trace " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fputs("# kestrune position trace: p T ID X Y Z DYING LOCAL | n T SNAPSHOTS | e T EVENT (T: unix us)\n", file);
    return true;
}

void PositionTrace::Sample(engine::World& world) {
    if (!file) return;
    // Read once per frame, so all records of a frame carry the same time and can be grouped by it.
    const long long now = NowMicros();
    NetworkManager* nm = match.get();
    if (!nm) {
        // Looked up again only while there is none: a reloaded match scene brings a new one.
        nm = FindNetworkManager(world);
        if (!nm) return;
        match = nm;
        // Snapshots applied before the match was found are taken as the starting count and give no
        // n record.
        snapshots = nm->snapshotsReceived;
        stopped = false;
        std::fprintf(file, "e %lld match\n", now);
    }
    if (nm->snapshotsReceived != snapshots) {
        snapshots = nm->snapshotsReceived;
        std::fprintf(file, "n %lld %ld\n", now, snapshots);
    }
    if (nm->gameStopped && !stopped) {
        stopped = true;
        std::fprintf(file, "e %lld stopped\n", now);
    }
    auto write = [&](int id, const SoldierAnimator* soldier, bool local) {
        if (!soldier) return;
        const engine::Vector3 p = soldier->transform().position();
        std::fprintf(file, "p %lld %d %.3f %.3f %.3f %d %d\n", now, id, p.x, p.y, p.z, soldier->dying ? 1 : 0,
                     local ? 1 : 0);
    };
    // Online the player table holds only the others.
    if (nm->playerId >= 0 && !nm->playerInformation.contains(nm->playerId)) write(nm->playerId, nm->player.get(), true);
    for (const auto& [id, record] : nm->playerInformation) write(id, record.player.get(), id == nm->playerId);
    // A run that is killed keeps what it wrote up to its last frame.
    std::fflush(file);
}

}  // namespace kestrune
