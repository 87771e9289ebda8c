/*
 * Builds two scenes entirely in code: a small showcase with a circling camera, and a stress scene
 * with a chosen number of soldiers, vehicles and boxes. RegisterDemoScene hands BuildDemoScene to
 * the world as a scene builder, while BuildStressScene is called directly with its counts. Both
 * put their content together from the same helpers for ground, boxes, soldiers and cameras, and
 * small components supply the motion. The overhead map links several parts: soldiers carry icons
 * on a layer the main camera leaves out, OverheadMap renders into a texture, and DemoOverlay
 * paints that texture on the screen.
 */
#include "src/models/DemoScene.h"

#include "engine/math/Random.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIBuilders.h"
#include "src/models/Layers.h"
#include "src/models/SoldierModel.h"
#include "src/models/VehicleModels.h"
#include "src/models/WeaponModels.h"

#include <cmath>

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::Vector3;
namespace kit = engine::kit;

namespace {

// Circles the centre at a fixed height. The starting angle of 180 puts the camera at (0, 3.8,
// -10), facing +z, and 5 degrees a second make one round in 72 seconds.
struct OrbitCamera final : engine::Component {
    Vector3 centre{0, 0, 3};
    float radius = 13, height = 3.8f, degreesPerSecond = 5, angle = 180;
    void Update() override {
        angle += degreesPerSecond * engine::Time::deltaTime();
        float a = angle * engine::Mathf::Deg2Rad;
        transform().SetPosition(centre + Vector3{std::sin(a) * radius, height, std::cos(a) * radius});
        // Must follow SetPosition, because the direction is taken from the new place.
        transform().LookAt(centre + Vector3{0, 1.0f, 0});
    }
};

// Turns its object about the z axis. Scaling by the frame time keeps the speed at about 4.2 turns
// a second, whatever the frame rate.
struct Spin final : engine::Component {
    float degreesPerSecond = 1500;
    void Update() override { transform().Rotate({0, 0, degreesPerSecond * engine::Time::deltaTime()}); }
};

// Sets position and rotation from the angle alone on each update, so a position given to the
// object elsewhere is overwritten. One lap takes about 26 seconds.
struct CircleFlight final : engine::Component {
    Vector3 centre;
    float radius = 40, height = 22, degreesPerSecond = 14, angle = 0;
    void Update() override {
        angle += degreesPerSecond * engine::Time::deltaTime();
        float a = angle * engine::Mathf::Deg2Rad;
        transform().SetPosition(centre + Vector3{std::sin(a) * radius, height, std::cos(a) * radius});
        // The derivative of the position on the circle, so the nose points along the path: at
        // angle 0 the plane is at +z and heads towards +x. It has length 1 already.
        Vector3 tangent{std::cos(a), 0, -std::sin(a)};
        // Banked into the turn: the turn is to the left, so roll with the left wing down.
        transform().SetRotation(Quaternion::LookRotation(tangent) * Quaternion::Euler(0, 0, 25));
    }
};

// Labels and the overhead map frame, painted over the picture.
class DemoOverlay final : public engine::WorldSystem, public engine::Overlay2D {
public:
    explicit DemoOverlay(engine::World&) {}
    engine::SystemOrder order() const override { return engine::SystemOrder::ProgramOverlay; }
    std::shared_ptr<engine::RenderTexture> map;
    void Paint(engine::Painter2D& p) override {
        engine::Vector2 size = p.screenSize();
        // Converts a rectangle measured from the top edge into the painter's coordinates, which
        // start at the bottom: on a screen 720 high, y 20 with height 40 becomes y 660.
        auto fromTop = [&](engine::Rect r) { return engine::Rect{r.x, size.y - r.y - r.height, r.width, r.height}; };
        for (auto [text, where] :
             {std::pair{demoEnglishText, demoEnglishFromTop}, std::pair{demoChineseText, demoChineseFromTop}}) {
            engine::Rect r = fromTop(where);
            engine::Vector2 m = p.MeasureText(text, 30, true);
            // The backing is as wide as the measured text plus 14 pixels on each side, which
            // matches the offset of the text below.
            p.FillRect({r.x, r.y, m.x + 28, r.height}, {0.05f, 0.06f, 0.08f, 0.72f});
            p.DrawText({r.x + 14, r.y, r.width, r.height}, text, 30, true, demoTextColor,
                       engine::TextAnchor::MiddleLeft, false);
        }
        // With no map texture set, neither the frame nor its caption is drawn.
        if (map) {
            // A square of 220 pixels, 16 in from the right and bottom edges.
            engine::Rect frame{size.x - 236, 16, 220, 220};
            p.FillRect(frame, {0.05f, 0.06f, 0.08f, 0.8f});
            // Inset by 4 pixels, so the dark frame shows as a border around a 212 pixel picture.
            p.DrawTexture({frame.x + 4, frame.y + 4, frame.width - 8, frame.height - 8}, *map, Color::white());
            p.DrawText({frame.x, frame.yMax() + 2, frame.width, 24}, "Map 地图", 18, false, Color::white(),
                       engine::TextAnchor::LowerCenter, false);
        }
    }
};

// Draws a white disc or diamond with a dark rim into a 64 by 64 RGBA texture, transparent outside
// the shape.
std::shared_ptr<engine::Texture> DotTexture(bool diamond) {
    auto t = std::make_shared<engine::Texture>();
    const int n = 64;
    t->width = t->height = n;
    t->rgba.resize(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Takes the pixel's centre and maps it to -1 … 1: column 0 gives about -0.98 and
            // column 63 about 0.98, so the shape is symmetric.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            // Both measures reach 1 at the outline; the sum of the absolute values gives a
            // diamond, the root a circle.
            float d = diamond ? std::fabs(dx) + std::fabs(dy) : std::sqrt(dx * dx + dy * dy);
            // One pixel is 1/32 in these units, so alpha climbs from 0 to 1 over the outermost
            // pixel and smooths the edge. At d = 0.98 it is 0.64.
            float alpha = engine::Mathf::Clamp01((1.0f - d) * n * 0.5f);
            bool rim = d > 0.72f;
            std::uint8_t* px = &t->rgba[(y * n + x) * 4];
            px[0] = px[1] = px[2] = rim ? 40 : 255;
            px[3] = static_cast<std::uint8_t>(alpha * 255);
        }
    return t;
}

// Lays a flat square, centred on the origin, that casts no shadow.
void Ground(engine::World& w, float size, bool textured) {
    auto mesh = std::make_shared<engine::Mesh>(engine::Mesh::Plane(40));
    // The texture coordinates grow with the size, so the pattern keeps its scale on the ground:
    // size 500 multiplies them by 100, size 160 by 32.
    for (auto& v : mesh->vertices) v.uv = v.uv * (size / 5.0f);
    engine::GameObject* g = w.CreateObject("Ground");
    g->tag = "Ground";
    g->transform().SetLocalScale({size / 10, 1, size / 10});
    auto* r = g->AddComponent<engine::MeshRenderer>(mesh, Color{0.47f, 0.56f, 0.32f, 1});
    if (textured)
        r->material.mainTexture = kit::NoiseTexture(64, {1, 1, 1, 1}, 0.12f, 7, {0.82f, 0.86f, 0.72f, 0.5f}, 32);
    r->castShadows = false;
}

// at is the middle of the base, not of the box: a box 1.2 high placed at y 0 gets its centre at
// 0.6. A null texture leaves the plain colour.
engine::GameObject* Box(engine::World& w, Vector3 at, Vector3 size, Color c, float yaw,
                        const std::shared_ptr<engine::Texture>& tex) {
    engine::GameObject* b =
        kit::Part(w, nullptr, "Box", PrimitiveType::Box, at + Vector3{0, size.y * 0.5f, 0}, size, c, {0, yaw, 0});
    b->tag = "Ground";
    if (tex) b->GetComponent<engine::MeshRenderer>()->material.mainTexture = tex;
    return b;
}

// Places a posed soldier with a rifle in its hands. country selects the skin and the icon colour,
// blue for 1 and red otherwise.
engine::GameObject* Soldier(engine::World& w, int country, Vector3 at, float yaw, bool icon,
                            const std::shared_ptr<engine::Texture>& dot) {
    SoldierRig rig = BuildSoldierModel(w, SoldierSkin::ForCountry(country));
    // The rig gives access to the skin, whose parent is the node that moves the whole soldier.
    engine::Transform& root = rig.skin->transform().parent()->gameObject().transform();
    root.SetPosition(at);
    root.SetRotation(Quaternion::Euler(0, yaw, 0));
    PoseHoldingRifle(rig);
    engine::GameObject* rifle = BuildRifleModel(w, rig.gunAnchor);
    // Set from the root's world rotation, so the rifle points where the body faces, raised by 3
    // degrees, however the posed anchor is turned. The root must have its rotation by now.
    rifle->transform().SetRotation(root.rotation() * Quaternion::Euler(-3, 0, 0));
    // Brings the rifle onto the gun anchor, whatever offset the model was built with.
    rifle->transform().SetLocalPosition({0, 0, 0});
    if (icon) {
        // A child of the root, so the icon moves with the soldier; it lies flat, 8 units up, to
        // face the overhead camera.
        engine::GameObject* i = kit::Node(w, &root, "mapIcon", {0, 8, 0}, {90, 0, 0});
        i->SetLayer(kMapIconLayer);
        auto* s = i->AddComponent<engine::SpriteRenderer>();
        s->sprite.texture = dot;
        s->color = country == 1 ? Color{0.25f, 0.5f, 1, 1} : Color{1, 0.3f, 0.25f, 1};
        s->size = {3, 3};
    }
    return &root.gameObject();
}

// Creates a camera 60 units above the centre that looks straight down and renders into a square
// texture. The caller must hand the returned texture to the overlay for it to be seen.
std::shared_ptr<engine::RenderTexture> OverheadMap(engine::World& w, Vector3 centre, float halfSize) {
    auto map = std::make_shared<engine::RenderTexture>(256, 256);
    engine::GameObject* g = kit::Node(w, nullptr, "MapCamera", centre + Vector3{0, 60, 0}, {90, 0, 0});
    auto* cam = g->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // Half the height of the view: 24 shows 48 by 48 units, as the texture is square.
    cam->orthographicSize = halfSize;
    cam->nearClipPlane = 1;
    // With the near plane at 1, the view reaches from 59 units above the centre to 60 below it.
    cam->farClipPlane = 120;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.2f, 0.24f, 0.18f, 1};
    cam->targetTexture = map;
    return map;
}

