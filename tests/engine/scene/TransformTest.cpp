/*
 * Tests Transform in a real World: turning and moving in own and world axes, conversion between
 * local and world under a parent, reparenting, and the order and lookup of children. The longest
 * test makes random changes along a chain of five transforms and compares what is read with a
 * result computed anew from the local values. Angles are in degrees, and an unturned object looks
 * along +Z with +X to its right. The random sequence starts from a fixed seed, so a failing step
 * fails again on the next run.
 */
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace engine;

namespace {
// Compares the components one by one and prints both whole vectors, since one differing number
// says little about a wrong direction.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}
}  // namespace

TEST(Transform, RotateInOwnAndWorldAxes) {
    World world;
    Transform& t = world.CreateObject("t")->transform();
    t.SetRotation(Quaternion::Euler(0, 90, 0));
    // Own axes: pitch about the object's right (+X world after the yaw... which is -Z).
    t.Rotate(Vector3{30, 0, 0});
    // A turn in the object's own axes is multiplied on the right of the rotation, a turn in world
    // axes, as for w below, on the left.
    EXPECT_TRUE(t.rotation() == Quaternion::Euler(0, 90, 0) * Quaternion::Euler(30, 0, 0));
    Transform& w = world.CreateObject("w")->transform();
    w.SetRotation(Quaternion::Euler(0, 90, 0));
    w.Rotate(Vector3::right(), 30, true);
    EXPECT_TRUE(w.rotation() == Quaternion::AngleAxis(30, Vector3::right()) * Quaternion::Euler(0, 90, 0));
    // Guards the test itself: if both orders gave the same rotation, the checks above could not
    // tell them apart.
    EXPECT_FALSE(w.rotation() == t.rotation());
}

TEST(Transform, TranslateLookAtAndDirections) {
    World world;
    Transform& t = world.CreateObject("t")->transform();
    t.SetRotation(Quaternion::Euler(0, 90, 0));
    t.Translate({0, 0, 2});
    // After a yaw of 90 degrees the object's forward is +X, so 2 units along its own z move it to
    // x = 2. The next move is in world axes and changes z.
    ExpectNear(t.position(), {2, 0, 0});
    t.Translate({0, 0, 1}, true);
    ExpectNear(t.position(), {2, 0, 1});
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.right(), {0, 0, -1});
    // The target is straight above, where the look direction is parallel to the up axis. Roll has
    // no natural answer there, so just the forward direction is checked.
    t.LookAt({2, 5, 1});
    ExpectNear(t.forward(), {0, 1, 0});
    t.LookAt({5, 0, 4});
    // From (2, 0, 1) to (5, 0, 4) is 3 along x and 3 along z, hence a yaw of 45.
    EXPECT_NEAR(t.eulerAngles().y, 45.0f, 1e-3f);
}

TEST(Transform, WorldLocalRoundTripUnderRotatedScaledParent) {
    World world;
    Transform& parent = world.CreateObject("parent")->transform();
    parent.SetPosition({1, 2, 3});
    parent.SetRotation(Quaternion::Euler(10, 40, 20));
    parent.SetLocalScale({2, 2, 2});
    Transform& child = world.CreateObject("child", &parent)->transform();
    child.SetLocalPosition({1, 0, 0});
    // The parent's scale acts before its rotation: local (1, 0, 0) becomes (2, 0, 0), is then
    // turned and last moved by the parent's position.
    ExpectNear(child.position(), Vector3{1, 2, 3} + Quaternion::Euler(10, 40, 20) * Vector3{2, 0, 0});

    child.SetPosition({5, -1, 7});
    ExpectNear(child.position(), {5, -1, 7});
    child.SetRotation(Quaternion::Euler(0, 200, 0));
    EXPECT_TRUE(child.rotation() == Quaternion::Euler(0, 200, 0));
    ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({0.3f, 0.4f, -2})), {0.3f, 0.4f, -2});

    // Reparenting keeps the world placement when asked, the local one otherwise.
    Vector3 before = child.position();
    Transform& other = world.CreateObject("other")->transform();
    other.SetPosition({-4, 0, 0});
    other.SetRotation(Quaternion::Euler(0, -30, 0));
    child.SetParent(&other, true);
    ExpectNear(child.position(), before);
    EXPECT_TRUE(child.rotation() == Quaternion::Euler(0, 200, 0));
    // The new parent has scale 1, so the child's own local scale must have taken over the factor
    // 2.
    ExpectNear(child.lossyScale(), {2, 2, 2});  // the scale it had under the first parent
    Vector3 local = child.localPosition();
    child.SetParent(&parent, false);
    // Without keeping the world placement the local position stays as it was, and the child moves
    // in the world along with its new parent.
    ExpectNear(child.localPosition(), local);
    EXPECT_EQ(parent.GetChild(0), &child);
}

