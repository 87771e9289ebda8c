#pragma once

#include "src/scenes/AssetFile.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class AnimatorController;
}

namespace kestrune {

// The soldier's animation controller from its data file: parameters, tagged states, transitions and
// procedural clips (sine waves and key frames on named bones). Every clip also holds the bones it
// does not move at rest, because the procedural pose applied after it turns some bones by offsets.
AssetResult<std::shared_ptr<const engine::AnimatorController>> LoadSoldierController(const std::string& path);
AssetResult<std::shared_ptr<const engine::AnimatorController>> ParseSoldierController(std::string_view text,
                                                                                      const std::string& file);

}  // namespace kestrune
