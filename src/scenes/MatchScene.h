#pragma once

#include <string>
#include <vector>

#include "src/scenes/HudAsset.h"
#include "src/scenes/MapAsset.h"
#include "src/scenes/PopupAsset.h"

namespace engine {
class World;
}

namespace kestrune {

inline constexpr int matchSceneIndex = 1;

// Everything the match scene is built from. Read and checked before the scene loads, so a broken file
// stops the start with its message instead of leaving a half-built match.
struct MatchAssets {
    std::vector<MapData> maps;
    std::vector<PopupSpec> popups;
    std::vector<HudElement> hud;
};

AssetResult<MatchAssets> LoadMatchAssets();
// The assets the registered scene builds from; loaded on first use when nobody loaded them before.
void SetMatchAssets(MatchAssets assets);

// Registers the match scene (build index 1) and the templates it spawns (popups, soldier).
void RegisterMatchScene(engine::World& world);
// Builds the scene into the world: "Canvas" with the HUD, the five maps, the local player and
// "NetworkMaster" with the match manager.
void BuildMatchScene(engine::World& world, const MatchAssets& assets);

}  // namespace kestrune