engine::Camera* MainCamera(engine::World& w) {
    engine::GameObject* g = w.CreateObject("DemoCamera");
    g->tag = "MainCamera";
    auto* cam = g->AddComponent<engine::Camera>();
    cam->fieldOfView = 62;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 400;
    // Clears one bit of the mask, so the soldiers' map icons do not float over their heads in the
    // main picture.
    cam->cullingMask &= ~(1u << kMapIconLayer);
    return cam;
}

// A few UI controls drawn by the same painter; they also switch what the renderer does.
void DemoControls(engine::World& w) {
    namespace ui = engine::ui;
    engine::Canvas* canvas = ui::MakeCanvas(w, "Canvas");
    engine::Transform& root = canvas->transform();
    ui::MakeImage(root, "Panel", engine::Rect{16, 16, 260, 128}, {0.05f, 0.06f, 0.08f, 0.72f});
    engine::Renderer& renderer = w.Service<engine::Renderer>();
    engine::Toggle* shadows = ui::MakeToggle(root, "Shadows", engine::Rect{28, 100, 236, 32}, "Shadows 阴影", true, 18);
    // The listener holds a reference to the renderer, which therefore has to outlive the toggle.
    shadows->onValueChanged.AddListener([&renderer](bool on) { renderer.settings.shadows = on; });
    engine::Toggle* rate =
        ui::MakeToggle(root, "FrameRate", engine::Rect{28, 64, 236, 32}, "Frame rate 帧率 (F3)", false, 18);
    rate->onValueChanged.AddListener([&renderer](bool on) { renderer.showFrameRate = on; });
    // Reads the current mode at each press, so the button switches both ways.
    ui::MakeButton(
        root, "FullScreen", engine::Rect{28, 24, 236, 34}, "Full screen 全屏",
        [] { engine::Screen::SetFullScreen(!engine::Screen::fullScreen()); }, 18);
}

}  // namespace

