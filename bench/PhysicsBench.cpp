/*
 * Times physics work in a match-sized arena: a fixed step with everything moving, a thousand
 * raycasts, a thousand box overlaps and one character's move. Each benchmark builds its own Arena,
 * which reseeds the random generator first, so they share one layout. PhysicsStep calls Drive
 * before each FixedStep because the walking and driving are set there. The query benchmarks leave
 * the settled arena still.
 */
#include "engine/math/Random.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// A match-sized scene: a map of 300 static boxes, 30 capsule soldiers and 4 vehicles.
struct Arena {
    World world;
    // Initialised from world, so it has to stay declared after it: members are constructed in
    // declaration order.
    PhysicsWorld& physics = world.Service<PhysicsWorld>();
    std::vector<Rigidbody*> soldiers;
    std::vector<Rigidbody*> vehicles;

    Arena() {
        // The fixed seed makes the scene repeatable. The draws below, and those in Rays
        // afterwards, come from one sequence, so an added or removed draw shifts everything after
        // it.
        Random::InitState(7);
        GameObject* map = world.CreateObject("map");
        auto box = [&](Vector3 at, Vector3 size, float yaw) {
            GameObject* g = world.CreateObject("block", &map->transform());
            g->transform().SetPosition(at);
            g->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
            g->AddComponent<BoxCollider>()->SetSize(size);
        };
        // Centred at y -0.5 and 1 thick, so the ground's surface is at y 0.
        box({0, -0.5f, 0}, {120, 1, 120}, 0);
        // Odd i puts a wall on the x axis, even i on the z axis, and i below 2 takes the positive
        // side: z 60, x 60, z -60, x -60.
        for (int i = 0; i < 4; ++i) {
            float s = i < 2 ? 1.0f : -1.0f;
            box(i % 2 ? Vector3{60 * s, 2, 0} : Vector3{0, 2, 60 * s}, i % 2 ? Vector3{1, 5, 120} : Vector3{120, 5, 1},
                0);
        }
        // With the ground and four walls this makes 300 boxes.
        for (int i = 0; i < 295; ++i)
            box({Random::Range(-55.0f, 55.0f), Random::Range(0.5f, 3.0f), Random::Range(-55.0f, 55.0f)},
                {Random::Range(0.5f, 4.0f), Random::Range(1.0f, 6.0f), Random::Range(0.5f, 4.0f)},
                Random::Range(0.0f, 90.0f));
        for (int i = 0; i < 30; ++i) {
            GameObject* g = world.CreateObject("soldier");
            g->transform().SetPosition({Random::Range(-50.0f, 50.0f), 0.05f, Random::Range(-50.0f, 50.0f)});
            g->SetLayer(8);
            auto* capsule = g->AddComponent<CapsuleCollider>();
            // Half the height, which puts the capsule's bottom at the object's origin, 0.05 above
            // the ground at the start.
            capsule->SetCenter({0, 0.9f, 0});
            capsule->SetRadius(0.3f);
            capsule->SetHeight(1.8f);
            auto* rb = g->AddComponent<Rigidbody>();
            rb->mass = 80;
            // Keeps contacts from tipping the capsules over.
            rb->constraints = RigidbodyConstraints::FreezeRotation;
            soldiers.push_back(rb);
        }
        for (int i = 0; i < 4; ++i) {
            GameObject* g = world.CreateObject("vehicle");
            // Places them at x -30, -10, 10 and 30.
            g->transform().SetPosition({-30.0f + 20 * i, 1.2f, 0});
            g->AddComponent<BoxCollider>()->SetSize({3, 1.2f, 6});
            GameObject* head = world.CreateObject("head", &g->transform());
            head->transform().SetLocalPosition({0, 1, 0});
            head->AddComponent<BoxCollider>()->SetSize({2, 0.8f, 2});
            GameObject* volume = world.CreateObject("volume", &g->transform());
            volume->SetLayer(2);
            auto* trigger = volume->AddComponent<BoxCollider>();
            trigger->SetSize({5, 3, 8});
            trigger->SetIsTrigger(true);
            auto* rb = g->AddComponent<Rigidbody>();
            rb->mass = 1000;
            // Lower than the hull's underside, which is 0.6 below the origin, so the vehicle
            // resists tipping.
            rb->SetCenterOfMass({0, -0.9f, 0});
            vehicles.push_back(rb);
        }
        for (int i = 0; i < 25; ++i) physics.FixedStep(Time::fixedStep);  // settle
    }

