/*
 * Assembles a jeep, a turret, a tripod gun and a parachute from primitive parts, each under one
 * root node. Parts are placed in their parent node's space, so a pivot is made before what hangs
 * on it, and moving the pivot carries the rest along. The builders that return a struct hand back
 * pointers to the nodes a caller needs to move, view through or seat a player on. Their cameras
 * start disabled. The jeep and turret point along -Z and their cameras are yawed by 180 degrees,
 * while the other two models point along +Z.
 */
#include "src/models/MountModels.h"

#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"
#include "src/models/SoldierModel.h"

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
using engine::Vector3;
namespace kit = engine::kit;

JeepModel BuildJeepModel(engine::World& w, engine::Transform* parent) {
    const Color paint{0.42f, 0.45f, 0.30f, 1}, dark{0.25f, 0.27f, 0.18f, 1}, tyre{0.1f, 0.1f, 0.1f, 1};
    const Color rim{0.55f, 0.56f, 0.5f, 1}, seat{0.3f, 0.22f, 0.14f, 1}, glass{0.45f, 0.62f, 0.7f, 1};
    const Color lamp{0.95f, 0.92f, 0.75f, 1};
    JeepModel m;
    m.root = kit::Node(w, parent, "Jeep");
    engine::Transform* t = &m.root->transform();
    // Tub and bonnet; the bonnet (front) is along -Z.
    kit::Part(w, t, "tub", PrimitiveType::Box, {0, 0.85f, 0.45f}, {1.75f, 0.6f, 2.3f}, paint);
    // Tub and bonnet both top out at 1.15 and overlap between z -0.7 and -0.6, so no gap shows at
    // the joint.
    kit::Part(w, t, "bonnet", PrimitiveType::Box, {0, 0.9f, -1.25f}, {1.55f, 0.5f, 1.3f}, paint);
    kit::Part(w, t, "grille", PrimitiveType::Box, {0, 0.88f, -1.92f}, {1.45f, 0.48f, 0.06f}, dark);
    kit::Part(w, t, "bumper", PrimitiveType::Box, {0, 0.52f, -2.02f}, {1.9f, 0.14f, 0.14f}, dark);
    for (int side = -1; side <= 1; side += 2) {
        const float x = 0.5f * side;
        kit::Part(w, t, side < 0 ? "lampLeft" : "lampRight", PrimitiveType::Cylinder, {x, 0.95f, -1.96f},
                  {0.2f, 0.04f, 0.2f}, lamp, {90, 0, 0});
        // Fenders over each wheel.
        kit::Part(w, t, "fender", PrimitiveType::Box, {0.88f * side, 0.98f, -1.25f}, {0.34f, 0.08f, 1.0f}, dark);
        kit::Part(w, t, "fender", PrimitiveType::Box, {0.88f * side, 0.98f, 1.2f}, {0.34f, 0.08f, 1.0f}, dark);
        for (float z : {-1.25f, 1.2f}) {
            // The cylinder's axis is Y, so the roll about Z lays it along the axle. A diameter of
            // 0.84 centred at 0.42 makes the tyre just touch the ground at y 0.
            kit::Part(w, t, "wheel", PrimitiveType::Cylinder, {0.92f * side, 0.42f, z}, {0.84f, 0.32f, 0.84f}, tyre,
                      {0, 0, 90});
            kit::Part(w, t, "hub", PrimitiveType::Cylinder, {1.09f * side, 0.42f, z}, {0.4f, 0.02f, 0.4f}, rim,
                      {0, 0, 90});
        }
    }
    // Windscreen frame, folded up, and a roll bar behind the seats.
    kit::Part(w, t, "windscreen", PrimitiveType::Box, {0, 1.45f, -0.62f}, {1.6f, 0.55f, 0.04f}, glass, {-12, 0, 0});
    // Sits where the tilted glass ends: half its 0.55 height at -12 degrees reaches about y 1.72,
    // z -0.68. A new tilt means moving this part too.
    kit::Part(w, t, "screenFrame", PrimitiveType::Box, {0, 1.74f, -0.68f}, {1.7f, 0.06f, 0.07f}, dark, {-12, 0, 0});
    // The three bars share their corners at y 2.0, and the uprights start at 1.15, the top of the
    // tub.
    kit::Strut(w, t, "rollBarLeft", PrimitiveType::Cylinder, {-0.78f, 1.15f, 1.35f}, {-0.78f, 2.0f, 1.35f}, 0.07f,
               dark);
    kit::Strut(w, t, "rollBarRight", PrimitiveType::Cylinder, {0.78f, 1.15f, 1.35f}, {0.78f, 2.0f, 1.35f}, 0.07f, dark);
    kit::Strut(w, t, "rollBarTop", PrimitiveType::Cylinder, {-0.78f, 2.0f, 1.35f}, {0.78f, 2.0f, 1.35f}, 0.07f, dark);
    for (int side = -1; side <= 1; side += 2) {
        kit::Part(w, t, "seat", PrimitiveType::Box, {0.42f * side, 1.2f, 0.35f}, {0.6f, 0.14f, 0.55f}, seat);
        kit::Part(w, t, "seatBack", PrimitiveType::Box, {0.42f * side, 1.5f, 0.68f}, {0.6f, 0.55f, 0.12f}, seat,
                  {-8, 0, 0});
    }
    kit::Part(w, t, "steeringWheel", PrimitiveType::Cylinder, {0.42f, 1.5f, -0.2f}, {0.38f, 0.04f, 0.38f}, tyre,
              {60, 0, 0});
    kit::Part(w, t, "spareWheel", PrimitiveType::Cylinder, {0, 1.0f, 1.72f}, {0.8f, 0.28f, 0.8f}, tyre, {90, 0, 0});
    kit::Part(w, t, "jerrycan", PrimitiveType::Box, {0.7f, 0.95f, 1.68f}, {0.3f, 0.45f, 0.18f}, dark);

    // Shares x and z with the seat on the +X side and x with the steering wheel, so these have to
    // move together.
    m.playerSlot = &kit::Node(w, t, "playerSlot", {0.42f, 1.25f, 0.35f})->transform();
    m.getOutPoint = &kit::Node(w, t, "getOutPoint", {2.1f, 0.05f, 0.35f})->transform();
    // The view from behind and above, looking along the bonnet.
    m.camRot = &kit::Node(w, t, "camRot", {0, 1.9f, 0.3f})->transform();
    // Hangs on camRot, so turning that pivot swings the camera around the jeep instead of turning
    // it on the spot. The 180 yaw points its +Z view along the bonnet.
    engine::GameObject* camera = kit::Node(w, m.camRot, "camera", {0, 1.3f, 6.2f}, {12, 180, 0});
    m.camera = camera->AddComponent<engine::Camera>();
    m.camera->fieldOfView = 62;
    m.camera->SetEnabled(false);
    return m;
}

