#include "PhysicsFixture.h"

#include "engine/physics/CharacterController.h"

namespace physics_test {
namespace {

// Counts the trigger callbacks its object hears.
class TriggerLog final : public Component {
public:
    int enters = 0, stays = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

class CharacterTest : public PhysicsTest {
protected:
    void SetUp() override { Box({0, -0.5f, 0}, {40, 1, 40}); }  // floor top at y = 0

    CharacterController* Character(Vector3 feet) {
        GameObject* g = world.CreateObject("character");
        g->transform().SetPosition(feet);
        auto* cc = g->AddComponent<CharacterController>();
        cc->SetRadius(0.4f);
        cc->SetHeight(1.8f);
        cc->SetCenter({0, 0.9f, 0});
        Steps(1);
        return cc;
    }
    // Moves `step` per frame for n frames.
    void Walk(CharacterController* cc, Vector3 step, int n) {
        for (int i = 0; i < n; ++i) {
            cc->Move(step);
            Steps(1);
        }
    }
};

TEST_F(CharacterTest, FallsOntoTheFloorAndStandsGrounded) {
    CharacterController* cc = Character({0, 2, 0});
    EXPECT_FALSE(cc->isGrounded());
    for (int i = 0; i < 120; ++i) {
        cc->SimpleMove({0, 0, 0});
        Steps(1);
    }
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->transform().position().y, 0.0f, cc->skinWidth + 0.01f);
    // Standing still keeps it on the ground frame after frame.
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(cc->SimpleMove({0, 0, 0})) << i;
        Steps(1);
    }
}

TEST_F(CharacterTest, StopsAtAWallAndSlidesAlongIt) {
    Box({0, 1.5f, 3}, {10, 3, 1});  // wall face at z = 2.5
    CharacterController* cc = Character({0, 0.05f, 0});
    Walk(cc, {0.05f, 0, 0.1f}, 60);  // into the wall at a slant
    Vector3 p = cc->transform().position();
    EXPECT_LT(p.z, 2.5f - 0.4f + 0.001f);
    EXPECT_GT(p.z, 2.5f - 0.4f - 0.1f);
    EXPECT_GT(p.x, 2.5f) << "the sideways part of the move carries on along the wall";
    EXPECT_TRUE(cc->collisionFlags() & CollisionFlags::Sides);
    EXPECT_NEAR(p.y, 0.05f, 0.01f) << "a wall never lifts it";
}

TEST_F(CharacterTest, ClimbsStepsUpToItsStepOffsetOnly) {
    struct Case {
        float stepHeight;
        bool climbs;
    } cases[] = {{0.2f, true}, {0.28f, true}, {0.5f, false}};
    float x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepHeight);
        Box({x, c.stepHeight / 2, 3}, {2, c.stepHeight, 2});  // front face at z = 2
        CharacterController* cc = Character({x, 0.01f, 0});
        cc->stepOffset = 0.3f;
        for (int i = 0; i < 60; ++i) {
            cc->Move({0, -0.05f, 0.06f});
            Steps(1);
        }
        Vector3 p = cc->transform().position();
        if (c.climbs) {
            EXPECT_NEAR(p.y, c.stepHeight, cc->skinWidth + 0.01f);
            EXPECT_GT(p.z, 2.0f);
        } else {
            EXPECT_LT(p.y, 0.05f);
            EXPECT_LT(p.z, 2.0f - 0.35f);
        }
        x += 8;
    }
}

TEST_F(CharacterTest, WalksUpRampsWithinTheSlopeLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{20, true}, {35, true}, {60, false}};
    float x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // A long thin block tilted about X, its lower end in the floor ahead of the character.
        const float length = 8;
        const float rad = c.degrees * Mathf::Deg2Rad;
        const Vector3 centre{x, std::sin(rad) * length * 0.5f - 0.1f, 2 + std::cos(rad) * length * 0.5f};
        Box(centre, {2, 0.2f, length}, Quaternion::Euler(-c.degrees, 0, 0));
        CharacterController* cc = Character({x, 0.02f, 0});
        for (int i = 0; i < 150; ++i) {
            cc->SimpleMove({0, 0, 2});
            Steps(1);
        }
        const float height = cc->transform().position().y;
        if (c.climbs)
            EXPECT_GT(height, 1.0f);
        else
            EXPECT_LT(height, 0.5f);
        x += 8;
    }
}

TEST_F(CharacterTest, WalksOffALedgeAndFalls) {
    Box({0, 1, 10}, {2, 2, 2});  // a block with its top at y = 2
    CharacterController* cc = Character({0, 2.05f, 10});
    for (int i = 0; i < 20; ++i) {
        cc->SimpleMove({0, 0, 0});
        Steps(1);
    }
    ASSERT_TRUE(cc->isGrounded());
    for (int i = 0; i < 120; ++i) {
        cc->SimpleMove({0, 0, 2});
        Steps(1);
    }
    EXPECT_LT(cc->transform().position().y, 0.1f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(CharacterTest, EntersAndLeavesStaticTriggersAndADisabledOneMovesNot) {
    GameObject* zone = Box({0, 1, 5}, {4, 2, 4});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* log = zone->AddComponent<TriggerLog>();
    CharacterController* cc = Character({0, 0.02f, 0});
    Walk(cc, {0, 0, 0.1f}, 40);  // to z = 4: inside
    EXPECT_EQ(log->enters, 1);
    EXPECT_GT(log->stays, 0);
    EXPECT_EQ(log->exits, 0);

    // Switched off, it leaves the trigger at once and no longer moves.
    Vector3 before = cc->transform().position();
    cc->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(log->exits, 1);
    EXPECT_EQ(cc->Move({0, 0, 5}), CollisionFlags::None);
    EXPECT_EQ(cc->transform().position(), before);

    cc->SetEnabled(true);
    Steps(2);
    EXPECT_EQ(log->enters, 2);
}

TEST_F(CharacterTest, IsNotStoppedByItsOwnPartsOrTriggersAndIsPushedOutOfAWall) {
    CharacterController* cc = Character({0, 0.02f, 0});
    // A box carried in front of it, as a weapon would be, and a trigger on the way.
    GameObject* held = world.CreateObject("held", &cc->transform());
    held->transform().SetLocalPosition({0, 1, 0.6f});
    held->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.6f});
    GameObject* zone = Box({0, 1, 3}, {4, 2, 1});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Walk(cc, {0, 0, 0.1f}, 50);
    EXPECT_NEAR(cc->transform().position().z, 5.0f, 0.01f);

    // Placed halfway into a block, the next move starts by pushing it clear.
    Box({0, 1, 10}, {4, 2, 1});  // faces at z = 9.5 and 10.5
    cc->transform().SetPosition({0, 0.02f, 9.3f});
    cc->Move({0, 0, 0});
    EXPECT_LT(cc->transform().position().z, 9.5f - 0.4f + 0.001f);
}

}  // namespace
}  // namespace physics_test
