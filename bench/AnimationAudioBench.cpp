/*
 * Times one frame's animation pass and one frame's audio pass, each in its own small World. Both
 * benchmarks build their objects and step the world once before timing starts, then call only the
 * system's own per-frame method in the loop, so the rest of the frame is left out. The animation
 * side shares one controller between its animators, while the audio side hands generated sounds to
 * its sources.
 */
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/GeneratedSounds.h"
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Walker's clip poses by these names and the benchmark names its child objects from the same
// array, so the two have to stay in step.
const char* bones[] = {"rootSpine", "head",      "rightArm", "leftArm",  "rightLeg",
                       "leftLeg",   "rightFoot", "leftFoot", "gunAnchor"};

std::shared_ptr<AnimatorController> Walker() {
    auto walk = std::make_shared<AnimationClip>();
    walk->length = 0.8f;
    // One sine period per cycle: at normalizedTime 0.25 the swing is 30, at 0.75 it is -30.
    walk->evaluate = [](AnimationPose& pose, const AnimationClipContext& c) {
        float swing = 30 * std::sin(c.normalizedTime * 6.2831853f);
        for (const char* b : bones) pose.SetLocalEulerAngles(b, {swing, 0, 0});
    };
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("MovingForward", AnimatorControllerParameterType::Bool);
    c->AddParameter("ForwardSpeed", AnimatorControllerParameterType::Float);
    c->AddParameter("SoldierDie", AnimatorControllerParameterType::Trigger);
    AnimatorControllerLayer& l = c->AddLayer("Base");
    l.AddState("Idle", "motion", walk);
    l.AddState("Run", "motion", walk).speedParameter = "ForwardSpeed";
    l.AddState("Die", "dead", walk).loop = false;
    l.AddTransition("Idle", "Run").AddCondition(AnimatorConditionMode::If, "MovingForward").duration = 0.1f;
    l.AddTransition("Run", "Idle").AddCondition(AnimatorConditionMode::IfNot, "MovingForward").duration = 0.1f;
    l.AddAnyStateTransition("Die").AddCondition(AnimatorConditionMode::If, "SoldierDie").canTransitionToSelf = false;
    return c;
}

// The animation pass of one frame with 30 soldiers of nine posed bones, half of them cross-fading.
void BM_AnimateThirtySoldiers(benchmark::State& state) {
    Log::SetEcho(false);
    World world;
    auto controller = Walker();
    std::vector<Animator*> animators;
    for (int i = 0; i < 30; ++i) {
        GameObject* root = world.CreateObject("soldier");
        Transform* parent = &root->transform();
        // Each new object becomes the parent of the next, so the nine bones form one chain under
        // the root, not nine siblings.
        for (const char* b : bones) parent = &world.CreateObject(b, parent)->transform();
        Animator* a = root->AddComponent<Animator>();
        a->SetController(controller);
        a->SetFloat("ForwardSpeed", 2);
        animators.push_back(a);
    }
    AnimationSystem& system = world.Service<AnimationSystem>();
    world.Step(1.0f / 60);
    int frame = 0;
    for (auto _ : state) {
        // On every 12th iteration the 15 even-numbered soldiers flip MovingForward, which meets
        // the condition of Idle to Run or of Run to Idle. The odd-numbered ones never have it set.
        if (++frame % 12 == 0)
            for (int i = 0; i < 30; i += 2)
                animators[i]->SetBool("MovingForward", !animators[i]->GetBool("MovingForward"));
        system.BeforeLateUpdate();
    }
}
BENCHMARK(BM_AnimateThirtySoldiers);

// The audio pass of one frame on the null backend: 40 sources, a looping clip each and a one-shot every
// few frames.
void BM_AudioFortySources(benchmark::State& state) {
    World world;
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) {
        AudioSource* s = world.CreateObject("speaker")->AddComponent<AudioSource>();
        s->clip = GeneratedSounds::EngineHum();
        s->loop = true;
        s->spatialBlend = 1;
        s->Play();
        sources.push_back(s);
    }
    AudioSystem& system = world.Service<AudioSystem>();
    world.Step(1.0f / 60);
    int frame = 0;
    for (auto _ : state) {
        // The sources take turns, one per iteration, so a given source gets its next one-shot 40
        // iterations later.
        sources[frame++ % 40]->PlayOneShot(GeneratedSounds::Gunshot());
        system.EndFrame();
    }
}
BENCHMARK(BM_AudioFortySources);

}  // namespace

BENCHMARK_MAIN();
