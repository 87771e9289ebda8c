#include "engine/animation/Animator.h"
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace engine;
using Mode = AnimatorConditionMode;
using Type = AnimatorControllerParameterType;

namespace {

// A clip that turns one bone about X by `degrees` (plus `perSecond` × clip time).
std::shared_ptr<const AnimationClip> Turn(std::string bone, float degrees, float perSecond = 0, float length = 1) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "turn " + bone;
    clip->length = length;
    clip->evaluate = [bone, degrees, perSecond](AnimationPose& pose, const AnimationClipContext& c) {
        pose.SetLocalEulerAngles(bone, {degrees + perSecond * c.time, 0, 0});
    };
    return clip;
}

// The soldier-like machine: idle and run on a bool, death from any state on a trigger, back on another.
std::shared_ptr<AnimatorController> SoldierController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("MovingForward", Type::Bool);
    c->AddParameter("ForwardSpeed", Type::Float).defaultFloat = 1;
    c->AddParameter("Respawn", Type::Trigger);
    c->AddParameter("SoldierDie", Type::Trigger);
    AnimatorControllerLayer& base = c->AddLayer("Base");
    base.AddState("Idle", "motion", Turn("spine", 0));
    base.AddState("Run", "motion", Turn("spine", 20)).speedParameter = "ForwardSpeed";
    base.AddState("Dead", "dead", Turn("spine", 90)).loop = false;
    base.AddState("Rise", "respawn", Turn("spine", 45)).loop = false;
    base.AddTransition("Idle", "Run").AddCondition(Mode::If, "MovingForward");
    base.AddTransition("Run", "Idle").AddCondition(Mode::IfNot, "MovingForward");
    base.AddAnyStateTransition("Dead").AddCondition(Mode::If, "SoldierDie");
    base.AddTransition("Dead", "Rise").AddCondition(Mode::If, "Respawn");
    AnimatorStateTransition& up = base.AddTransition("Rise", "Idle");
    up.hasExitTime = true;
    up.exitTime = 1;
    return c;
}

class AnimatorTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        root = world.CreateObject("soldier");
        spine = world.CreateObject("spine", &root->transform());
        head = world.CreateObject("head", &spine->transform());
        animator = root->AddComponent<Animator>();
        animator->SetController(SoldierController());
    }
    float SpineAngle() const {
        float x = spine->transform().localEulerAngles().x;
        return x > 180 ? x - 360 : x;
    }
    std::string State(int layer = 0) const { return animator->GetCurrentStateInfo(layer).name; }

    World world;
    GameObject* root = nullptr;
    GameObject* spine = nullptr;
    GameObject* head = nullptr;
    Animator* animator = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumed) {
    world.Step(0.02f);
    animator->SetTrigger("SoldierDie");
    EXPECT_TRUE(animator->GetBool("SoldierDie"));
    world.Step(0.02f);
    EXPECT_EQ(State(), "Dead");
    EXPECT_FALSE(animator->GetBool("SoldierDie"));
    // Consumed: the any-state transition (which may re-enter Dead) does not fire again.
    world.Step(0.5f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 1.0f / 3, 1e-3f);  // one capped frame

    // A trigger reset before the animator runs fires nothing; one left set waits for its transition.
    animator->SetTrigger("Respawn");
    animator->ResetTrigger("Respawn");
    world.Step(0.02f);
    EXPECT_EQ(State(), "Dead");
    animator->SetTrigger("Respawn");
    world.Step(0.02f);
    EXPECT_EQ(State(), "Rise");
    EXPECT_FALSE(animator->GetBool("Respawn"));
    // Rise does not loop and leaves at its exit time, without any parameter.
    for (int i = 0; i < 49; ++i) world.Step(0.02f);
    EXPECT_EQ(State(), "Rise");
    world.Step(0.05f);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, TagsAndNamesOfTheCurrentState) {
    struct Case {
        const char* trigger;
        const char* name;
        const char* tag;
    } cases[] = {{nullptr, "Idle", "motion"}, {"SoldierDie", "Dead", "dead"}, {"Respawn", "Rise", "respawn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trigger) animator->SetTrigger(c.trigger);
        world.Step(0.02f);
        AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
        EXPECT_TRUE(info.IsName(c.name));
        EXPECT_TRUE(info.IsTag(c.tag));
    }
    // A layer that does not exist has no state and no tag, not even the empty one.
    for (int layer : {-1, 1, 7}) {
        EXPECT_FALSE(animator->GetCurrentStateInfo(layer).IsTag(""));
        EXPECT_FALSE(animator->IsInTransition(layer));
    }
}

TEST_F(AnimatorTest, BoolDrivenLoopPosesTheBoneEveryFrame) {
    world.Step(0.02f);
    EXPECT_EQ(State(), "Idle");
    EXPECT_NEAR(SpineAngle(), 0, 1e-3f);

    animator->SetBool("MovingForward", true);
    animator->SetFloat("ForwardSpeed", 2);
    world.Step(0.02f);
    EXPECT_EQ(State(), "Run");
    EXPECT_NEAR(SpineAngle(), 20, 1e-3f);
    // Run loops at the speed its float parameter gives: 3 s at speed 2 is 6 cycles, still in Run.
    for (int i = 0; i < 150; ++i) world.Step(0.02f);
    AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_NEAR(info.normalizedTime, 6.0f, 1e-2f);

    animator->SetBool("MovingForward", false);
    world.Step(0.02f);
    EXPECT_EQ(State(), "Idle");
    EXPECT_NEAR(SpineAngle(), 0, 1e-3f);
}

TEST_F(AnimatorTest, LateUpdateSeesTheFramePoseAndCanOverwriteIt) {
    struct Overwriter : Component {
        Transform* bone = nullptr;
        float seen = -1;
        void LateUpdate() override {
            seen = bone->localEulerAngles().x;
            bone->SetLocalEulerAngles({5, 0, 0});
        }
    };
    auto* late = root->AddComponent<Overwriter>();
    late->bone = &spine->transform();
    animator->SetBool("MovingForward", true);
    for (int frame = 0; frame < 3; ++frame) {
        world.Step(0.02f);
        // This frame's animation, not the last overwrite.
        EXPECT_NEAR(late->seen, 20, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(SpineAngle(), 5, 1e-3f);
    }
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoStatesOverItsDuration) {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("Go", Type::Trigger);
    AnimatorControllerLayer& base = c->AddLayer("Base");
    base.AddState("A", "a", Turn("spine", 0));
    base.AddState("B", "b", Turn("spine", 40));
    base.AddTransition("A", "B").AddCondition(Mode::If, "Go").duration = 0.2f;
    animator->SetController(c);

    world.Step(0.02f);
    animator->SetTrigger("Go");
    world.Step(0.02f);  // the transition starts
    EXPECT_TRUE(animator->IsInTransition(0));
    for (int i = 0; i < 5; ++i) world.Step(0.02f);  // halfway through
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("A"));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(SpineAngle(), 20, 0.5f);
    for (int i = 0; i < 6; ++i) world.Step(0.02f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsTag("b"));
    EXPECT_NEAR(SpineAngle(), 40, 1e-3f);
}

TEST_F(AnimatorTest, ExitTimesOfLoopingAndOneShotStates) {
    struct Case {
        bool loop;
        float exitTime;
        bool conditionFromStart;  // the bool that also gates the transition is already true
        int framesToLeave;        // 0.1 s frames until the state is left
    } cases[] = {
        {false, 0.5f, true, 5},                           // at the exit time
        {false, 0.0f, true, 1},                           // at once
        {true, 0.5f, true, 5},   {true, 1.5f, true, 15},  // after one and a half cycles
        {false, 0.5f, false, 8},  // past its exit time a one-shot state leaves whenever the condition holds
        {true, 0.5f, false, 15},  // a looping state waits for its next pass of the exit time
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "loop " << k.loop << " exit " << k.exitTime << " ready "
                                        << k.conditionFromStart);
        auto c = std::make_shared<AnimatorController>();
        c->AddParameter("Ready", Type::Bool);
        AnimatorControllerLayer& base = c->AddLayer("Base");
        base.AddState("Clip", "", Turn("spine", 0)).loop = k.loop;
        base.AddState("After");
        AnimatorStateTransition& t = base.AddTransition("Clip", "After");
        t.hasExitTime = true;
        t.exitTime = k.exitTime;
        t.AddCondition(Mode::If, "Ready");
        animator->SetController(c);
        animator->SetBool("Ready", k.conditionFromStart);
        int frames = 0;
        while (State() == "Clip" && frames < 40) {
            if (frames == 7) animator->SetBool("Ready", true);
            animator->Evaluate(0.1f + 1e-5f);
            ++frames;
        }
        EXPECT_EQ(frames, k.framesToLeave);
    }
}