    // What the game does each step: soldiers write their walking velocity, vehicles drive.
    void Drive(int step) {
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            // Neighbours are 17 * 0.05 = 0.85 radians apart, so the soldiers head different ways,
            // and each turns full circle in about 126 steps.
            float a = static_cast<float>(step + i * 17) * 0.05f;
            Vector3 v = soldiers[i]->velocity();
            // The vertical speed is passed back unchanged, otherwise falling would be cancelled at
            // each step.
            soldiers[i]->SetVelocity({std::sin(a) * 3, v.y, std::cos(a) * 3});
        }
        for (Rigidbody* rb : vehicles) {
            // Scaled by the step length: 2 units a second forward and 10 degrees a second of turn,
            // which is a circle of about 11.5 units radius.
            rb->MovePosition(rb->position() + rb->rotation() * Vector3::forward() * (2 * Time::fixedStep));
            rb->MoveRotation(rb->rotation() * Quaternion::Euler(0, 10 * Time::fixedStep, 0));
        }
    }
};

void PhysicsStep(benchmark::State& state) {
    Arena arena;
    int step = 0;
    for (auto _ : state) {
        arena.Drive(step++);
        arena.physics.FixedStep(Time::fixedStep);
    }
}
BENCHMARK(PhysicsStep)->Unit(benchmark::kMicrosecond);

// Pairs of a start point and a nearly level direction. The directions are not normalised, so their
// lengths vary.
std::vector<std::pair<Vector3, Vector3>> Rays(int n) {
    std::vector<std::pair<Vector3, Vector3>> rays;
    for (int i = 0; i < n; ++i) {
        Vector3 from{Random::Range(-50.0f, 50.0f), Random::Range(0.5f, 2.0f), Random::Range(-50.0f, 50.0f)};
        Vector3 dir{Random::Range(-1.0f, 1.0f), Random::Range(-0.2f, 0.2f), Random::Range(-1.0f, 1.0f)};
        rays.emplace_back(from, dir);
    }
    return rays;
}

void ThousandRaycasts(benchmark::State& state) {
    Arena arena;
    auto rays = Rays(1000);
    int hits = 0;
    for (auto _ : state) {
        for (auto& [from, dir] : rays) {
            RaycastHit hit;
            hits += arena.physics.Raycast(from, dir, hit, 100, Physics::DefaultRaycastLayers,
                                          QueryTriggerInteraction::UseGlobal);
        }
    }
    // Uses the total, so that the compiler cannot drop the queries as dead code.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandRaycasts)->Unit(benchmark::kMicrosecond);

// Reuses the ray pairs: the start becomes the box's centre and the direction its orientation.
void ThousandOverlapBoxes(benchmark::State& state) {
    Arena arena;
    auto rays = Rays(1000);
    std::size_t found = 0;
    for (auto _ : state) {
        for (auto& [at, dir] : rays)
            found += arena.physics
                         .OverlapBox(at, {0.35f, 0.25f, 0.52f}, Quaternion::LookRotation(dir), Physics::AllLayers,
                                     QueryTriggerInteraction::UseGlobal)
                         .size();
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandOverlapBoxes)->Unit(benchmark::kMicrosecond);

// One character's frame in the match-sized arena: a walk step swept and slid through the blocks.
void CharacterMove(benchmark::State& state) {
    Arena arena;
    GameObject* g = arena.world.CreateObject("character");
    g->transform().SetPosition({0, 0.1f, 0});
    auto* cc = g->AddComponent<CharacterController>();
    cc->SetRadius(0.35f);
    cc->SetHeight(1.8f);
    cc->SetCenter({0, 0.9f, 0});
    arena.world.Step(Time::fixedStep);
    int i = 0;
    for (auto _ : state) {
        // Walks a square so that it keeps meeting blocks and walls.
        const float a = static_cast<float>((i++ / 300) % 4) * 1.5708f;
        // 300 calls of 0.05 make a side of 15 units when nothing is in the way, in the order +z,
        // +x, -z, -x. The small negative y keeps pushing the character towards the ground.
        cc->Move({std::sin(a) * 0.05f, -0.01f, std::cos(a) * 0.05f});
    }
    benchmark::DoNotOptimize(g->transform().position());
}
BENCHMARK(CharacterMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
