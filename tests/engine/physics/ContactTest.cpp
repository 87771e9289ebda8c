/*
 * Drives small physics scenes step by step and checks which trigger and collision callbacks
 * arrive, in what order and with what data. Recorder components turn callbacks into strings, which
 * the tests count or compare after stepping the world. The scenes are built from the fixture's
 * boxes and balls, and a body moves by velocity, gravity or kinematic steps until it meets
 * something. Other tests cover ignored layers, materials, queries, repeatable results and
 * callbacks that change the world while contacts are being sent.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace physics_test {
namespace {

// Writes every callback it hears as "kind:other object".
struct Recorder : Component {
    // Entries stay in the order of arrival, so front() and back() tell which callback came first
    // and last.
    std::vector<std::string> log;
    // Filled together with the "collide:" entries, so collisions[0] belongs to the first of them
    // in the log.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider& c) override { log.push_back("enter:" + c.gameObject().name); }
    void OnTriggerStay(Collider& c) override { log.push_back("stay:" + c.gameObject().name); }
    void OnTriggerExit(Collider& c) override { log.push_back("exit:" + c.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("collide:" + c.gameObject->name);
        collisions.push_back(c);
    }
    // Matches whole entries: "enter:drifter" counts neither "stay:drifter" nor the enter of
    // another object.
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
};

class ContactTest : public PhysicsTest {
protected:
    // Both stay null until MakeZone runs, so a test that uses them has to call it first.
    Recorder* volume = nullptr;
    GameObject* zone = nullptr;

    // A static trigger box of size 2 around the origin.
    void MakeZone() {
        zone = Box({0, 0, 0}, {2, 2, 2});
        zone->name = "zone";
        zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
        volume = zone->AddComponent<Recorder>();
    }
    // A floating ball that drifts along +x at `speed`.
    GameObject* Drifter(Vector3 at, float speed) {
        GameObject* g = Ball(at, 0.25f);
        g->name = "drifter";
        auto* rb = g->GetComponent<Rigidbody>();
        // Without gravity the ball keeps its height, and at speed 0 it stays where it was placed,
        // which lets a test hold it inside a trigger.
        rb->useGravity = false;
        rb->SetVelocity({speed, 0, 0});
        return g;
    }
};

TEST_F(ContactTest, TriggerSeesEnterThenStaysThenExitOnce) {
    MakeZone();
    // With radius 0.25 against a half size of 1, the ball touches the zone from x = -1.25 to 1.25:
    // 2.5 units, or half a second at speed 5. It starts 0.75 units short of contact, so the enter
    // is seen as it happens.
    GameObject* ball = Drifter({-2, 0, 0}, 5);  // crosses the zone in about 30 steps
    auto* own = ball->AddComponent<Recorder>();
    Steps(60);
    ASSERT_FALSE(volume->log.empty());
    EXPECT_EQ(volume->log.front(), "enter:drifter");
    EXPECT_EQ(volume->log.back(), "exit:drifter");
    EXPECT_EQ(volume->Count("enter:drifter"), 1);
    EXPECT_EQ(volume->Count("exit:drifter"), 1);
    EXPECT_GT(volume->Count("stay:drifter"), 10);
    // The other side hears the same story about the zone.
    EXPECT_EQ(own->Count("enter:zone"), 1);
    EXPECT_EQ(own->Count("exit:zone"), 1);
}

TEST_F(ContactTest, LeavingTheWorldInsideATriggerSendsOneExit) {
    struct Way {
        const char* name;
        void (*leave)(GameObject*);
    } ways[] = {
        {"destroy object", [](GameObject* g) { Destroy(g); }},
        {"destroy collider", [](GameObject* g) { Destroy(g->GetComponent<SphereCollider>()); }},
        {"disable collider", [](GameObject* g) { g->GetComponent<SphereCollider>()->SetEnabled(false); }},
        {"deactivate object", [](GameObject* g) { g->SetActive(false); }},
    };
    MakeZone();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The zone and its recorder serve all four rounds, so the counts must start from nothing
        // each time.
        volume->log.clear();
        // A Ref rather than a plain pointer, because the first way destroys the object and the
        // check at the end of the round must be able to notice that.
        Ref<GameObject> ball = Drifter({0, 0, 0}, 0);
        Steps(2);
        ASSERT_EQ(volume->Count("enter:drifter"), 1);
        way.leave(ball.get());
        // More than one step, so that an exit sent again on a later step would show up in the
        // count.
        Steps(3);
        EXPECT_EQ(volume->Count("exit:drifter"), 1);
        EXPECT_EQ(volume->log.back(), "exit:drifter");
        // Three of the ways leave the object itself alive; it is removed here so that no old ball
        // remains in the zone for the next round.
        if (ball) Destroy(ball.get());
        Steps(1);
    }
}

TEST_F(ContactTest, DestroyingTheTriggerItselfTellsTheOtherSide) {
    MakeZone();
    GameObject* ball = Drifter({0, 0, 0}, 0);
    // The recorder sits on the ball because the one on the zone is destroyed along with it.
    auto* own = ball->AddComponent<Recorder>();
    Steps(2);
    Destroy(zone);
    Steps(3);
    EXPECT_EQ(own->Count("exit:zone"), 1);
    EXPECT_EQ(own->log.back(), "exit:zone");
}

TEST_F(ContactTest, CollisionEnterCarriesContactOnTheSurface) {
    GameObject* floor = Box({0, -0.5f, 0}, {10, 1, 10});
    floor->name = "floor";
    auto* floorLog = floor->AddComponent<Recorder>();
    GameObject* ball = Ball({0.3f, 2, 0}, 0.5f);
    auto* ballLog = ball->AddComponent<Recorder>();
    Steps(80);
    ASSERT_EQ(ballLog->Count("collide:floor"), 1);
    // The floor has no Rigidbody, yet it hears the collision as well.
    ASSERT_EQ(floorLog->Count("collide:ball"), 1);
    const Collision& hit = ballLog->collisions[0];
    ASSERT_GT(hit.contactCount(), 0);
    EXPECT_NEAR(hit.GetContact(0).point.y, 0.0f, 0.02f);
    EXPECT_NEAR(hit.GetContact(0).point.x, 0.3f, 0.02f);
    EXPECT_NEAR(hit.GetContact(0).normal.y, 1.0f, 1e-3f);  // from the floor toward the ball
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
    // The floor is a collider without a body, so the ball is given no rigidbody, while the floor's
    // own record further down names the ball's. The relative velocity is positive for the ball
    // although it falls: the floor's 0 minus the ball's -5.4. The speed follows from the drop of
    // its lowest point from 1.5 to 0: the root of 2 × 9.81 × 1.5 is about 5.42.
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Fallen 1.5 units: about 5.4 units per second at impact.
    EXPECT_NEAR(hit.relativeVelocity.y, 5.4f, 0.3f);
    // Each side gets the normal pointing toward itself, so the floor sees the ball's normal
    // reversed.
    EXPECT_NEAR(floorLog->collisions[0].GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(floorLog->collisions[0].rigidbody, ball->GetComponent<Rigidbody>());
}

TEST_F(ContactTest, IgnoredLayersPassThroughEachOther) {
    Physics::IgnoreLayerCollision(8, 9);
    Box({0, -0.5f, 0}, {10, 1, 10}, Quaternion::identity(), 8);
    GameObject* ghost = Ball({0, 1, 0}, 0.5f);
    ghost->SetLayer(9);
    GameObject* solid = Ball({3, 1, 0}, 0.5f);
    Steps(60);
    EXPECT_LT(ghost->transform().position().y, -1.0f);
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.05f);
    // Asked with the layers swapped: the setting belongs to the pair, not to an order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    // A body already resting on the box starts falling once its layer is ignored too.
    solid->SetLayer(9);
    Steps(60);
    EXPECT_LT(solid->transform().position().y, -1.0f);
}

TEST_F(ContactTest, BouncinessAveragesOverBothMaterials) {
    auto rubber = std::make_shared<PhysicMaterial>();
    rubber->bounciness = 1;
    GameObject* floor = Box({0, -0.5f, 0}, {10, 1, 10});
    floor->GetComponent<Collider>()->material = rubber;
    GameObject* ball = Ball({0, 2, 0}, 0.5f);
    ball->GetComponent<Collider>()->material = rubber;
    GameObject* dull = Ball({3, 2, 0}, 0.5f);
    // The highest point each reaches after its first landing.
    float highest = 0, highestDull = 0;
    bool landed = false, landedDull = false;
    for (int i = 0; i < 80; ++i) {
        Steps(1);
        float y = ball->transform().position().y, yDull = dull->transform().position().y;
        // Latched, because the balls start at y = 2 and that height would otherwise count as the
        // highest. A ball at rest has its centre at 0.5, so 0.55 means it is at the floor.
        landed = landed || y < 0.55f;
        landedDull = landedDull || yDull < 0.55f;
        if (landed) highest = std::max(highest, y);
        if (landedDull) highestDull = std::max(highestDull, yDull);
    }
    // The two rubber materials average to 1, so the ball returns most of the way. The dull one
    // gets 0.5 and keeps a quarter of its 1.5 unit drop: 0.5 + 0.375 = 0.875, inside the limits
    // below. Taking the larger bounciness would send it too high, the smaller would leave it on
    // the floor.
    EXPECT_GT(highest, 1.5f);
    EXPECT_GT(highestDull, 0.7f);  // half as bouncy against the rubber floor
    EXPECT_LT(highestDull, 1.2f);
}

TEST_F(ContactTest, CompoundChildNamesItselfAndTheBodyObjectHearsToo) {
    MakeZone();
    GameObject* cart = world.CreateObject("cart");
    cart->transform().SetPosition({-3, 0, 0});
    auto* cartLog = cart->AddComponent<Recorder>();
    GameObject* nose = world.CreateObject("nose", &cart->transform());
    nose->transform().SetLocalPosition({1.5f, 0, 0});
    nose->AddComponent<SphereCollider>()->SetRadius(0.25f);
    GameObject* tail = world.CreateObject("tail", &cart->transform());
    tail->transform().SetLocalPosition({-1.5f, 0, 0});
    tail->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* rb = cart->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({2, 0, 0});
    // The nose starts at x = -1.5 with its front at -1.25, a quarter unit from the zone's face at
    // -1. The tail's front is at -4.25 and has 3.25 units to go.
    Steps(20);  // the nose is inside, the tail is not yet
    EXPECT_EQ(volume->Count("enter:nose"), 1);
    EXPECT_EQ(volume->Count("enter:tail"), 0);
    // The cart has no collider of its own; it hears the nose's contact because it holds the
    // Rigidbody.
    EXPECT_EQ(cartLog->Count("enter:zone"), 1);
}

TEST_F(ContactTest, FrictionFollowsTheMaterialChangedAtRunTime) {
    auto ice = std::make_shared<PhysicMaterial>();
    GameObject* floor = Box({0, -0.5f, 0}, {100, 1, 100});
    floor->GetComponent<Collider>()->material = ice;
    auto slide = [&](float friction) {
        // The floor and the earlier block share this material, so the change reaches colliders
        // that already exist.
        ice->dynamicFriction = ice->staticFriction = friction;
        // Friction also picks the lane: z = 0 for the first block and 16 for the second, so they
        // never meet.
        GameObject* block = Box({0, 0.5f, friction * 20}, {1, 1, 1});
        auto* rb = block->AddComponent<Rigidbody>();
        block->GetComponent<Collider>()->material = ice;
        // Lets the block settle on the floor before it is pushed.
        Steps(5);
        rb->SetVelocity({4, 0, 0});
        Steps(25);
        return rb->velocity().x;
    };
    EXPECT_NEAR(slide(0), 4.0f, 0.05f);
    // Friction of 0.8 takes off about 7.8 units per second each second, so a speed of 4 is gone in
    // roughly half a second.
    EXPECT_LT(slide(0.8f), 0.5f);
}

TEST_F(ContactTest, TriggerRidingAKinematicBodyMeetsStaticColliders) {
    GameObject* wall = Box({5, 0, 0}, {1, 4, 4});
    wall->name = "wall";
    GameObject* car = world.CreateObject("car");
    auto* carLog = car->AddComponent<Recorder>();
    // This local hides the fixture's member of the same name, which stays null here as MakeZone is
    // not called.
    GameObject* volume = world.CreateObject("volume", &car->transform());
    volume->SetLayer(2);
    auto* sensor = volume->AddComponent<BoxCollider>();
    sensor->SetSize({2, 2, 2});
    sensor->SetIsTrigger(true);
    auto* rb = car->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // The sensor reaches 1 unit from the car and the wall spans 4.5 to 5.5, so they overlap while
    // the car is between x = 3.5 and 6.5. Forty moves of 0.25 carry it through and out. The events
    // are expected on the car, which holds the body, not on the sensor's object.
    for (int i = 0; i < 40; ++i) {
        rb->MovePosition(rb->position() + Vector3(0.25f, 0, 0));
        Steps(1);
    }
    EXPECT_EQ(carLog->Count("enter:wall"), 1);
    EXPECT_EQ(carLog->Count("exit:wall"), 1);  // 10 units on: past the wall again
}

TEST_F(ContactTest, ZonesOnALayerThatMeetsNothingAnswerEveryQueryAndRejoinWhenMet) {
    // Hit zones: a trigger riding a kinematic body, on a layer that every layer ignores.
    for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(9, layer);
    GameObject* body = world.CreateObject("body");
    body->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* part = world.CreateObject("part", &body->transform());
    part->SetLayer(9);
    auto* zoneBox = part->AddComponent<BoxCollider>();
    zoneBox->SetSize({1, 1, 1});
    zoneBox->SetIsTrigger(true);
    auto* heard = part->AddComponent<Recorder>();
    Steps(1);

    // Which queries around `at` find the zone, for a layer mask.
    auto found = [&](Vector3 at, int mask) {
        std::string out;
        RaycastHit hit;
        if (Physics::Raycast(at - Vector3(0, 0, 5), Vector3::forward(), hit, 10, mask) && hit.collider == zoneBox)
            out += "ray ";
        for (const RaycastHit& h : Physics::RaycastAll(at - Vector3(0, 0, 5), Vector3::forward(), 10, mask))
            if (h.collider == zoneBox) out += "all ";
        // The sweep runs 0.6 to the side, outside the box's half size of 0.5, and hits only
        // because its radius of 0.2 reaches in to 0.4. The sphere overlap below is offset the same
        // way.
        if (Physics::SphereCast(at - Vector3(0.6f, 0, 5), 0.2f, Vector3::forward(), hit, 10, mask) &&
            hit.collider == zoneBox)
            out += "sweep ";
        for (Collider* c : Physics::OverlapBox(at, {0.1f, 0.1f, 0.1f}, Quaternion::identity(), mask))
            if (c == zoneBox) out += "box ";
        for (Collider* c : Physics::OverlapSphere(at + Vector3(0.6f, 0, 0), 0.2f, mask))
            if (c == zoneBox) out += "sphere ";
        return out;
    };
    // The tags are added in a fixed order, so equality demands that every kind of query finds the
    // zone, and the list queries exactly once.
    const std::string every = "ray all sweep box sphere ";
    EXPECT_EQ(found({0, 0, 0}, 1 << 9), every);
    EXPECT_EQ(found({0, 0, 0}, Physics::AllLayers & ~(1 << 9)), "");

    // It moves with its body, and queries see it where it went.
    body->transform().SetPosition({0, 0, 20});
    Steps(1);
    EXPECT_EQ(found({0, 0, 20}, 1 << 9), every);
    EXPECT_EQ(found({0, 0, 0}, 1 << 9), "");

    // A layer change counts at once for queries, as a layer always does.
    part->SetLayer(3);
    // No step comes between the layer change and this query, which is what shows that it takes
    // effect at once.
    EXPECT_EQ(found({0, 0, 20}, 1 << 3), every);
    part->SetLayer(9);
    Steps(1);

    // Nothing meets it while its layer meets nothing, and a layer that meets it again does.
    Drifter({-2, 0, 20}, 5);
    Steps(40);
    EXPECT_TRUE(heard->log.empty());
    // Only the pair with layer 0, the one the drifters are on, is restored. The first drifter has
    // passed the zone by now, so the single enter and exit below belong to the second.
    Physics::IgnoreLayerCollision(9, 0, false);
    Drifter({-2, 0, 20}, 5);
    Steps(40);
    EXPECT_EQ(heard->Count("enter:drifter"), 1);
    EXPECT_EQ(heard->Count("exit:drifter"), 1);
    EXPECT_EQ(found({0, 0, 20}, 1 << 9), every);
}

TEST_F(ContactTest, SameSceneRunsTheSameEveryTime) {
    auto run = [] {
        // Each run builds its own world, so nothing carries over from the first to the second.
        World w;
        GameObject* floor = w.CreateObject("floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
        std::vector<Transform*> balls;
        for (int i = 0; i < 12; ++i) {
            GameObject* g = w.CreateObject("ball");
            // The remainders by 3 and 4 give twelve different sideways offsets, so the balls knock
            // each other about as they land. The 1.1 between heights exceeds their diameter of 1,
            // so none overlap at the start.
            g->transform().SetPosition({0.3f * (i % 3), 1.0f + i * 1.1f, 0.2f * (i % 4)});
            g->AddComponent<SphereCollider>()->SetRadius(0.5f);
            g->AddComponent<Rigidbody>();
            balls.push_back(&g->transform());
        }
        for (int i = 0; i < 200; ++i) w.Step(Time::fixedStep);
        std::vector<float> out;
        for (Transform* t : balls)
            for (float v : {t->position().x, t->position().y, t->position().z}) out.push_back(v);
        return out;
    };
    std::vector<float> first = run();
    EXPECT_EQ(first, run());  // bit for bit: replays depend on it
}

// Reacts to contacts by changing the world in the middle of the callbacks.
struct Bouncer : Component {
    int overlapsSeen = 0;
    // Switches the entering object off inside its own enter callback, so its exit has to follow
    // without a stay in between.
    void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
    void OnCollisionEnter(const Collision&) override {
        overlapsSeen = static_cast<int>(Physics::OverlapSphere(transform().position(), 2).size());
        GameObject* blast = GameObject::Create("blast");
        blast->transform().SetPosition(transform().position());
        blast->AddComponent<SphereCollider>()->SetIsTrigger(true);
        Destroy(&gameObject());
    }
};

TEST_F(ContactTest, CallbacksMayChangeTheWorldWhileContactsAreSent) {
    MakeZone();
    zone->AddComponent<Bouncer>();
    std::vector<Ref<GameObject>> drifters;
    // All three start inside the zone, so their enters fall due together and the later ones are
    // sent after an earlier callback has already deactivated an object.
    for (float y : {-0.5f, 0.0f, 0.5f}) drifters.emplace_back(Drifter({0, y, 0}, 0));
    Steps(3);
    EXPECT_EQ(volume->Count("enter:drifter"), 3);
    EXPECT_EQ(volume->Count("exit:drifter"), 3);
    EXPECT_EQ(volume->Count("stay:drifter"), 0);
    // Deactivated, not destroyed: the references still lead to live objects.
    for (auto& d : drifters) EXPECT_FALSE(d->activeSelf());

    Box({10, -0.5f, 0}, {4, 1, 4});
    GameObject* shell = Ball({10, 1, 0}, 0.2f);
    shell->AddComponent<Bouncer>();
    Ref<GameObject> alive = shell;
    Steps(60);
    // The shell destroyed itself on landing, and the blast it created in the same callback must
    // still be there afterwards.
    EXPECT_FALSE(alive);
    EXPECT_NE(GameObject::Find("blast"), nullptr);
}

}  // namespace
}  // namespace physics_test
