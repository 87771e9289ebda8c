#include "src/soldier/SoldierSettings.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Vector3;

constexpr float dt = SoldierTestWorld::dt;

// A soldier standing on the ground, its first respawn over.
struct Standing {
    SoldierTestWorld w;
    SoldierAnimator* s = nullptr;
    // Settings are read when the soldier is made.
    explicit Standing(bool leanWhileHeld = false) {
        if (leanWhileHeld) MyPlayerPrefs::SetInt(soldier_keys::leaning, 1);
        s = w.LocalPlayer();
        w.Step(65);
    }
    void Hold(const std::vector<KeyCode>& keys, int frames = 1) {
        for (KeyCode k : keys) w.input.Press(k);
        w.Step(frames);
    }
    void Release() {
        w.input.ReleaseAll();
        w.Step();
    }
};

TEST(SoldierMovement, RestsUprightOnTheGroundAndLandsFromAbove) {
    Standing t;
    EXPECT_TRUE(t.s->isGrounded);
    EXPECT_NEAR(t.s->transform().position().y, 0, 0.05f);
    t.Hold({KeyCode::W, KeyCode::LeftShift}, 50);
    t.Release();
    const Vector3 up = t.s->transform().up();
    EXPECT_NEAR(up.y, 1, 1e-3f);  // running into nothing in particular never tips it over

    t.s->transform().SetPosition(t.s->transform().position() + Vector3{0, 2, 0});
    t.w.Step();
    EXPECT_FALSE(t.s->isGrounded);
    EXPECT_TRUE(t.s->moving);  // airborne counts as moving, keys or not
    t.w.Step(100);
    EXPECT_TRUE(t.s->isGrounded);
    EXPECT_NEAR(t.s->transform().position().y, 0, 0.05f);
}

TEST(SoldierMovement, SpeedsPerKeyCombination) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        bool crouch;
        Vector3 expected;  // own frame, horizontal
    };
    const float walk = 2.18f * 1.28f, run = 2.18f * 1.8f * 1.28f, crouch = 1.25f * 1.28f;
    const Case cases[] = {
        {"walk", {KeyCode::W}, false, {0, 0, walk}},
        {"run", {KeyCode::W, KeyCode::LeftShift}, false, {0, 0, run}},
        {"crouch", {KeyCode::W}, true, {0, 0, crouch}},
        {"crouched shift runs at 1.8 of the crouch", {KeyCode::W, KeyCode::LeftShift}, true, {0, 0, crouch * 1.8f}},
        {"back", {KeyCode::S}, false, {0, 0, -walk}},
        {"strafe left", {KeyCode::A}, false, {-0.7f * walk, 0, 0}},
        {"strafe right crouched", {KeyCode::D}, true, {0.7f * crouch, 0, 0}},
        {"forward and back cancel", {KeyCode::W, KeyCode::S}, false, {0, 0, 0}},
        {"left and right cancel", {KeyCode::A, KeyCode::D}, false, {0, 0, 0}},
        {"diagonal", {KeyCode::W, KeyCode::D}, false, {0.7f * walk, 0, walk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Standing t;
        if (c.crouch) {
            t.Hold({KeyCode::C});
            t.Release();
        }
        t.Hold(c.keys, 3);
        const Vector3 v = SoldierTestWorld::LocalVelocity(t.s);
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f);
    }
}

TEST(SoldierMovement, MovingAndRunningFlags) {
    Standing t;
    t.Hold({KeyCode::A}, 3);
    EXPECT_FALSE(t.s->moving);  // strafing on the ground is not "moving"
    EXPECT_TRUE(t.s->movingForward);
    t.Release();
    t.Hold({KeyCode::S}, 3);
    EXPECT_FALSE(t.s->moving);
    EXPECT_TRUE(t.s->movingBackward);
    t.Release();
    t.Hold({KeyCode::W, KeyCode::LeftShift}, 3);
    EXPECT_TRUE(t.s->running);
    EXPECT_TRUE(t.s->moving);
}

