/*
 * Tests what the Animator does on top of the clip's pose: arm IK, look-at and root motion. The
 * fixture builds a small skeleton and names its bones in the animator's rig; a component on the
 * same object sets the IK targets from the OnAnimatorIK callback during each world step. The clip
 * writes no bones, only a root velocity, so a bone that moves was moved by IK. The root motion
 * tests swap in a walking clip and check the object's position, first without and then with a
 * character controller in the way.
 */
#include "engine/animation/Animator.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace engine;

namespace {

// Sets the targets its test asks for from the animator's IK callback, and counts the calls.
class IkSetter final : public Component {
public:
    // Left empty, the callback only counts. When set, it runs inside World::Step, so what it
    // captures by reference must still be alive at that step.
    std::function<void(Animator&)> set;
    int calls = 0;
    void OnAnimatorIK(int layer) override {
        EXPECT_EQ(layer, 0);
        ++calls;
        // Needs an Animator on the same object; the fixture adds both to the root.
        if (set) set(*GetComponent<Animator>());
    }
};

// One state whose clip walks at `speed` along its own +Z (or what the float "Speed" says).
std::shared_ptr<AnimatorController> Walker(float speed) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "walk";
    clip->evaluate = [speed](AnimationPose& pose, const AnimationClipContext& c) {
        // The controller declares no "Speed", so the captured value counts until a test sets that
        // float on the animator, and from then on the parameter wins.
        float s = c.animator->HasParameter("Speed") ? c.animator->GetFloat("Speed") : speed;
        pose.SetRootVelocity({0, 0, s});
    };
    auto c = std::make_shared<AnimatorController>();
    c->AddLayer("Base").AddState("Walk", "", clip);
    return c;
}

// In world space the left shoulder sits at (-0.2, 1.5, 0), the head at (0, 1.7, 0) and the hand
// hangs at (-0.2, 0.9, 0.02). The arm's two bones are about 0.3007 and 0.3 long, so it reaches
// about 0.6. Targets and expected values in the tests are built on these numbers.
class AnimatorIkTest : public testing::Test {
protected:
    void SetUp() override {
        root = world.CreateObject("actor");
        spine = world.CreateObject("spine", &root->transform());
        spine->transform().SetLocalPosition({0, 1.2f, 0});
        head = world.CreateObject("head", &spine->transform());
        head->transform().SetLocalPosition({0, 0.5f, 0});
        upper = world.CreateObject("leftUpper", &spine->transform());
        upper->transform().SetLocalPosition({-0.2f, 0.3f, 0});
        lower = world.CreateObject("leftLower", &upper->transform());
        lower->transform().SetLocalPosition({0, -0.3f, 0.02f});  // a slight bend forward
        hand = world.CreateObject("leftHand", &lower->transform());
        hand->transform().SetLocalPosition({0, -0.3f, 0});
        animator = root->AddComponent<Animator>();
        animator->SetController(Walker(0));
        animator->ikRig.body = "spine";
        animator->ikRig.head = "head";
        animator->ikRig.leftUpperArm = "leftUpper";
        animator->ikRig.leftLowerArm = "leftLower";
        animator->ikRig.leftHand = "leftHand";
        setter = root->AddComponent<IkSetter>();
    }

    World world;
    GameObject *root = nullptr, *spine = nullptr, *head = nullptr;
    GameObject *upper = nullptr, *lower = nullptr, *hand = nullptr;
    Animator* animator = nullptr;
    IkSetter* setter = nullptr;
};

// The first two targets lie about 0.415 and 0.412 from the shoulder, inside the reach of 0.6; the
// third is 2 away. For that one the hand should stop at full stretch on the line to the target.
TEST_F(AnimatorIkTest, HandReachesATargetWithinReachAndStretchesTowardOneBeyond) {
    const Vector3 shoulder = upper->transform().position();
    struct Case {
        Vector3 target;
        bool reachable;
    } cases[] = {
        {shoulder + Vector3(0.1f, -0.2f, 0.35f), true},
        {shoulder + Vector3(0.0f, 0.1f, 0.4f), true},
        {shoulder + Vector3(0.0f, 0.0f, 2.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.z);
        setter->set = [&](Animator& a) {
            a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
            a.SetIKRotationWeight(AvatarIKGoal::LeftHand, 1);
            a.SetIKPosition(AvatarIKGoal::LeftHand, c.target);
            a.SetIKRotation(AvatarIKGoal::LeftHand, Quaternion::Euler(0, 90, 0));
        };
        world.Step(1.0f / 60);
        Vector3 got = hand->transform().position();
        if (c.reachable) {
            EXPECT_LT((got - c.target).magnitude(), 0.01f);
        } else {
            EXPECT_NEAR((got - shoulder).magnitude(), 0.6f, 0.01f) << "the arm stretches straight";
            // A dot product above 0.999 keeps the arm within about 2.6 degrees of the target's
            // direction.
            EXPECT_GT(Vector3::Dot((got - shoulder).normalized(), (c.target - shoulder).normalized()), 0.999f);
        }
        // The hand's turn is given in world space and must be met even when the position is out of
        // reach.
        EXPECT_LT(Quaternion::Angle(hand->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.5f);
        // The bone lengths stay as modelled.
        EXPECT_NEAR((lower->transform().position() - shoulder).magnitude(), Vector3(0, -0.3f, 0.02f).magnitude(),
                    1e-4f);
    }
    // One call per step: three cases, one layer.
    EXPECT_EQ(setter->calls, 3);
}

// The hand target is 0.5 from the shoulder, within reach, and the look-at point is level with the
// head but off to the side, so any weight that leaked through would show as a moved hand or a
// turned head.
TEST_F(AnimatorIkTest, WeightsBlendAndZeroWeightLeavesThePose) {
    const Vector3 rest = hand->transform().position();
    const Vector3 target = upper->transform().position() + Vector3(0, 0, 0.5f);
    setter->set = [&](Animator& a) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 0);
        a.SetIKPosition(AvatarIKGoal::LeftHand, target);
        a.SetLookAtWeight(0);
        a.SetLookAtPosition({5, 1.7f, 0});
    };
    world.Step(1.0f / 60);
    EXPECT_LT((hand->transform().position() - rest).magnitude(), 1e-5f);
    EXPECT_LT(Quaternion::Angle(head->transform().rotation(), Quaternion::identity()), 1e-3f);

    // Out-of-range weights are held to 0…1.
    animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 7);
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1);
    animator->SetLookAtWeight(-2);
    EXPECT_EQ(animator->lookAtWeight(), 0);
}