TurretModel BuildTurretModel(engine::World& w, engine::Transform* parent) {
    const Color bag{0.6f, 0.55f, 0.4f, 1}, steel{0.24f, 0.27f, 0.22f, 1}, dark{0.13f, 0.14f, 0.13f, 1};
    TurretModel m;
    m.root = kit::Node(w, parent, "Turret");
    engine::Transform* t = &m.root->transform();
    // A ring of sandbags open at the back (+Z, behind the gun), two layers high.
    for (int i = 0; i < 7; ++i) {
        // Runs from 45 to 315 degrees in steps of 45. Angle 0 is +Z and gets no bag, which makes
        // the opening; 90 degrees puts a bag at x 1.3, z 0.
        const float a = 45.0f + i * 45.0f;
        const Vector3 at = engine::Quaternion::Euler(0, a, 0) * Vector3{0, 0, 1.3f};
        // A bag is a capsule lying along the ring: its length (local Y) turned onto the tangent.
        kit::Part(w, t, "sandbag", PrimitiveType::Capsule, {at.x, 0.22f, at.z}, {0.55f, 1.05f, 0.42f}, bag,
                  {90, a + 90, 0});
        // The seventh bag has no neighbour on its far side: an upper bag at 315 + 22.5 = 337.5
        // degrees would hang over the opening.
        if (i == 6) continue;
        const float b = a + 22.5f;  // the upper layer sits over the joints of the lower one
        const Vector3 over = engine::Quaternion::Euler(0, b, 0) * Vector3{0, 0, 1.25f};
        kit::Part(w, t, "sandbag", PrimitiveType::Capsule, {over.x, 0.58f, over.z}, {0.5f, 0.95f, 0.38f}, bag,
                  {90, b + 90, 0});
    }
    kit::Part(w, t, "pedestal", PrimitiveType::Cylinder, {0, 0.5f, 0}, {0.3f, 1.0f, 0.3f}, steel);
    kit::Part(w, t, "foot", PrimitiveType::Cylinder, {0, 0.06f, 0}, {0.8f, 0.12f, 0.8f}, steel);

    // The turning pivot. Sandbags and pedestal hang on the root and stay put, while whatever hangs
    // here turns. The playerSlot offset of -1.05 cancels this height to reach the ground.
    m.head = &kit::Node(w, t, "head", {0, 1.05f, 0})->transform();
    kit::Part(w, m.head, "yoke", PrimitiveType::Box, {0, 0.15f, 0}, {0.7f, 0.12f, 0.5f}, steel);
    kit::Part(w, m.head, "yokeLeft", PrimitiveType::Box, {-0.3f, 0.38f, 0}, {0.08f, 0.45f, 0.3f}, steel);
    kit::Part(w, m.head, "yokeRight", PrimitiveType::Box, {0.3f, 0.38f, 0}, {0.08f, 0.45f, 0.3f}, steel);
    // A low shield with the barrel over it, so the gunner's view stays clear.
    kit::Part(w, m.head, "shield", PrimitiveType::Box, {0, 0.4f, -0.55f}, {1.2f, 0.5f, 0.06f}, steel, {-8, 0, 0});
    kit::Part(w, m.head, "handles", PrimitiveType::Box, {0, 0.45f, 0.7f}, {0.6f, 0.06f, 0.06f}, dark);

    m.gun = &kit::Node(w, m.head, "gun", {0, 0.55f, 0})->transform();
    // Aiming and recoil are split over nested nodes: the head turns, the gun tilts, and the slide
    // shifts barrel and muzzle together without moving either pivot. Order of creation matters, as
    // the header promises the slide as the gun's child 0 and the muzzle as the slide's, so both
    // come before their siblings.
    m.slide = &kit::Node(w, m.gun, "slide")->transform();
    // The shot leaves along the muzzle's forward axis: it looks out of the barrel, beyond its end.
    m.muzzle = &kit::Node(w, m.slide, "muzzle", {0, 0, -2.35f}, {0, 180, 0})->transform();
    kit::Part(w, m.slide, "receiver", PrimitiveType::Box, {0, 0, 0.15f}, {0.32f, 0.32f, 1.0f}, dark);
    kit::Strut(w, m.slide, "barrel", PrimitiveType::Cylinder, {0, 0, -0.35f}, {0, 0, -2.2f}, 0.12f, dark);
    kit::Strut(w, m.slide, "jacket", PrimitiveType::Cylinder, {0, 0, -0.35f}, {0, 0, -1.3f}, 0.2f, steel);
    kit::Strut(w, m.slide, "muzzleBrake", PrimitiveType::Cylinder, {0, 0, -2.05f}, {0, 0, -2.25f}, 0.18f, dark);
    kit::Part(w, m.slide, "ammoBox", PrimitiveType::Box, {-0.3f, -0.1f, 0.1f}, {0.28f, 0.3f, 0.42f}, steel);
    kit::Part(w, m.slide, "sight", PrimitiveType::Box, {0, 0.22f, -0.1f}, {0.05f, 0.12f, 0.05f}, dark);
    // Attached to the gun and not to the slide, so the view follows the aim but does not kick with
    // the recoil.
    engine::GameObject* cam = kit::Node(w, m.gun, "cam", {0, 1.5f, 4.4f}, {13, 180, 0});
    m.cam = cam->AddComponent<engine::Camera>();
    m.cam->fieldOfView = 60;
    m.cam->SetEnabled(false);
    // Behind the gun on the ground; the gunner turns with the head while he is at the handles.
    m.playerSlot = &kit::Node(w, m.head, "playerSlot", {0, -1.05f, 1.2f})->transform();
    return m;
}