TEST_F(AnimatorTest, ParametersReadBackAndConvertBetweenTypes) {
    animator->SetFloat("ForwardSpeed", 1.33f);
    EXPECT_FLOAT_EQ(animator->GetFloat("ForwardSpeed"), 1.33f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Missing"), 0);
    EXPECT_FALSE(animator->GetBool("Missing"));
    animator->ResetTrigger("Missing");  // resetting an unknown trigger adds nothing
    EXPECT_FALSE(animator->HasParameter("Missing"));

    // Undeclared parameters are kept, so code reads back what it wrote even without a controller entry.
    animator->SetInteger("Weapon", 7);
    EXPECT_EQ(animator->GetInteger("Weapon"), 7);
    animator->SetFloat("Weapon", 2.6f);  // stays an int
    EXPECT_EQ(animator->GetInteger("Weapon"), 3);
    animator->SetFloat("MovingForward", 0.5f);  // a bool takes "non-zero"
    EXPECT_TRUE(animator->GetBool("MovingForward"));

    // Floats beyond the int range saturate both ways; NaN is 0. Reading truncates, writing rounds.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int read, written;
    };
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    for (Case c : {Case{-2.6f, -2, -3}, Case{3e9f, most, most}, Case{-3e9f, least, least}, Case{inf, most, most},
                   Case{-inf, least, least}, Case{nan, 0, 0}}) {
        SCOPED_TRACE(c.value);
        animator->SetFloat("ForwardSpeed", c.value);
        EXPECT_EQ(animator->GetInteger("ForwardSpeed"), c.read);
        animator->SetFloat("Weapon", c.value);
        EXPECT_EQ(animator->GetInteger("Weapon"), c.written);
    }

    // Another controller starts from its own defaults.
    animator->SetController(SoldierController());
    EXPECT_FALSE(animator->HasParameter("Weapon"));
    EXPECT_FLOAT_EQ(animator->GetFloat("ForwardSpeed"), 1);
}

TEST_F(AnimatorTest, DeactivationRewindsUnlessAskedToKeepState) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        animator->SetController(SoldierController());
        animator->keepAnimatorStateOnDisable = keep;
        animator->SetBool("MovingForward", true);
        world.Step(0.02f);
        ASSERT_EQ(State(), "Run");
        root->SetActive(false);
        world.Step(0.02f);  // an inactive animator does not run
        root->SetActive(true);
        EXPECT_EQ(State(), keep ? "Run" : "Idle");
        EXPECT_EQ(animator->GetBool("MovingForward"), keep);
    }
}

TEST_F(AnimatorTest, MissingBonesAndSwappedSkinsAreHandled) {
    auto c = std::make_shared<AnimatorController>();
    AnimatorControllerLayer& base = c->AddLayer("Base");
    base.AddState("Pose", "", Turn("arm", 30));
    animator->SetController(c);
    world.Step(0.02f);  // no "arm" yet: nothing to pose, nothing breaks

    GameObject* arm = world.CreateObject("arm", &spine->transform());
    world.Step(0.02f);
    EXPECT_NEAR(arm->transform().localEulerAngles().x, 0, 1e-3f);  // bones not found are not searched each frame
    animator->Rebind();
    world.Step(0.02f);
    EXPECT_NEAR(arm->transform().localEulerAngles().x, 30, 1e-3f);

    // The found bone is destroyed and a new one takes its name: the animator finds the new one.
    world.Destroy(arm);
    world.Step(0.02f);
    GameObject* arm2 = world.CreateObject("arm", &head->transform());
    world.Step(0.02f);
    EXPECT_NEAR(arm2->transform().localEulerAngles().x, 30, 1e-3f);
}

TEST_F(AnimatorTest, FaultsInAControllerAreReportedAndSkipped) {
    auto c = SoldierController();
    c->layers[0].AddTransition("Idle", "Nowhere").AddCondition(Mode::If, "MovingForward");
    c->layers[0].AddTransition("Idle", "Dead").AddCondition(Mode::If, "NoSuchParameter");
    animator->SetController(c);
    EXPECT_TRUE(Log::Contains("no state named \"Nowhere\""));
    animator->SetBool("MovingForward", true);
    world.Step(0.02f);
    EXPECT_EQ(State(), "Run");

    // A clip that throws stops its animator with one console line instead of failing every frame.
    auto bad = std::make_shared<AnimatorController>();
    auto clip = std::make_shared<AnimationClip>();
    clip->evaluate = [](AnimationPose&, const AnimationClipContext&) { throw std::runtime_error("bad clip"); };
    bad->AddLayer("Base").AddState("S", "", clip);
    animator->SetController(bad);
    Log::Clear();
    for (int i = 0; i < 3; ++i) world.Step(0.02f);
    EXPECT_EQ(Log::Lines().size(), 1u);
    EXPECT_TRUE(Log::Contains("bad clip"));
}