// The targets are at the head's height of 1.7, so only yaw is involved: (3, 3) in x and z is 45
// degrees. The clamp narrows the allowed turn as it grows: 0.5 leaves 90 degrees and 1 leaves
// none.
TEST_F(AnimatorIkTest, LookAtTurnsTheHeadTowardTheTargetWithinTheClamp) {
    struct Case {
        Vector3 target;
        float clamp;
        float expectedHeadYaw;  // degrees, the body left out
    } cases[] = {
        {{3, 1.7f, 3}, 0.5f, 45},       // within the clamp: all the way
        {{-3, 1.7f, 0}, 0.5f, -90},     // at the clamp's limit
        {{-0.5f, 1.7f, -3}, 0.5f, 90},  // nearly behind: held at 90 degrees
        {{3, 1.7f, 3}, 1.0f, 0},        // no turn allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x);
        setter->set = [&](Animator& a) {
            a.SetLookAtWeight(1, 0, 1, 0.2f, c.clamp);
            a.SetLookAtPosition(c.target);
        };
        // The clip does not write the head, so it is set straight here to keep one case's turn out
        // of the next.
        head->transform().SetLocalRotation(Quaternion::identity());
        world.Step(1.0f / 60);
        Vector3 f = head->transform().forward();
        // With x first, the angle is 0 along +Z and grows toward +X.
        float yaw = std::atan2(f.x, f.z) * Mathf::Rad2Deg;
        EXPECT_NEAR(std::fabs(yaw), std::fabs(c.expectedHeadYaw), 1.0f);
    }
}

TEST_F(AnimatorIkTest, RootMotionMovesTheObjectAlongItsFacingOnlyWhenApplied) {
    animator->SetController(Walker(2));
    // A yaw of 90 degrees turns the clip's +Z walk into world +X, which is why the checks read x.
    root->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    EXPECT_NEAR(root->transform().position().magnitude(), 0, 1e-5f) << "not applied: it only reports";
    EXPECT_NEAR(animator->velocity().x, 2, 1e-4f);
    EXPECT_NEAR(animator->deltaPosition().x, 2.0f / 60, 1e-5f);

    animator->applyRootMotion = true;
    // 60 steps of 2 / 60 make 2 units.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
    EXPECT_NEAR(root->transform().position().x, 2, 0.01f);
    EXPECT_NEAR(root->transform().position().z, 0, 1e-4f);
}

TEST_F(AnimatorIkTest, RootMotionGoesThroughTheCharacterControllerWhichStopsAtAWall) {
    world.Service<PhysicsWorld>();
    // The floor's top is at y = 0, and the capsule's center at half its height puts its bottom at
    // the object's origin, so p.y is the height of the feet.
    GameObject* floor = world.CreateObject("floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    GameObject* wall = world.CreateObject("wall");
    wall->transform().SetPosition({0, 1, 3});
    wall->AddComponent<BoxCollider>()->SetSize({10, 2, 1});  // face at z = 2.5
    auto* cc = root->AddComponent<CharacterController>();
    cc->SetRadius(0.3f);
    cc->SetHeight(1.8f);
    cc->SetCenter({0, 0.9f, 0});
    root->transform().SetPosition({0, 0.5f, 0});  // dropped from half a unit
    // Set before "Speed", because a new controller starts from its own parameters and would drop
    // the value.
    animator->SetController(Walker(0));
    animator->applyRootMotion = true;
    // The speed comes from a parameter, as a game drives its walk.
    animator->SetFloat("Speed", 3);
    // Two seconds at speed 3 would cover 6 units, well past the wall. The center should stop a
    // radius and a skin width short of the face, at 2.2 - skinWidth.
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
    Vector3 p = root->transform().position();
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_LT(p.y, 0.06f);
    EXPECT_NEAR(p.z, 2.5f - 0.3f - cc->skinWidth, 0.02f);

    // Switched off, the controller is carried by something else: the walk moves nothing.
    cc->SetEnabled(false);
    root->transform().SetPosition({0, 5, -5});
    // "Speed" is still 3, so half a second would add 1.5 units if root motion were applied; the
    // exact comparison also rules out any fall.
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    EXPECT_EQ(root->transform().position(), Vector3(0, 5, -5));
}

}  // namespace