void BuildDemoScene(engine::World& w) {
    auto crate = kit::NoiseTexture(32, {0.62f, 0.46f, 0.28f, 1}, 0.1f, 3, {0.35f, 0.24f, 0.13f, 1}, 16);
    auto concrete = kit::NoiseTexture(32, {0.7f, 0.7f, 0.68f, 1}, 0.06f, 5);
    // One texture shared by the icons of the four soldiers.
    auto dot = DotTexture(false);
    Ground(w, 500, true);

    Box(w, {5, 0, 4}, {1.2f, 1.2f, 1.2f}, Color::white(), 10, crate);
    Box(w, {6.3f, 0, 4.6f}, {1.2f, 1.2f, 1.2f}, Color::white(), -8, crate);
    // Its base is at 1.2, the top of the two crates below, so it rests on both.
    Box(w, {5.6f, 1.2f, 4.3f}, {1.0f, 1.0f, 1.0f}, Color::white(), 30, crate);
    Box(w, {-8, 0, 1}, {0.5f, 2.2f, 7}, Color::white(), 0, concrete);
    Box(w, {-5.5f, 0, 4.3f}, {5, 2.2f, 0.5f}, Color::white(), 0, concrete);
    Box(w, {10, 0, 12}, {4, 4, 4}, {0.78f, 0.74f, 0.66f, 1}, -15, concrete);
    // Unlike Box, Part is given the centre, so a ramp 2 high stands at y 1.
    kit::Part(w, nullptr, "Ramp", PrimitiveType::Wedge, {6.8f, 1, 12.8f}, {3, 2, 3}, {0.7f, 0.68f, 0.62f, 1},
              {0, 75, 0});
    for (int i = 0; i < 3; ++i) {
        Color c = i == 1 ? Color{0.2f, 0.35f, 0.6f, 1} : Color{0.7f, 0.2f, 0.15f, 1};
        // The middle barrel is set back by half a unit: z runs -3.5, -3, -3.5.
        kit::Part(w, nullptr, "Barrel", PrimitiveType::Cylinder, {3.0f + i * 0.75f, 0.55f, -3.5f + (i % 2) * 0.5f},
                  {0.65f, 1.1f, 0.65f}, c);
    }
    // Seven bags, 0.55 apart, make a row from x -2.2 to 1.1.
    for (int i = 0; i < 7; ++i)
        kit::Part(w, nullptr, "Sandbag", PrimitiveType::Capsule, {-2.2f + i * 0.55f, 0.18f, -1.9f},
                  {0.5f, 0.18f, 0.36f}, {0.66f, 0.6f, 0.44f, 1}, {0, 0, 90});
    const Vector3 trees[] = {{-16, 0, 6},   {-13, 0, 16}, {2, 0, 20}, {17, 0, 2},
                             {-18, 0, -12}, {20, 0, -14}, {-4, 0, 26}};
    for (Vector3 p : trees) {
        kit::Part(w, nullptr, "Trunk", PrimitiveType::Cylinder, p + Vector3{0, 1, 0}, {0.35f, 2, 0.35f},
                  {0.4f, 0.28f, 0.18f, 1});
        kit::Part(w, nullptr, "Leaves", PrimitiveType::Cone, p + Vector3{0, 3.6f, 0}, {3, 4, 3},
                  {0.2f, 0.42f, 0.2f, 1});
    }

    Soldier(w, 0, {-2.4f, 0, 1.2f}, 70, true, dot);
    Soldier(w, 0, {-3.4f, 0, -0.4f}, 100, true, dot);
    Soldier(w, 1, {2.2f, 0, 1.4f}, -100, true, dot);
    Soldier(w, 1, {1.2f, 0, -0.6f}, -130, true, dot);

    TankModel tank = BuildTankModel(w);
    tank.root->transform().SetPosition({-4, 0, 11});
    tank.root->transform().SetRotation(Quaternion::Euler(0, 210, 0));
    // Head and turret are turned relative to their parents, so the aim differs from the hull's own
    // heading.
    tank.head->SetLocalEulerAngles({0, -25, 0});
    tank.turret->SetLocalEulerAngles({-6, 0, 0});

    PlaneModel plane = BuildPlaneModel(w);
    plane.propeller->gameObject().AddComponent<Spin>();
    // Needs no position here, since the flight sets it; 120 is only the place on the circle where
    // it begins.
    plane.root->AddComponent<CircleFlight>()->angle = 120;

    PlaneModel parked = BuildPlaneModel(w);
    parked.root->transform().SetPosition({16, kGearDrop, 22});  // on its wheels
    parked.root->transform().SetRotation(Quaternion::Euler(0, -140, 0));

    // Floats above the crate stack, whose top is at 2.2.
    engine::GameObject* marker = kit::Node(w, nullptr, "ObjectiveMarker", {5.6f, 3.4f, 4.3f});
    auto* sprite = marker->AddComponent<engine::SpriteRenderer>();
    sprite->sprite.texture = DotTexture(true);
    sprite->color = {1, 0.85f, 0.2f, 0.9f};
    sprite->size = {0.8f, 0.8f};
    sprite->billboard = true;

    engine::Camera* cam = MainCamera(w);
    cam->gameObject().AddComponent<OrbitCamera>();

    // Shows 24 units to each side of the origin. The circling plane, 40 units out, stays beyond
    // even the corners at about 34.
    w.Service<DemoOverlay>().map = OverheadMap(w, {0, 0, 0}, 24);
    DemoControls(w);
}

