#pragma once

#include <string>

namespace engine {
class World;
}

namespace kestrune {

struct LaunchOptions;

// The one place where the game meets the engine: registers the scenes and templates of the game.
void RegisterGame(engine::World& world);

// Applies the quick-start options (settings the menus would write) and picks the first scene.
// Returns the build index to load, or -1 when the options ask for something not available.
int PrepareLaunch(engine::World& world, const LaunchOptions& options);

// Called once at the end of a headless run (prints the scoreboard of a match).
void FinishHeadlessRun(engine::World& world);

// The match scoreboard as two aligned columns (names, scores), team blocks separated by an empty
// line; empty outside a match.
std::string ScoreboardText(engine::World& world);

}  // namespace kestrune