TEST(Transform, KeptWorldPlacementFollowsEveryChangeAboveWhateverIsReadFirst) {
    // A chain of five; changes at any level mixed with reads of the rotation alone, of the
    // position or of the scale at any level, checked against the chain walked afresh.
    World world;
    std::vector<Transform*> chain;
    for (const char* name : {"t0", "t1", "t2", "t3", "t4"})
        chain.push_back(&world.CreateObject(name, chain.empty() ? nullptr : chain.back())->transform());
    // Walks from the root down to the given level using local values alone, so it neither depends
    // on a kept world placement nor brings one up to date before the real read.
    auto fresh = [&](int level, Vector3& position, Quaternion& rotation, Vector3& scale) {
        position = Vector3::zero();
        rotation = Quaternion::identity();
        scale = Vector3::one();
        for (int i = 0; i <= level; ++i) {
            const Transform& t = *chain[static_cast<std::size_t>(i)];
            // The position has to come before the next two lines: a transform's own rotation and
            // scale do not move its own origin, just those of its children.
            position = position + rotation * Vector3::Scale(scale, t.localPosition());
            rotation = rotation * t.localRotation();
            scale = Vector3::Scale(scale, t.localScale());
        }
    };
    std::uint32_t seed = 7;
    // A small generator that runs the same on each platform; the unsigned product wraps by
    // definition. The low 8 bits are dropped because in this kind of generator they repeat after
    // short periods.
    auto next = [&](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int step = 0; step < 400; ++step) {
        Transform& t = *chain[static_cast<std::size_t>(next(5))];
        const float a = static_cast<float>(next(360));
        switch (next(6)) {
            case 0:
                t.SetLocalPosition({a / 100, 1 - a / 200, 0.5f});
                break;
            case 1:
                t.SetLocalRotation(Quaternion::Euler(a, a / 2, 0));
                break;
            case 2:
                // The same factor on three axes, from 1 to just under 1.5. Unequal factors under
                // rotated parents would give shear, and then the product of the scales would no
                // longer describe the world scale.
                t.SetLocalScale(Vector3::one() * (1 + a / 720));
                break;
            case 3:
                t.Rotate(Vector3::up(), a, true);
                break;
            case 4:
                t.SetRotation(Quaternion::Euler(0, a, a / 3));
                break;
            default:
                t.SetPosition({a / 50, 2, -a / 90});
                break;
        }
        // Picked apart from the changed transform, so the read may fall above it, on it or below
        // it; below is where an outdated value would show.
        const int level = next(5);
        const Transform& r = *chain[static_cast<std::size_t>(level)];
        Vector3 position, scale;
        Quaternion rotation;
        fresh(level, position, rotation, scale);
        SCOPED_TRACE(step);
        // One quantity is read per step. Reading the rotation alone must not make an outdated
        // position or scale pass for current in a later step.
        switch (next(3)) {
            case 0:
                EXPECT_TRUE(r.rotation() == rotation);
                break;
            case 1:
                // A wider tolerance than for the scale, because rounding adds up through rotations
                // and scales along the chain.
                ExpectNear(r.position(), position, 2e-3f);
                break;
            default:
                ExpectNear(r.lossyScale(), scale);
                break;
        }
    }
}

TEST(Transform, ChildrenAreOrderedAndFoundByName) {
    World world;
    GameObject* root = world.CreateObject("root");
    GameObject* a = world.CreateObject("a", &root->transform());
    GameObject* b = world.CreateObject("b", &root->transform());
    world.CreateObject("c", &b->transform());
    EXPECT_EQ(root->transform().GetChild(0), &a->transform());
    EXPECT_EQ(root->transform().GetChild(1), &b->transform());
    // An index past the last child gives null and not an error.
    EXPECT_EQ(root->transform().GetChild(5), nullptr);
    b->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &b->transform());
    // Last among its siblings, however many children it has of its own.
    b->transform().SetAsLastSibling();
    // The place counts siblings: b goes behind a to index 1 although it has a child itself.
    EXPECT_EQ(root->transform().GetChild(1), &b->transform());
    b->transform().SetAsFirstSibling();
    // Find follows a path of names from the transform downward; FindDeep needs just the name, here
    // of a grandchild.
    EXPECT_EQ(root->transform().Find("b/c")->gameObject().name, "c");
    EXPECT_EQ(root->transform().FindDeep("c")->gameObject().name, "c");
    a->transform().SetLocalEulerAngles({-10, 270, 0});
    // Angles are read back from 0 up to 360, so -10 returns as 350.
    ExpectNear(a->transform().localEulerAngles(), {350, 270, 0}, 1e-3f);
}
