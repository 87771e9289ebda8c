#pragma once

#include <memory>
#include <string>

#include "src/assets/AssetFile.h"

namespace engine {
class AnimatorController;
}

namespace kestrune {

// The soldier's animation controller (the engine's controller format) with its procedural clips from
// a clip file of its own: sine waves and key frames on named bones. Every clip also holds the bones
// it does not move at rest, because the procedural pose applied after it turns some bones by offsets.
AssetResult<std::shared_ptr<const engine::AnimatorController>> LoadSoldierController(const std::string& controllerPath,
                                                                                     const std::string& clipsPath);

}  // namespace kestrune
