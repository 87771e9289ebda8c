#pragma once

#include "engine/scene/World.h"

#include <vector>

namespace engine {

class Animator;

// Steps every active Animator once a frame, after frame updates and before late frame updates.
class AnimationSystem final : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : world(world) {}
    SystemOrder order() const override { return SystemOrder::Animation; }

    void Add(Animator* animator);
    void Remove(Animator* animator);
    void BeforeLateUpdate() override;

private:
    World& world;
    std::vector<Animator*> animators;
    bool dirty = false;
};

}  // namespace engine
