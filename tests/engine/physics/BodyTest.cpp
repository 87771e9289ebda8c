/*
 * Checks rigid body behaviour in small scenes: a test builds its bodies with Box and Ball or by
 * hand, advances the world with Steps, then reads transforms and velocities. Where the result
 * follows from a formula the tolerance is tight; where bodies have to settle on contacts it is
 * looser. Several tests read a value before any step has run, to tell changes that count at once
 * from those that need a step.
 */
#include "PhysicsFixture.h"

#include <cmath>

namespace physics_test {
namespace {

TEST_F(PhysicsTest, DroppedSphereComesToRestOnTopOfStaticBox) {
    Box({0, -0.5f, 0}, {10, 1, 10});  // top face at y = 0
    GameObject* ball = Ball({0, 3, 0}, 0.5f);
    Steps(150);
    // The centre rests one radius above the top face: 0 + 0.5.
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(PhysicsTest, DragDividesVelocityEveryStep) {
    GameObject* ball = Ball({0, 10, 0}, 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 3.5f;
    rb->SetVelocity({5, 0, 0});
    float expected = 5;
    for (int i = 0; i < 5; ++i) {
        Steps(1);
        // Drag divides the velocity by 1 + drag * step. With a step of 0.02 the divisor is 1.07,
        // so 5 becomes about 4.673 after the first step.
        expected /= 1.0f + 3.5f * Time::fixedStep;
        EXPECT_NEAR(rb->velocity().x, expected, 1e-4f) << "step " << i;
    }
}

TEST_F(PhysicsTest, ImpulseChangesVerticalSpeedAtOnceByImpulseOverMass) {
    for (float mass : {0.5f, 1.0f, 3.0f, 80.0f}) {
        SCOPED_TRACE(mass);
        // Placing the balls at ten times their mass (x = 5, 10, 30 and 800) keeps them from
        // touching each other in the shared world.
        GameObject* ball = Ball({mass * 10, 0, 0}, 0.5f, mass);
        auto* rb = ball->GetComponent<Rigidbody>();
        Steps(1);
        // Gravity has already given the ball some speed in the step above, so the test compares
        // the difference. No step runs between the two readings.
        float before = rb->velocity().y;
        rb->AddForce({0, 29.3f, 0}, ForceMode::Impulse);
        EXPECT_NEAR(rb->velocity().y - before, 29.3f / mass, 1e-4f);
    }
}

TEST_F(PhysicsTest, ForceModesScaleByMassAsNamed) {
    // With a step of 0.02 the expected speeds are 0.1 for Force, 0.2 for Acceleration, 5 for
    // Impulse and 10 for VelocityChange. Only Force and Impulse divide by the mass, and only Force
    // and Acceleration depend on the step length.
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // after one step, mass 2, push of 10
    } cases[] = {
        {ForceMode::Force, 10.0f / 2 * Time::fixedStep},
        {ForceMode::Acceleration, 10.0f * Time::fixedStep},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // x grows by 5 per case, which keeps each ball clear of the earlier ones.
        GameObject* ball = Ball({x += 5, 0, 0}, 0.5f, 2);
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f);
    }
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndIsNotPushed) {
    GameObject* platform = Ball({0, 1, 0}, 0.5f);
    auto* rb = platform->GetComponent<Rigidbody>();
    rb->isKinematic = true;
    GameObject* rock = Ball({0, 3, 0}, 0.5f, 50);
    Steps(100);
    // Compared exactly: neither gravity nor the rock, fifty times as heavy as a default ball of
    // mass 1, may move it at all.
    EXPECT_EQ(platform->transform().position(), Vector3(0, 1, 0));
    // The heavy rock lands on it and stays on top.
    EXPECT_NEAR(rock->transform().position().y, 2.0f, 0.05f);
}

TEST_F(PhysicsTest, SwitchingKinematicAtRunTimeStopsAndStartsTheBody) {
    GameObject* plane = Ball({0, 10, 0}, 0.5f);
    auto* rb = plane->GetComponent<Rigidbody>();
    rb->isKinematic = true;
    Steps(10);
    EXPECT_EQ(plane->transform().position(), Vector3(0, 10, 0));
    rb->isKinematic = false;
    rb->AddForce({0, 0, 5}, ForceMode::VelocityChange);  // takes effect: the switch counts at once
    Steps(10);
    EXPECT_LT(plane->transform().position().y, 9.9f);
    EXPECT_GT(plane->transform().position().z, 0.5f);
    // The body is falling and drifting forward when it is switched back, so the old velocity has
    // to be cleared and not merely ignored.
    rb->isKinematic = true;
    Steps(1);
    Vector3 parked = plane->transform().position();
    Steps(10);
    EXPECT_EQ(plane->transform().position(), parked);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
}

TEST_F(PhysicsTest, KinematicMovePositionArrivesAfterOneStepAndPushes) {
    GameObject* pusher = world.CreateObject("pusher");
    pusher->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    auto* rb = pusher->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // The ball's near side is at 0.7 and the box face at 0.5, leaving a gap of 0.2. Moving the box
    // by 0.5 puts its face at 1.0, which overlaps the ball and has to push it.
    GameObject* ball = Ball({1.2f, 0, 0}, 0.5f);
    ball->GetComponent<Rigidbody>()->useGravity = false;
    Steps(1);

    rb->MovePosition({0.5f, 0, 0});
    EXPECT_EQ(rb->position(), Vector3(0.5f, 0, 0));  // a pending move reads as done
    // The transform follows only when a step carries the move out.
    EXPECT_EQ(pusher->transform().position(), Vector3(0, 0, 0));
    Steps(1);
    EXPECT_EQ(pusher->transform().position(), Vector3(0.5f, 0, 0));
    Steps(1);
    EXPECT_GT(ball->GetComponent<Rigidbody>()->velocity().x, 0.1f);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody) {
    GameObject* ball = Ball({0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({1, 0, 0});
    Steps(1);
    ball->transform().SetPosition({10, 5, 0});
    Steps(1);
    // A teleport keeps the velocity: the step after it adds 1 * 0.02 to the new x, giving 10.02.
    EXPECT_NEAR(ball->transform().position().x, 10 + Time::fixedStep, 1e-4f);
    EXPECT_NEAR(ball->transform().position().y, 5, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
}

TEST_F(PhysicsTest, ParentedKinematicBodyFollowsItsParent) {
    GameObject* carrier = world.CreateObject("carrier");
    GameObject* seat = world.CreateObject("seat", &carrier->transform());
    seat->transform().SetLocalPosition({0, 1, 0});
    seat->AddComponent<BoxCollider>();
    auto* rb = seat->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Steps(1);
    carrier->transform().SetPosition({5, 0, 0});
    // The seat sits on the carrier's vertical axis, so this turn does not shift it, and (5, 0, 0)
    // plus (0, 1, 0) gives the position expected below.
    carrier->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Steps(1);
    EXPECT_EQ(rb->position(), Vector3(5, 1, 0));
    EXPECT_EQ(seat->transform().position(), Vector3(5, 1, 0));
    RaycastHit hit;
    // The ray shows that the collision shape moved along with the body, not just the reported
    // position.
    ASSERT_TRUE(Physics::Raycast({5, 1, -5}, Vector3::forward(), hit));
    EXPECT_EQ(hit.rigidbody, rb);
}

TEST_F(PhysicsTest, FrozenRotationStaysPutUnderTorque) {
    GameObject* ball = Ball({0, 0, 0}, 0.5f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    // Without the constraint this impulse would leave the ball spinning through all ten steps.
    rb->AddTorque({0, 50, 0}, ForceMode::Impulse);
    Steps(10);
    EXPECT_EQ(ball->transform().rotation(), Quaternion::identity());
    // Rotation moves by the game still turn it.
    rb->MoveRotation(Quaternion::Euler(0, 30, 0));
    Steps(1);
    EXPECT_EQ(ball->transform().rotation(), Quaternion::Euler(0, 30, 0));
}

TEST_F(PhysicsTest, CentreOfMassFollowsCollidersUntilSet) {
    GameObject* tank = world.CreateObject("tank");
    tank->transform().SetPosition({0, 5, 0});
    tank->AddComponent<BoxCollider>()->SetCenter({0, 1, 0});
    auto* rb = tank->AddComponent<Rigidbody>();
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, 1, 0));
    // The object at y = 5 plus the collider's centre at 1 gives 6. Once the centre is set to -0.9,
    // the collider no longer counts and the sum is 4.1.
    EXPECT_EQ(rb->worldCenterOfMass(), Vector3(0, 6, 0));
    rb->SetCenterOfMass({0, -0.9f, 0});
    EXPECT_EQ(rb->centerOfMass(), Vector3(0, -0.9f, 0));
    EXPECT_EQ(rb->worldCenterOfMass(), Vector3(0, 4.1f, 0));
    // The object's own placement is unchanged by the shift.
    EXPECT_EQ(rb->position(), Vector3(0, 5, 0));
    Steps(1);
    EXPECT_NEAR(tank->transform().position().x, 0, 1e-5f);
}

TEST_F(PhysicsTest, ZeroMassIsTakenAsTinyInsteadOfStatic) {
    GameObject* ball = Ball({0, 5, 0}, 0.5f, 0);
    Steps(10);
    // Falling is the proof, since a static body would stay at exactly 5.
    EXPECT_LT(ball->transform().position().y, 5.0f);
}

TEST_F(PhysicsTest, FastSmallBodyDoesNotTunnelThroughAThinWall) {
    Box({0, 0, 5}, {4, 4, 0.1f});
    GameObject* shell = Ball({0, 0, 0}, 0.1f);
    auto* rb = shell->GetComponent<Rigidbody>();
    rb->useGravity = false;
    // Checked at step ends only, the centre would jump from 4.6 to 9.2, past a wall that spans
    // 4.95 to 5.05.
    rb->SetVelocity({0, 0, 230});  // 4.6 units per step: no step ends inside the wall
    Steps(10);
    EXPECT_LT(shell->transform().position().z, 5.0f);
}

TEST_F(PhysicsTest, CompoundBodyRestsOnAllItsColliders) {
    Box({0, -0.5f, 0}, {20, 1, 20});
    GameObject* cart = world.CreateObject("cart");
    cart->transform().SetPosition({0, 2, 0});
    for (float x : {-1.0f, 1.0f}) {
        GameObject* wheel = world.CreateObject("wheel", &cart->transform());
        wheel->transform().SetLocalPosition({x, 0, 0});
        wheel->AddComponent<SphereCollider>()->SetRadius(0.5f);
    }
    // Added after the wheels, so the body has to pick up colliders that already exist on child
    // objects.
    auto* rb = cart->AddComponent<Rigidbody>();
    Steps(150);
    EXPECT_NEAR(cart->transform().position().y, 0.5f, 0.03f);
    // If only one wheel carried the cart, it would tip over to the other side.
    EXPECT_NEAR(Quaternion::Angle(cart->transform().rotation(), Quaternion::identity()), 0.0f, 1.0f);
    EXPECT_NEAR(rb->velocity().magnitude(), 0, 0.05f);
}

TEST_F(PhysicsTest, BodyAddedLaterTakesOverExistingColliders) {
    GameObject* shell = world.CreateObject("shell");
    shell->transform().SetPosition({0, 5, 0});
    auto* sphere = shell->AddComponent<SphereCollider>();
    EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
    auto* rb = shell->AddComponent<Rigidbody>();
    EXPECT_EQ(sphere->attachedRigidbody(), rb);
    rb->useGravity = false;
    rb->AddForce({0, 0, 53}, ForceMode::Impulse);
    Steps(1);
    // The default mass of 1 turns the impulse of 53 into a speed of 53, or 1.06 units in one step.
    EXPECT_NEAR(shell->transform().position().z, 53 * Time::fixedStep, 1e-3f);
    Destroy(rb);
    // The collider is expected to read as free after this step, not directly after Destroy.
    Steps(1);
    EXPECT_EQ(sphere->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace physics_test
