/*
 * Checks the physics queries (rays, sphere casts, overlaps, closest points) against small scenes
 * whose answers can be worked out by hand. Each test builds colliders through the fixture's world,
 * asks the static Physics functions, and compares the colliders, distances and normals that come
 * back with the ones it built. Most scenes are queried without a step, so they count on a new
 * collider being visible at once; a later move, by contrast, shows up only after the transforms
 * are synced. One test has no hand-made answers and instead holds the filtered raycast to the
 * sorted list from RaycastAll.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <cmath>

namespace physics_test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    // Three unit boxes ahead along +z, at 5, 10 and 15, on the given layers.
    std::vector<GameObject*> Row(int first, int second, int third) {
        // The boxes reach half a unit either side of their centres, so a ray from the origin along
        // +z meets faces at 4.5, 9.5 and 14.5. Index 0 is the nearest, and the tests use the index
        // as the expected order of hits.
        return {Box({0, 0, 5}, {1, 1, 1}, Quaternion::identity(), first),
                Box({0, 0, 10}, {1, 1, 1}, Quaternion::identity(), second),
                Box({0, 0, 15}, {1, 1, 1}, Quaternion::identity(), third)};
    }
};

TEST_F(QueryTest, RaycastHitsTheNearestFaceWithItsNormal) {
    auto row = Row(0, 0, 0);
    RaycastHit hit;
    // The ray runs off centre, so a hit point taken from the box centre would fail the x check
    // below, while 0.2 and 0.1 still fall within the half size of 0.5.
    ASSERT_TRUE(Physics::Raycast({0.2f, 0.1f, 0}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, row[0]->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 0.2f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // Without a Rigidbody the hit carries the collider's own transform.
    // OverlapSphereReportsEachColliderOfABody covers the other case, where the body's transform is
    // reported.
    EXPECT_EQ(hit.transform, &row[0]->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(QueryTest, RaycastLayersMasksAndDistance) {
    auto row = Row(2, 8, 0);
    // Bit n of the mask stands for layer n, so 1 picks the third box and 1 << 8 the second. The
    // two length cases bracket the second box's face at 9.5: 9.4 stops short and 9.6 reaches it,
    // with the first box left out by the default mask.
    struct Case {
        const char* name;
        float maxDistance;
        int mask;
        int expected;  // index into the row, -1 for no hit
    } cases[] = {
        {"default skips layer 2", 100, Physics::DefaultRaycastLayers, 1},
        {"all layers", 100, Physics::AllLayers, 0},
        {"mask of layer 0 only", 100, 1, 2},
        {"mask of layer 8 only", 100, 1 << 8, 1},
        {"too short", 9.4f, Physics::DefaultRaycastLayers, -1},
        {"just long enough", 9.6f, Physics::DefaultRaycastLayers, 1},
        {"empty mask", 100, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, c.maxDistance, c.mask);
        // This has to be an ASSERT: with an expected index of -1 and a hit found, the cast below
        // would turn -1 into a huge index into the row.
        ASSERT_EQ(found, c.expected >= 0);
        if (found) {
            EXPECT_EQ(hit.collider, row[static_cast<std::size_t>(c.expected)]->GetComponent<Collider>());
        }
    }
}

TEST_F(QueryTest, RaycastMeetsEachKindOfShapeAtItsSurface) {
    GameObject* ball = world.CreateObject("ball");
    ball->transform().SetPosition({0, 0, 10});
    ball->AddComponent<SphereCollider>()->SetRadius(1);
    GameObject* pill = world.CreateObject("pill");
    pill->transform().SetPosition({10, 0, 10});
    // The height counts the caps: 3 long with radius 0.5 leaves cap centres 1 either side of x =
    // 10 and the tips at 8.5 and 11.5. The ray coming from x = 20 therefore travels 8.5.
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3);
    capsule->SetDirection(0);  // lying along x: caps centred at x = 9 and 11
    // Turned by 45 degrees, the box points an edge at the ray, and that edge lies √2 from the
    // centre, hence the distance 10 - √2. Two faces meet there with equal claim to the normal; the
    // table pins the one facing (-1, 0, -1).
    GameObject* crate = Box({-10, 0, 10}, {2, 2, 2}, Quaternion::Euler(0, 45, 0));
    struct Case {
        const char* name;
        Vector3 from, direction;
        GameObject* expected;
        float distance;
        Vector3 normal;
    } cases[] = {
        {"sphere, straight on", {0, 0, 0}, Vector3::forward(), ball, 9, {0, 0, -1}},
        {"sphere, from above", {0, 5, 10}, Vector3::down(), ball, 4, {0, 1, 0}},
        {"capsule side", {10, 0, 0}, Vector3::forward(), pill, 9.5f, {0, 0, -1}},
        {"capsule cap end", {20, 0, 10}, Vector3::left(), pill, 8.5f, {1, 0, 0}},
        {"turned box edge",
         {-10, 0, 0},
         Vector3::forward(),
         crate,
         10 - std::sqrt(2.0f),
         Vector3(-1, 0, -1).normalized()},
        {"past the capsule", {10, 0.6f, 0}, Vector3::forward(), nullptr, 0, {}},
        {"from inside the sphere", {0, 0.5f, 10}, Vector3::forward(), nullptr, 0, {}},
        {"from inside the capsule's cap", {11.2f, 0, 10}, Vector3::back(), nullptr, 0, {}},
        {"from inside the turned box", {-10, 0, 10}, Vector3::back(), nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool found = Physics::Raycast(c.from, c.direction, hit);
        ASSERT_EQ(found, c.expected != nullptr);
        // The misses stop here, since their rows hold no collider to compare and the hit has
        // nothing to report.
        if (!found) continue;
        EXPECT_EQ(&hit.collider->gameObject(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The length of the difference takes in all three components at once, so a flipped or
        // tilted normal fails as surely as a wrong axis.
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 1e-3f) << hit.normal;
        // Each direction in the table has length 1, which is what lets the distance be used
        // directly as the step along the ray.
        EXPECT_NEAR(Vector3::Distance(hit.point, c.from + c.direction * c.distance), 0, 1e-3f);
    }
}

TEST_F(QueryTest, RayFromInsideAColliderPassesThroughIt) {
    auto row = Row(0, 0, 0);
    RaycastHit hit;
    // The ray starts at the centre of the first box, so neither its entry nor its far side may
    // count, and the second box is the nearest hit.
    ASSERT_TRUE(Physics::Raycast({0, 0, 5}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, row[1]->GetComponent<Collider>());
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vector3::zero(), hit));  // no direction
}

TEST_F(QueryTest, TriggersAreSeenUnlessAskedNot) {
    auto row = Row(0, 0, 0);
    row[0]->GetComponent<Collider>()->SetIsTrigger(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, row[0]->GetComponent<Collider>());
    // Ignoring triggers must not end the ray at the first box: the search goes on to the solid one
    // behind it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 100, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider, row[1]->GetComponent<Collider>());
    // A radius of 0.1 at the centre of the first box reaches no other box, so the count is 0 or 1
    // purely by whether the trigger is counted.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f, Physics::AllLayers, QueryTriggerInteraction::Ignore).size(), 0u);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 0.1f).size(), 1u);
}

TEST_F(QueryTest, RaycastAllListsEveryHitNearestFirst) {
    auto row = Row(0, 0, 0);
    // The length of 12 lies between the second face at 9.5 and the third at 14.5, which is why two
    // hits are expected from a row of three.
    auto hits = Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 12);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, row[0]->GetComponent<Collider>());
    EXPECT_EQ(hits[1].collider, row[1]->GetComponent<Collider>());
}

TEST_F(QueryTest, NearestHitWithAFilterIsTheFirstOfRaycastAllThatItTakes) {
    // A crowd of turned boxes, some of them triggers, some on a layer that meets nothing; rays
    // through it every way. The filter drops every third box.
    for (int layer = 0; layer < 32; ++layer) Physics::IgnoreLayerCollision(9, layer);
    // Kept in creation order, because the filter below finds a collider's number by its position
    // in this list.
    std::vector<Collider*> boxes;
    for (int i = 0; i < 60; ++i) {
        const float a = static_cast<float>(i);
        // The remainders scatter the boxes the same way on each run: x from -5.5 to 5.5, y from 0
        // to 3, z from 0 to 13. Layer 9 goes to every fifth box and the trigger flag to every
        // fourth, so some boxes, such as number 20, have both.
        GameObject* g = Box({std::fmod(a * 3.7f, 11.0f) - 5.5f, std::fmod(a * 1.3f, 3.0f), std::fmod(a * 5.1f, 13.0f)},
                            {0.6f + std::fmod(a, 3.0f) * 0.3f, 0.8f, 0.5f}, Quaternion::Euler(a * 7, a * 13, 0),
                            i % 5 == 0 ? 9 : 0);
        if (i % 4 == 0) g->GetComponent<BoxCollider>()->SetIsTrigger(true);
        boxes.push_back(g->GetComponent<Collider>());
    }
    Steps(1);
    // Drops numbers 0, 3, 6 and so on, leaving 40 of the 60. It captures the list by reference, so
    // the list must outlive the filter.
    const ColliderFilter wanted = [&](const Collider& c) {
        return (std::find(boxes.begin(), boxes.end(), &c) - boxes.begin()) % 3 != 0;
    };
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        const float a = static_cast<float>(i) * 0.37f;
        // Origins swing across x from -9 to 9 and lie between z = -3 and 2, so some are level with
        // the front of the crowd. The direction has z = 1 before it is scaled to unit length, so
        // the rays all lead forward.
        const Vector3 from{std::sin(a) * 9, 1 + std::cos(a * 1.7f), -3 + std::fmod(a, 5.0f)};
        const Vector3 dir = Vector3(std::cos(a * 0.9f), std::sin(a * 0.3f) * 0.2f, 1).normalized();
        const Collider* expected = nullptr;
        float distance = 0;
        // The list comes nearest first, so the first collider the filter takes is the right
        // answer, and its distance is kept for the comparison.
        for (const RaycastHit& h : Physics::RaycastAll(from, dir, 30, Physics::AllLayers))
            if (wanted(*h.collider)) {
                expected = h.collider;
                distance = h.distance;
                break;
            }
        RaycastHit hit;
        const bool found =
            Physics::Raycast(from, dir, hit, 30, Physics::AllLayers, QueryTriggerInteraction::UseGlobal, wanted);
        SCOPED_TRACE(i);
        ASSERT_EQ(found, expected != nullptr);
        if (!found) continue;
        ++hits;
        EXPECT_EQ(hit.collider, expected);
        // Compared exactly, with no tolerance: the filtered search has to arrive at the very same
        // distance as the full list.
        EXPECT_EQ(hit.distance, distance);
    }
    // Guards against an empty success, since the loop would also pass if both searches found
    // nothing on each ray.
    EXPECT_GT(hits, 30);  // the crowd stands in the way of many rays
}

TEST_F(QueryTest, RotatedOverlapBoxFindsExactlyWhatItCovers) {
    // A long thin box along the diagonal x = z: its bounding box covers the corners it does not.
    struct Probe {
        // The query box below has half sizes 0.4, 0.5 and 3.5. The probe at (2, 0, 2) is 2.83
        // along the diagonal and inside; (2.6, 0, 2.6) is 3.68 along and outside, even with its
        // radius of 0.05. The one at (1, 0, 0) lies 0.71 off the diagonal, beyond 0.4.
        Vector3 at;
        bool inside;
    } probes[] = {
        {{0, 0, 0}, true},   {{2, 0, 2}, true},  {{-2, 0, -2}, true},  {{2.6f, 0, 2.6f}, false}, {{2, 0, -2}, false},
        {{-2, 0, 2}, false}, {{1, 0, 0}, false}, {{0.3f, 0, 0}, true}, {{0, 0.6f, 0}, false},    {{0, 0.45f, 0}, true},
    };
    std::vector<Collider*> expected;
    for (const Probe& p : probes) {
        GameObject* g = world.CreateObject("probe");
        g->transform().SetPosition(p.at);
        auto* s = g->AddComponent<SphereCollider>();
        s->SetRadius(0.05f);
        if (p.inside) expected.push_back(s);
    }
    auto found = Physics::OverlapBox({0, 0, 0}, {0.4f, 0.5f, 3.5f}, Quaternion::Euler(0, 45, 0));
    // Both lists are sorted by address because the order of the result is not part of the check.
    // Comparing whole vectors also catches a collider reported twice.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// Box against box is answered without the general shape test; a filter leaves colliders out
// before any test.
TEST_F(QueryTest, OverlapBoxAgainstTurnedBoxesAndAFilter) {
    struct Probe {
        Vector3 at;
        bool inside;
    } probes[] = {
        {{0, 0, 0}, true},
        {{2, 0, 2}, true},
        {{-2, 0, -2}, true},
        {{2.6f, 0, 2.6f}, false},
        {{2, 0, -2}, false},
        {{-2, 0, 2}, false},
        {{1, 0, 0}, false},
        {{0.3f, 0, 0}, true},
        {{0, 0.6f, 0}, false},
        {{0, 0.45f, 0}, true},
        // Within its bounding box, outside the box.
        {{1.2f, 0.62f, 0}, false},
        {{0, 0.62f, 1.2f}, false},
    };
    std::vector<Collider*> expected, named;
    int i = 0;
    for (const Probe& p : probes) {
        // However it is turned, a box this small reaches at most 0.05 · √3, about 0.087, from its
        // centre. The probe at height 0.6 is 0.1 above the top at 0.5 and so stays clear.
        GameObject* g = Box(p.at, {0.1f, 0.1f, 0.1f}, Quaternion::Euler(30, 20, 10));
        // The names alternate, starting with "even". Of the five probes inside, numbers 0 and 2
        // have that name, so the filtered query must drop three that the plain one finds.
        g->name = (i++ % 2) ? "odd" : "even";
        if (p.inside) expected.push_back(g->GetComponent<Collider>());
        if (p.inside && g->name == "even") named.push_back(g->GetComponent<Collider>());
    }
    auto found = Physics::OverlapBox({0, 0, 0}, {0.4f, 0.5f, 3.5f}, Quaternion::Euler(0, 45, 0));
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    // The null entry would survive in the result and break the comparison if the query only
    // appended to the vector.
    std::vector<Collider*> filtered{nullptr};  // cleared first
    const ColliderFilter even = [](const Collider& c) { return c.gameObject().name == "even"; };
    Physics::OverlapBox({0, 0, 0}, {0.4f, 0.5f, 3.5f}, Quaternion::Euler(0, 45, 0), Physics::AllLayers,
                        QueryTriggerInteraction::UseGlobal, even, filtered);
    std::sort(filtered.begin(), filtered.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(filtered, named);
}

TEST_F(QueryTest, OverlapSphereReportsEachColliderOfABody) {
    GameObject* tank = world.CreateObject("tank");
    auto* hull = tank->AddComponent<BoxCollider>();
    hull->SetSize({2, 1, 3});
    GameObject* head = world.CreateObject("head", &tank->transform());
    head->transform().SetLocalPosition({0, 1, 0});
    auto* turret = head->AddComponent<SphereCollider>();
    // The body comes after both colliders, so it has to take up shapes that already exist, the one
    // on the child object included.
    auto* rb = tank->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Box({10, 0, 0}, {1, 1, 1});
    auto found = Physics::OverlapSphere({0, 0, 0}, 3);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), hull), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), turret), found.end());
    EXPECT_EQ(turret->attachedRigidbody(), rb);
    RaycastHit hit;
    // At height 1 the ray clears the hull, whose top is at 0.5, and meets only the turret. The hit
    // names the turret as collider but the tank as transform, because the tank holds the body.
    ASSERT_TRUE(Physics::Raycast({0, 1, -5}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, turret);
    EXPECT_EQ(hit.transform, &tank->transform());
}

TEST_F(QueryTest, ClosestPointOnBoxAndCapsule) {
    GameObject* crate = Box({1, 0, 0}, {2, 2, 2}, Quaternion::Euler(0, 90, 0));
    // The scale is set after the collider was made. The closest points below must already reflect
    // it, although the transforms are synced only after the loop.
    crate->transform().SetLocalScale({1, 2, 1});  // 2 × 4 × 2
    auto* box = crate->GetComponent<BoxCollider>();
    GameObject* man = world.CreateObject("man");
    man->transform().SetPosition({0, 0, 10});
    auto* capsule = man->AddComponent<CapsuleCollider>();
    capsule->SetCenter({0, 1, 0});
    capsule->SetRadius(0.5f);
    capsule->SetHeight(2);  // caps centred at y = 0.5 and 1.5
    struct Case {
        const char* name;
        Collider* collider;
        Vector3 query, expected;
    } cases[] = {
        {"box face", box, {5, 0, 0}, {2, 0, 0}},
        {"box corner", box, {5, 9, 5}, {2, 2, 1}},
        {"box inside", box, {1.5f, 1, 0}, {1.5f, 1, 0}},
        {"capsule side", capsule, {3, 1, 10}, {0.5f, 1, 10}},
        {"capsule top cap", capsule, {0, 5, 10}, {0, 2, 10}},
        {"capsule lower cap, slanted",
         capsule,
         {1, -0.5f, 10},
         Vector3(0, 0.5f, 10) + Vector3(1, -1, 0).normalized() * 0.5f},
        {"capsule inside", capsule, {0.1f, 1.2f, 10}, {0.1f, 1.2f, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A query inside a shape comes back unchanged, not pushed out to the surface, as the two
        // "inside" rows expect.
        Vector3 p = c.collider->ClosestPoint(c.query);
        EXPECT_NEAR(Vector3::Distance(p, c.expected), 0, 1e-4f) << p;
    }
    // The physics shape carries the same scale: y reaches ±2.
    Physics::SyncTransforms();
    RaycastHit hit;
    // Height 1.5 lies above the unscaled half height of 1, so only the scaled shape can be hit.
    // Its face is at x = 2, 3 from the start.
    ASSERT_TRUE(Physics::Raycast({5, 1.5f, 0}, Vector3::left(), hit));
    EXPECT_NEAR(hit.distance, 3, 1e-3f);
    Bounds b = capsule->bounds();
    EXPECT_EQ(b.min(), Vector3(-0.5f, 0, 9.5f));
    EXPECT_EQ(b.max(), Vector3(0.5f, 2, 10.5f));
}

TEST_F(QueryTest, SphereCastFindsWhatARayWouldMiss) {
    auto row = Row(0, 0, 0);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0.8f, 0, 0}, Vector3::forward(), hit));
    // The path runs 0.3 outside the box's side at x = 0.5, within the sphere's radius. The sphere
    // touches the edge when its centre is √(0.25 - 0.09) = 0.4 before the face, so it has
    // travelled about 4.1. Meeting the face squarely would give 4.0.
    ASSERT_TRUE(Physics::SphereCast({0.8f, 0, 0}, 0.5f, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, row[0]->GetComponent<Collider>());
    EXPECT_GT(hit.distance, 4.0f);
    EXPECT_LT(hit.distance, 4.5f);
}

TEST_F(QueryTest, LayerNamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::LayerToName(4), "Water");
    // Unknown names give -1 and unknown numbers an empty name. A mask simply leaves such names
    // out, as the last check shows.
    EXPECT_EQ(LayerMask::NameToLayer("nonsense"), -1);
    EXPECT_EQ(LayerMask::LayerToName(40), "");
    LayerMask::SetLayerName(9, "Soldier");
    EXPECT_EQ(LayerMask::GetMask({"Default", "Soldier", "nonsense"}), (1 << 0) | (1 << 9));
}

TEST_F(QueryTest, QueriesSeeMovedCollidersAfterTheStepOrASync) {
    GameObject* crate = Box({0, 0, 5}, {1, 1, 1});
    // The fixture places the object before adding the collider, so the physics shape starts at z =
    // 5. This move changes only the transform, and the ray still reports 4.5 until the sync brings
    // it to 7.5.
    crate->transform().SetPosition({0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

}  // namespace
}  // namespace physics_test
