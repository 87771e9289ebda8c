#include "src/Game.h"

#include "engine/log/Log.h"
#include "engine/scene/World.h"
#include "src/LaunchOptions.h"

namespace kestrune {

void RegisterGame(engine::World& world) {
    // Until the game's scenes exist, an empty scene keeps the loop running.
    world.RegisterScene(0, "Empty", [](engine::World&) {});
}

int PrepareLaunch(engine::World&, const LaunchOptions& options) {
    if (options.offline || !options.connect.empty()) {
        engine::Log::Write("the match is not built yet");
        return -1;
    }
    return 0;
}

void FinishHeadlessRun(engine::World&) {}

}  // namespace kestrune
