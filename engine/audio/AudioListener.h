#pragma once

#include "engine/scene/Component.h"

namespace engine {

// The ears of the scene: the first active, enabled listener hears everything. Without one, the
// listener stands at the origin looking along +Z.
class AudioListener final : public Component {
public:
    // Master volume of every sound, 0 … 1.
    static float volume;
    // While set, nothing is heard and sources keep their places.
    static bool pause;
};

}  // namespace engine
