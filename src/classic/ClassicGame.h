#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Template.h"

#include <vector>

namespace engine {
class Animator;
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace kestrune {

class SoldierController;

// The classic scene's round: Escape pauses it (the game time stands still and the soldier is held)
// until the popup is resumed or left for the main menu; when the soldier dies the view sinks to the
// ground and a popup offers a restart.
class ClassicGame final : public engine::Component {
public:
    engine::Ref<SoldierController> soldier;
    engine::Ref<engine::GameObject> view;  // what sinks when the soldier dies (the pitching node)
    engine::Template pausePrefab;
    engine::Template deathPrefab;
    engine::Ref<engine::GameObject> popup;
    bool paused = false;
    bool dead = false;
    float deadFor = 0;

    void Update() override;
    void OnDestroy() override;

private:
    engine::GameObject* Spawn(const engine::Template& t);
    void EndPause();
};

// Shows its object's meshes only while its animator plays the state tagged "flash".
class MuzzleFlash final : public engine::Component {
public:
    engine::Ref<engine::Animator> anim;

    void Start() override;
    void LateUpdate() override;  // after the frame's animation step

private:
    std::vector<engine::Ref<engine::MeshRenderer>> parts;
};

// An impact puff: grows over its lifetime, then is gone.
class ImpactFade final : public engine::Component {
public:
    float lifetime = 0.35f;
    float growth = 2.5f;
    float age = 0;

    void Update() override;
};

// A launched shell: it vanishes at the first thing it meets (the damage came with the shot).
class ClassicShell final : public engine::Component {
public:
    void OnCollisionEnter(const engine::Collision&) override;
};

}  // namespace kestrune