// Only the root is returned, so callers reach the two halves by child index. The gun node must
// therefore be made before the stand, and parts belong under whichever half they should leave or
// stay with.
engine::GameObject* BuildStationaryGunModel(engine::World& w, engine::Transform* parent) {
    const Color bag{0.62f, 0.56f, 0.4f, 1}, steel{0.22f, 0.24f, 0.2f, 1}, dark{0.12f, 0.13f, 0.11f, 1};
    engine::GameObject* root = kit::Node(w, parent, "StationaryGun");
    engine::Transform* t = &root->transform();
    // Child 0: the gun that a soldier takes into his hands.
    engine::Transform* gun = &kit::Node(w, t, "gun", {0, 1.12f, 0})->transform();
    kit::Part(w, gun, "receiver", PrimitiveType::Box, {0, 0.03f, -0.05f}, {0.16f, 0.18f, 0.6f}, dark);
    kit::Strut(w, gun, "barrel", PrimitiveType::Cylinder, {0, 0.05f, 0.25f}, {0, 0.05f, 1.3f}, 0.06f, dark);
    kit::Strut(w, gun, "jacket", PrimitiveType::Cylinder, {0, 0.05f, 0.25f}, {0, 0.05f, 0.8f}, 0.11f, steel);
    kit::Part(w, gun, "ammoBox", PrimitiveType::Box, {-0.16f, -0.04f, -0.05f}, {0.14f, 0.18f, 0.26f}, steel);
    kit::Strut(w, gun, "grips", PrimitiveType::Cylinder, {-0.12f, 0.03f, -0.4f}, {0.12f, 0.03f, -0.4f}, 0.04f, dark);
    // Child 1: tripod and sandbags.
    engine::Transform* stand = &kit::Node(w, t, "stand")->transform();
    kit::Part(w, stand, "pintle", PrimitiveType::Cylinder, {0, 0.98f, 0}, {0.08f, 0.22f, 0.08f}, steel);
    for (int i = 0; i < 3; ++i) {
        // Legs at 60, 180 and 300 degrees: one straight back along -Z and two spread forward. The
        // first foot lands at about x 0.48, z 0.28.
        const engine::Quaternion r = engine::Quaternion::Euler(0, 60.0f + i * 120.0f, 0);
        const Vector3 foot = r * Vector3{0, 0, 0.55f};
        kit::Strut(w, stand, "leg", PrimitiveType::Cylinder, {0, 0.9f, 0}, {foot.x, 0.02f, foot.z}, 0.045f, steel);
    }
    for (int i = 0; i < 3; ++i) {
        const float x = -0.55f + i * 0.55f;
        kit::Part(w, stand, "sandbag", PrimitiveType::Capsule, {x, 0.2f, 0.85f}, {0.4f, 0.4f, 0.62f}, bag, {90, 90, 0});
        kit::Part(w, stand, "sandbag", PrimitiveType::Capsule, {x + 0.27f * (i < 2 ? 1.0f : -1.0f), 0.52f, 0.85f},
                  {0.36f, 0.36f, 0.58f}, bag, {90, 90, 0});
    }
    return root;
}

