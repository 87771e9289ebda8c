#pragma once

#include "engine/scene/Component.h"

namespace engine {

// The ears of the scene: the first active listener found hears everything (a scene has one). Without
// an enabled one, the listener stands at the origin looking along +Z.
class AudioListener final : public Component {
public:
    // Master volume of every sound, 0 … 1.
    static float volume;
    // While set, every source holds its place and is silent (a paused game); isPlaying() is unchanged.
    static bool pause;

    void Awake() override;
    void OnDestroy() override;

private:
    class AudioSystem* system = nullptr;
};

}  // namespace engine
