#pragma once

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

namespace physics_test {

using namespace engine;

// A world with helpers that build the few shapes the physics tests need.
class PhysicsTest : public testing::Test {
protected:
    World world;

    GameObject* Box(Vector3 position, Vector3 size, Quaternion rotation = Quaternion::identity(), int layer = 0) {
        GameObject* g = world.CreateObject("box");
        g->transform().SetPosition(position);
        g->transform().SetRotation(rotation);
        g->SetLayer(layer);
        g->AddComponent<BoxCollider>()->SetSize(size);
        return g;
    }
    GameObject* Ball(Vector3 position, float radius, float mass = 1) {
        GameObject* g = world.CreateObject("ball");
        g->transform().SetPosition(position);
        g->AddComponent<SphereCollider>()->SetRadius(radius);
        g->AddComponent<Rigidbody>()->mass = mass;
        return g;
    }
    // Runs n physics steps (one frame per step).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(Time::fixedStep);
    }
};

}  // namespace physics_test
