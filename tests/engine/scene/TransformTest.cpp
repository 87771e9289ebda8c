#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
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
    EXPECT_TRUE(t.rotation() == Quaternion::Euler(0, 90, 0) * Quaternion::Euler(30, 0, 0));
    Transform& w = world.CreateObject("w")->transform();
    w.SetRotation(Quaternion::Euler(0, 90, 0));
    w.Rotate(Vector3::right(), 30, true);
    EXPECT_TRUE(w.rotation() == Quaternion::AngleAxis(30, Vector3::right()) * Quaternion::Euler(0, 90, 0));
    EXPECT_FALSE(w.rotation() == t.rotation());
}

TEST(Transform, TranslateLookAtAndDirections) {
    World world;
    Transform& t = world.CreateObject("t")->transform();
    t.SetRotation(Quaternion::Euler(0, 90, 0));
    t.Translate({0, 0, 2});
    ExpectNear(t.position(), {2, 0, 0});
    t.Translate({0, 0, 1}, true);
    ExpectNear(t.position(), {2, 0, 1});
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.right(), {0, 0, -1});
    t.LookAt({2, 5, 1});
    ExpectNear(t.forward(), {0, 1, 0});
    t.LookAt({5, 0, 4});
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
    ExpectNear(child.lossyScale(), {2, 2, 2});  // the scale it had under the first parent
    Vector3 local = child.localPosition();
    child.SetParent(&parent, false);
    ExpectNear(child.localPosition(), local);
    EXPECT_EQ(parent.GetChild(0), &child);
}

TEST(Transform, ChildrenAreOrderedAndFoundByName) {
    World world;
    GameObject* root = world.CreateObject("root");
    GameObject* a = world.CreateObject("a", &root->transform());
    GameObject* b = world.CreateObject("b", &root->transform());
    world.CreateObject("c", &b->transform());
    EXPECT_EQ(root->transform().GetChild(0), &a->transform());
    EXPECT_EQ(root->transform().GetChild(1), &b->transform());
    EXPECT_EQ(root->transform().GetChild(5), nullptr);
    b->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().GetChild(0), &b->transform());
    // Last among its siblings, however many children it has of its own.
    b->transform().SetAsLastSibling();
    EXPECT_EQ(root->transform().GetChild(1), &b->transform());
    b->transform().SetAsFirstSibling();
    EXPECT_EQ(root->transform().Find("b/c")->gameObject().name, "c");
    EXPECT_EQ(root->transform().FindDeep("c")->gameObject().name, "c");
    a->transform().SetLocalEulerAngles({-10, 270, 0});
    ExpectNear(a->transform().localEulerAngles(), {350, 270, 0}, 1e-3f);
}