// Returns the index under which the scene was registered, so the caller can load it.
int RegisterDemoScene(engine::World& world) {
    world.RegisterScene(demoSceneIndex, "Demo", BuildDemoScene);
    return demoSceneIndex;
}

// Fills a field with the requested load; a count of 0 leaves that kind out.
void BuildStressScene(engine::World& w, int soldiers, int vehicles, int boxes, bool overheadMap, bool texturedGround) {
    // A fixed seed makes equal counts give the same layout. Positions depend on the order of the
    // draws, so an extra draw shifts everything placed after it.
    engine::Random::InitState(12345);
    auto crate = kit::NoiseTexture(32, {0.62f, 0.46f, 0.28f, 1}, 0.1f, 3, {0.35f, 0.24f, 0.13f, 1}, 16);
    auto concrete = kit::NoiseTexture(32, {0.7f, 0.7f, 0.68f, 1}, 0.06f, 5);
    auto dot = DotTexture(false);
    Ground(w, 160, texturedGround);
    for (int i = 0; i < boxes; ++i) {
        // Braces evaluate their values from left to right, which keeps x before z in the random
        // sequence; function arguments would not promise that.
        Vector3 at{engine::Random::Range(-75.0f, 75.0f), 0, engine::Random::Range(-75.0f, 75.0f)};
        Vector3 size{engine::Random::Range(1.0f, 6.0f), engine::Random::Range(1.0f, 4.0f),
                     engine::Random::Range(1.0f, 6.0f)};
        // Boxes 0, 3, 6 and so on are crates, the others concrete.
        Box(w, at, size, Color::white(), engine::Random::Range(0.0f, 90.0f), i % 3 == 0 ? crate : concrete);
    }
    for (int i = 0; i < soldiers; ++i) {
        Vector3 at{engine::Random::Range(-30.0f, 30.0f), 0, engine::Random::Range(-10.0f, 50.0f)};
        // The icons are left out when there is no overhead map to show them.
        Soldier(w, i % 2, at, engine::Random::Range(0.0f, 360.0f), overheadMap, dot);
    }
    for (int i = 0; i < vehicles; ++i) {
        // Even numbers are tanks and odd ones planes: 0 is a tank at x -12, 1 a plane at x -10 and
        // 2 a tank at x 4.
        if (i % 2 == 0) {
            TankModel t = BuildTankModel(w);
            t.root->transform().SetPosition({-12.0f + i * 8, 0, 20.0f + i * 4});
            t.root->transform().SetRotation(Quaternion::Euler(0, 30.0f * i, 0));
        } else {
            PlaneModel p = BuildPlaneModel(w);
            p.root->transform().SetPosition({-20.0f + i * 10, 18, 40});
            p.propeller->gameObject().AddComponent<Spin>();
        }
    }
    engine::Camera* cam = MainCamera(w);
    // The camera stands still here, at eye height, so the view does not change during a run.
    cam->transform().SetPosition({0, 1.7f, -18});
    cam->transform().LookAt({0, 1.2f, 20});
    // Covers x -40 … 40 and z -30 … 50, which holds the whole area where soldiers are placed;
    // boxes can lie outside it.
    if (overheadMap) w.Service<DemoOverlay>().map = OverheadMap(w, {0, 0, 10}, 40);
}

}  // namespace kestrune
