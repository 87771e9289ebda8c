#pragma once

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/classic/SoldierController.h"

namespace kestrune::test {

// A flat ground tagged "Ground" and a classic soldier as the mounts meet him: an object tagged
// "Player" with a body, a capsule, a camera of his own and a SoldierController, stepped at a fixed
// frame time with scripted input. His interaction key is played by calling SortPlayer.
class ClassicMountWorld {
public:
    float dt = 1.0f / 60;
    engine::World world;
    engine::ScriptedInput input;
    engine::GameObject* ground = nullptr;
    engine::GameObject* soldierObject = nullptr;
    SoldierController* soldier = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::Camera* soldierCamera = nullptr;

    ClassicMountWorld() {
        engine::Log::SetEcho(false);
        engine::Log::Clear();
        engine::Random::InitState(3);
        ground = world.CreateObject("Ground");
        ground->tag = "Ground";
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({300, 1, 300});
        soldierObject = MakeSoldier({0, 0, -30}, "Player", true);
        soldier = soldierObject->GetComponent<SoldierController>();
        capsule = soldierObject->GetComponent<engine::CapsuleCollider>();
        soldierCamera = soldierObject->GetComponentInChildren<engine::Camera>();
    }

    // A soldier-shaped object: tagged as asked, with or without a SoldierController.
    engine::GameObject* MakeSoldier(engine::Vector3 at, const char* tag, bool withController) {
        engine::GameObject* o = world.CreateObject(withController ? "ClassicSoldier" : "Stranger");
        o->tag = tag;
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->SetHeight(1.8f);
        c->SetRadius(0.35f);
        c->SetCenter({0, 0.9f, 0});
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->isKinematic = true;  // placed by the test, as a character controller places itself
        engine::GameObject* eye = world.CreateObject("eye", &o->transform());
        eye->transform().SetLocalPosition({0, 1.6f, 0});
        eye->AddComponent<engine::Camera>();
        if (withController) o->AddComponent<SoldierController>();
        return o;
    }

    void Place(engine::GameObject* o, engine::Vector3 at) {
        if (auto* body = o->GetComponent<engine::Rigidbody>()) body->SetPosition(at);
        o->transform().SetPosition(at);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.input().BeginFrame(input.NextFrame(), dt);
            world.Step(dt);
        }
    }
    void Tap(engine::KeyCode k) {
        input.Press(k);
        Step();
        input.Release(k);
        Step();
    }
    void Click() {
        input.SetMouseButton(0, true);
        Step();
        input.SetMouseButton(0, false);
        Step();
    }
    // Seconds as whole frames.
    int Frames(float seconds) const { return static_cast<int>(seconds / dt + 0.5f); }
};

}  // namespace kestrune::test