TEST(SoldierMovement, ReleasingTheKeysStopsAtOnceButKeepsRunning) {
    Standing t;
    t.Hold({KeyCode::W, KeyCode::LeftShift}, 10);
    ASSERT_GT(SoldierTestWorld::LocalVelocity(t.s).z, 5.0f);
    t.Release();
    const Vector3 v = t.s->rb->velocity();
    EXPECT_FLOAT_EQ(v.x, 0);
    EXPECT_FLOAT_EQ(v.z, 0);
    // The weapon stays lowered until W comes back, the ground is left or the soldier dies.
    EXPECT_TRUE(t.s->running);
    t.w.Step(5);
    EXPECT_TRUE(t.s->running);
}

TEST(SoldierMovement, NoSlidingEvenWithAStaleMoveDirection) {
    Standing t;
    t.s->moveDir = {0, 0, 3};
    t.w.Step();
    EXPECT_FLOAT_EQ(t.s->rb->velocity().z, 0);
}

TEST(SoldierMovement, PitchStepsAreCutAndLimitsNeverReached) {
    struct Case {
        const char* name;
        float start;
        float step;  // wanted change of gunRotation
        float expected;
    };
    Standing probe;
    const float maxPitch = probe.s->maxGunRotation, minPitch = probe.s->minGunRotation;
    const Case cases[] = {
        {"down 15 is cut to 10", 0, 15, 10},
        {"up 15 is cut to 12", 0, -15, -12},
        {"a small step passes", 0, 3, 3},
        {"reaching the lower limit exactly is dropped", maxPitch - 10, 15, maxPitch - 10},
        {"passing the upper limit is dropped", minPitch + 2, -3, minPitch + 2},
        {"approaching a limit is allowed", maxPitch - 10, 9, maxPitch - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Standing t;
        t.s->gunRotation = c.start;
        // "Mouse Y" is pixels × 0.1 and the step is −2 × sensitivity × that.
        t.w.input.MoveMouse({0, -c.step / (2 * t.s->sensitivity) / 0.1f});
        t.w.Step();
        EXPECT_NEAR(t.s->gunRotation, c.expected, 1e-3f);
        EXPECT_LT(t.s->gunRotation, maxPitch);
        EXPECT_GT(t.s->gunRotation, minPitch);
    }
}

TEST(SoldierMovement, MouseXTurnsTheBody) {
    Standing t;
    const float before = t.s->transform().eulerAngles().y;
    t.w.input.MoveMouse({10, 0});  // axis 1
    t.w.Step(2);
    EXPECT_NEAR(engine::Mathf::DeltaAngle(before, t.s->transform().eulerAngles().y), t.s->sensitivity * 6.3f, 1e-2f);
}

TEST(SoldierMovement, JumpIsOneImpulseOnlyFromTheGround) {
    Standing t;
    t.Hold({KeyCode::Space});
    // Resting on the ground the vertical speed was about zero; the impulse adds 29.3 / mass at once.
    EXPECT_NEAR(t.s->rb->velocity().y, 29.3f / t.s->rb->mass, 0.05f);
    t.w.Step();
    EXPECT_LT(t.s->rb->velocity().y, 29.3f / t.s->rb->mass);  // once: holding Space adds nothing

    Standing air;
    air.s->isGrounded = false;
    const Vector3 before = air.s->rb->velocity();
    air.s->Jump();
    EXPECT_EQ(air.s->rb->velocity(), before);
}

TEST(SoldierMovement, OnALadderTheSoldierFloatsAndClimbsAtMost209) {
    struct Case {
        float verticalSpeed;
        float expected;
    };
    for (const Case c : {Case{5, 2.09f}, Case{2.1f, 2.1f}, Case{1, 1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.verticalSpeed);
        Standing t;
        const Vector3 at = t.s->transform().position() + Vector3{0, 3, 0};
        t.s->transform().SetPosition(at);
        engine::GameObject* ladder = t.w.world.CreateObject("Ladder");
        ladder->tag = "Ladder";
        // Its face 0.35 ahead of the feet: within 0.2 of the capsule's lower end.
        ladder->transform().SetPosition(at + t.s->transform().forward() * (0.35f + 0.05f) + Vector3{0, 0.9f, 0});
        ladder->transform().SetRotation(t.s->transform().rotation());
        ladder->AddComponent<engine::BoxCollider>()->SetSize({0.6f, 3, 0.1f});
        t.w.Step();  // reaches the ladder: gravity goes off from the next physics step on
        t.s->rb->SetVelocity({0, c.verticalSpeed, 0});
        t.w.Step();
        EXPECT_TRUE(t.s->isGrounded);
        EXPECT_FALSE(t.s->rb->useGravity);
        EXPECT_NEAR(t.s->rb->velocity().y, c.expected, 1e-4f);
    }
}

TEST(SoldierMovement, LeanEasesAtItsRatesInHoldMode) {
    Standing t(true);
    // The easing runs before this frame's keys are read, so it starts one frame after the press.
    t.Hold({KeyCode::Q}, 11);
    EXPECT_NEAR(t.s->spineRotation, 10 * 70 * dt, 1e-3f);
    t.w.Step(20);
    EXPECT_FLOAT_EQ(t.s->spineRotation, 25);
    t.Release();  // this frame still leans (flags of the last frame), then eases back
    t.w.Step(5);
    EXPECT_NEAR(t.s->spineRotation, 25 - 5 * 70 * dt, 1e-3f);

    Standing right(true);
    right.Hold({KeyCode::E}, 30);
    EXPECT_FLOAT_EQ(right.s->spineRotation, -25);
    right.Release();
    right.w.Step(5);
    EXPECT_NEAR(right.s->spineRotation, -25 + 5 * 68 * dt, 1e-3f);  // back from the right a little slower

    Standing both(true);
    both.Hold({KeyCode::Q, KeyCode::E}, 10);
    EXPECT_FLOAT_EQ(both.s->spineRotation, 0);
}

TEST(SoldierMovement, LeanTogglesInPressMode) {
    Standing t;
    t.Hold({KeyCode::Q});
    t.Release();
    EXPECT_TRUE(t.s->leaningLeft);
    t.Hold({KeyCode::E});
    t.Release();
    EXPECT_FALSE(t.s->leaningLeft);
    EXPECT_TRUE(t.s->leaningRight);
    t.Hold({KeyCode::E});
    t.Release();
    EXPECT_FALSE(t.s->leaningRight);
}

TEST(SoldierMovement, CrouchEasesDownAndBack) {
    Standing t;
    t.Hold({KeyCode::C});
    t.Release();
    ASSERT_TRUE(t.s->crouching);
    // One frame of easing ran with the flag already set (the release frame).
    EXPECT_NEAR(t.s->crouchRotation, 175 * dt, 1e-3f);
    t.w.Step(20);
    EXPECT_FLOAT_EQ(t.s->crouchRotation, 51.9f);
    // The body sinks with the bend.
    EXPECT_NEAR(t.s->bodyPartsParent->transform().parent()->localPosition().y, 51.9f / -201, 1e-4f);
    t.Hold({KeyCode::C});
    t.Release();
    EXPECT_NEAR(t.s->crouchRotation, 51.9f - 176 * dt, 1e-3f);
    t.w.Step(30);
    EXPECT_FLOAT_EQ(t.s->crouchRotation, 0);
}

TEST(SoldierMovement, PoseShowsPitchAndLean) {
    Standing t;
    t.s->gunRotation = -20;
    t.s->spineRotation = 10;
    t.w.Step();
    const Vector3 head = t.s->head->transform().localEulerAngles();
    EXPECT_NEAR(engine::Mathf::DeltaAngle(0, head.x), -20, 1e-2f);
    const Vector3 spine = t.s->bodyPartsParent->transform().GetChild(2)->GetChild(0)->localEulerAngles();
    EXPECT_NEAR(engine::Mathf::DeltaAngle(0, spine.z), 10, 1e-2f);  // posed before this frame's easing
}

}  // namespace
}  // namespace kestrune::test
