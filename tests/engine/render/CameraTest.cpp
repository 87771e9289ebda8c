/*
 * Checks which camera the picture is taken from, which layers it sees, how points map between
 * world and screen, and which mesh renderers the renderer lists. Camera::main() is static and
 * follows the cameras as they are enabled, disabled, activated and destroyed, while the renderer's
 * list belongs to one world. Destroyed objects are checked after a Step, by which time they must
 * be gone from both.
 */
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
Camera* AddCamera(World& w, const char* name, float depth) {
    auto* c = w.CreateObject(name)->AddComponent<Camera>();
    c->depth = depth;
    return c;
}
}  // namespace

TEST(Camera, LookedThroughIsTheEnabledOneWithTheHighestDepth) {
    World w;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* low = AddCamera(w, "low", -1);
    Camera* high = AddCamera(w, "high", 5);
    Camera* map = AddCamera(w, "map", 10);
    // At depth 10 this camera would win over the others; having a target texture takes it out of
    // the choice.
    map->targetTexture = std::make_shared<RenderTexture>(64, 64);
    EXPECT_EQ(Camera::main(), high) << "a camera drawing into a texture is never looked through";

    high->SetEnabled(false);
    EXPECT_EQ(Camera::main(), low);
    high->SetEnabled(true);
    high->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), low) << "a camera on an inactive object is not looked through";
    high->gameObject().SetActive(true);
    EXPECT_EQ(Camera::main(), high);

    // Equal depth: the one enabled last wins, as switching to a vehicle camera expects.
    Camera* vehicle = AddCamera(w, "vehicle", 5);
    EXPECT_EQ(Camera::main(), vehicle);
    // Switching off and on again makes this camera the latest enabled, so it overtakes the vehicle
    // camera of the same depth although it was created earlier.
    high->SetEnabled(false);
    high->SetEnabled(true);
    EXPECT_EQ(Camera::main(), high);

    w.Destroy(&high->gameObject());
    w.Step(0.02f);
    EXPECT_EQ(Camera::main(), vehicle);
}

TEST(Camera, CullingMaskSelectsLayers) {
    World w;
    Camera* c = AddCamera(w, "cam", 0);
    c->cullingMask = 4407;  // layers 0, 1, 2, 4, 5, 8 and 12
    // Runs one past both ends of the 32 mask bits. Shifting a 32-bit value by -1 or 32 is
    // undefined in C++, so SeesLayer must answer false there without relying on the shift.
    for (int layer = -1; layer <= 32; ++layer) {
        bool expected = layer == 0 || layer == 1 || layer == 2 || layer == 4 || layer == 5 || layer == 8 || layer == 12;
        EXPECT_EQ(c->SeesLayer(layer), expected) << layer;
    }
}

TEST(Camera, WorldToScreenPointMapsTheViewAndRoundTrips) {
    Screen::SetSize(1280, 720);
    World w;
    Camera* c = AddCamera(w, "cam", 0);
    c->fieldOfView = 60;
    c->transform().SetPosition({1, 2, 3});
    c->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +X
    Vector3 ahead = c->WorldToScreenPoint({11, 2, 3});
    EXPECT_NEAR(ahead.x, 640, 1e-2f);
    EXPECT_NEAR(ahead.y, 360, 1e-2f);
    // The z of a screen point is the distance along the view axis in world units, here 11 - 1 =
    // 10. ScreenToWorldPoint needs it to find the way back.
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    // Camera's right is world -Z here; up stays up; origin of the screen is at the bottom left.
    Vector3 right = c->WorldToScreenPoint({11, 2, 2});
    Vector3 up = c->WorldToScreenPoint({11, 3, 3});
    EXPECT_GT(right.x, 640);
    EXPECT_GT(up.y, 360);
    // The top edge of a 60° view is tan(30°) × distance above the axis.
    Vector3 top = c->WorldToScreenPoint({11, 2 + 10 * std::tan(30 * Mathf::Deg2Rad), 3});
    EXPECT_NEAR(top.y, 720, 0.05f);
    for (Vector3 p : {Vector3{20, -1, 7}, Vector3{5, 4, 0}}) {
        Vector3 s = c->WorldToScreenPoint(p);
        EXPECT_EQ(c->ScreenToWorldPoint(s), p) << p;
    }
    c->orthographic = true;
    // The orthographic size is half the height of the view: from the camera's y of 2, the top edge
    // is at 2 + 4 = 6 whatever the distance.
    c->orthographicSize = 4;
    Vector3 s = c->WorldToScreenPoint({9, 6, 3});
    EXPECT_NEAR(s.y, 720, 0.05f);
    EXPECT_EQ(c->ScreenToWorldPoint(s), (Vector3{9, 6, 3}));
}

TEST(Renderer, HeadlessKeepsTheListsOfWhatIsEnabledAndDrawsNothing) {
    World w;
    GameObject* g = w.CreateObject("box");
    auto* r = g->AddComponent<MeshRenderer>(Mesh::Primitive(PrimitiveType::Box), Color::red());
    auto& renderer = w.Service<Renderer>();
    EXPECT_EQ(renderer.device(), nullptr);
    ASSERT_EQ(renderer.meshRenderers().size(), 1u);
    r->SetEnabled(false);
    EXPECT_TRUE(renderer.meshRenderers().empty());
    r->SetEnabled(true);
    g->SetActive(false);
    EXPECT_TRUE(renderer.meshRenderers().empty());
    g->SetActive(true);
    // Back on after two kinds of switching off, the box must be listed once, not once per
    // activation.
    w.Step(0.02f);
    EXPECT_EQ(renderer.meshRenderers().size(), 1u);
    w.Destroy(g);
    w.Step(0.02f);
    EXPECT_TRUE(renderer.meshRenderers().empty());
}