ParachuteModel BuildParachuteModel(engine::World& w, engine::Transform* parent) {
    const Color cloth{0.78f, 0.76f, 0.62f, 1}, stripe{0.55f, 0.6f, 0.38f, 1}, line{0.2f, 0.2f, 0.18f, 1};
    const Color strap{0.22f, 0.2f, 0.15f, 1};
    ParachuteModel m;
    m.root = kit::Node(w, parent, "Parachute");
    engine::Transform* t = &m.root->transform();
    // Child 0: the canopy, a wide flattened dome over the soldier, with its lines to the harness.
    m.canopy = &kit::Node(w, t, "canopy", {0, 5.2f, 0})->transform();
    // A ram-air wing: a row of cells along an arc whose ends droop towards the soldier.
    constexpr float radius = 4.2f;
    for (int i = -3; i <= 3; ++i) {
        const float a = i * 13.0f * engine::Mathf::Deg2Rad;
        // Subtracting the radius puts the top of the arc at the canopy's origin. The middle cell
        // sits at (0, 0), while the outer ones, at 39 degrees, sit at about x ±2.64, y -0.94. The
        // opposite roll keeps each cell tangent to the arc.
        kit::Part(w, m.canopy, "cell", PrimitiveType::Box, {std::sin(a) * radius, std::cos(a) * radius - radius, 0},
                  {0.95f, 0.32f, 2.6f}, i % 2 == 0 ? stripe : cloth, {0, 0, -i * 13.0f});
    }
    kit::Part(w, m.canopy, "leadingEdge", PrimitiveType::Box, {0, 0.08f, 1.32f}, {6.2f, 0.18f, 0.08f}, line);
    for (int side = -1; side <= 1; side += 2)
        for (float z : {-1.0f, 1.0f}) {
            // 39 is the angle of the outermost cell, 3 × 13, so it has to change along with the
            // loop above.
            const float a = side * 39.0f * engine::Mathf::Deg2Rad;
            const Vector3 tip{std::sin(a) * radius, std::cos(a) * radius - radius - 0.15f, z};
            // Both lines on a corner end at the same point, -3.7 below the canopy's origin, which
            // is 5.2 - 3.7 = 1.5 above the soldier's feet.
            kit::Strut(w, m.canopy, "line", PrimitiveType::Cylinder, tip, {side * 0.25f, -3.7f, z * 0.1f}, 0.025f,
                       line);
            kit::Strut(w, m.canopy, "line", PrimitiveType::Cylinder, {side * 1.0f, -0.2f, z},
                       {side * 0.25f, -3.7f, z * 0.1f}, 0.02f, line);
        }

    // The soldier hanging under it, hands on the lines; shown only while someone rides it.
    engine::GameObject* hanging = kit::Node(w, t, "hangingSoldier");
    SoldierRig rig = BuildSoldierSkin(w, &hanging->transform(), SoldierSkin::Russian());
    // Turned almost half a circle, the arms reach up towards the lines, with mirrored Z angles. A
    // limb the rig lacks is skipped.
    if (rig.rightArm) rig.rightArm->SetLocalEulerAngles({-168, 0, 12});
    if (rig.leftArm) rig.leftArm->SetLocalEulerAngles({-168, 0, -12});
    if (rig.rightLeg) rig.rightLeg->SetLocalEulerAngles({-12, 0, 0});
    if (rig.leftLeg) rig.leftLeg->SetLocalEulerAngles({6, 0, 0});
    kit::Part(w, &hanging->transform(), "harness", PrimitiveType::Box, {0, 1.3f, 0}, {0.46f, 0.08f, 0.34f}, strap);
    // Switched off once it is fully built; the stored pointer is what a caller uses to show it.
    hanging->SetActive(false);
    m.hangingSoldier = hanging;

    m.playerSlot = &kit::Node(w, t, "playerSlot")->transform();
    m.cameraSpinnerX = &kit::Node(w, t, "cameraSpinnerX", {0, 2.5f, 0})->transform();
    // This field holds the node, not the Camera component as in the other two structs, so a caller
    // has to fetch the component to enable it. It needs no yaw, since the parachute glides along
    // +Z and the camera sits behind at -Z.
    m.camera = kit::Node(w, m.cameraSpinnerX, "camera", {0, 2.2f, -9.5f}, {14, 0, 0});
    auto* camera = m.camera->AddComponent<engine::Camera>();
    camera->fieldOfView = 62;
    camera->SetEnabled(false);
    return m;
}

}  // namespace kestrune
