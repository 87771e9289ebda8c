/*
 * Assembles a tank and a propeller plane from primitive shapes, returning the nodes that gameplay
 * code turns, fires from, looks through or seats a player at. Empty nodes act as pivots and the
 * visible parts hang from them, so turning one pivot carries everything below it. The two vehicles
 * face opposite ways along Z, which decides the sign of nearly every offset and the half turns on
 * the tank's muzzle and camera. Their cameras start disabled, so building a vehicle does not
 * change the view.
 */
#include "src/models/VehicleModels.h"

#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"

#include <string>

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
using engine::Vector3;
namespace kit = engine::kit;

// Negative sides give L and the rest, zero included, give R: (-1, 3) makes "wheelL3" and (1, 0)
// makes "wheelR0". The index is used as given, without a range check.
std::string TankWheelName(int side, int index) {
    return std::string(side < 0 ? "wheelL" : "wheelR") + std::to_string(index);
}

TankModel BuildTankModel(engine::World& w, engine::Transform* parent) {
    const Color hull{0.36f, 0.40f, 0.25f, 1}, dark{0.27f, 0.30f, 0.19f, 1}, track{0.13f, 0.13f, 0.12f, 1};
    const Color wheel{0.22f, 0.23f, 0.2f, 1};
    TankModel m;
    m.root = kit::Node(w, parent, "Tank");
    engine::Transform* t = &m.root->transform();
    kit::Part(w, t, "hull", PrimitiveType::Box, {0, 0.95f, 0}, {2.7f, 0.7f, 5.0f}, hull);
    // The hull ends at z -2.5 and this wedge spans -2.5 to -3.3, so they meet without a gap. The
    // half turn points the slope toward the gun's end.
    kit::Part(w, t, "glacis", PrimitiveType::Wedge, {0, 0.95f, -2.9f}, {2.7f, 0.7f, 0.8f}, hull, {0, 180, 0});
    kit::Part(w, t, "deck", PrimitiveType::Box, {0, 1.32f, 1.4f}, {2.3f, 0.12f, 1.8f}, dark);
    // Runs twice, with side -1 and then 1, so multiplying an x offset by side mirrors it.
    for (int side = -1; side <= 1; side += 2) {
        float x = 1.55f * side;
        kit::Part(w, t, side < 0 ? "trackLeft" : "trackRight", PrimitiveType::Box, {x, 0.5f, 0}, {0.75f, 0.85f, 5.6f},
                  track);
        kit::Part(w, t, side < 0 ? "fenderLeft" : "fenderRight", PrimitiveType::Box, {x, 0.97f, 0},
                  {0.85f, 0.06f, 5.8f}, dark);
        // The count has to match kTankWheelsPerSide, since the wheels are found by name. Index 0
        // sits at z -2, the end the gun faces, and index 4 at z 2. The extra 0.4 outward brings
        // the discs to the track's outer face, where they can be seen.
        for (int i = 0; i < 5; ++i)
            kit::Part(w, t, TankWheelName(side, i), PrimitiveType::Cylinder, {x + 0.4f * side, 0.45f, -2.0f + i * 1.0f},
                      {0.66f, 0.1f, 0.66f}, wheel, {0, 0, 90});
    }
    // The pivot sits at the hull's top, 0.95 + 0.35 = 1.3. With the gun at rest the muzzle ends up
    // at z 0.3 - 1.25 - 3.1 = -4.05 in tank space.
    m.head = &kit::Node(w, t, "head", {0, 1.3f, 0.3f})->transform();
    m.turret = &kit::Node(w, m.head, "turret", {0, 0.4f, -1.25f})->transform();
    // The shell leaves along the muzzle's forward axis: it looks out of the barrel.
    m.muzzle = &kit::Node(w, m.turret, "muzzle", {0, 0, -3.1f}, {0, 180, 0})->transform();
    // Added after the muzzle node, which must stay child 0 of the turret.
    kit::Strut(w, m.turret, "barrel", PrimitiveType::Cylinder, {0, 0, 0}, {0, 0, -3.1f}, 0.17f, dark);
    kit::Strut(w, m.turret, "muzzleBrake", PrimitiveType::Cylinder, {0, 0, -2.85f}, {0, 0, -3.1f}, 0.26f, track);
    kit::Part(w, m.turret, "mantlet", PrimitiveType::Box, {0, 0, -0.05f}, {0.9f, 0.5f, 0.35f}, dark);
    kit::Part(w, m.head, "turretBody", PrimitiveType::Box, {0, 0.38f, 0}, {2.1f, 0.62f, 2.5f}, hull);
    kit::Part(w, m.head, "turretFront", PrimitiveType::Wedge, {0, 0.38f, -1.5f}, {2.1f, 0.62f, 0.5f}, hull,
              {0, 180, 0});
    kit::Part(w, m.head, "hatch", PrimitiveType::Cylinder, {0.45f, 0.75f, 0.4f}, {0.6f, 0.14f, 0.6f}, dark);
    kit::Part(w, m.head, "bustle", PrimitiveType::Box, {0, 0.38f, 1.45f}, {1.7f, 0.45f, 0.5f}, dark);
    // Hangs from the head rather than the turret, so the view turns with the gun but does not tilt
    // with it. The 180 degree yaw looks along -Z, and the 14 degree pitch looks down over the
    // tank.
    engine::GameObject* cam = kit::Node(w, m.head, "cam", {0, 2.4f, 5.5f}, {14, 180, 0});
    m.cam = cam->AddComponent<engine::Camera>();
    m.cam->fieldOfView = 62;
    m.cam->SetEnabled(false);
    m.playerSlot = &kit::Node(w, t, "playerSlot", {0, 1.6f, 0.3f})->transform();
    // Clear of the fender, whose outer edge is at 1.55 + 0.425 = 1.975.
    m.getOutPoint = &kit::Node(w, t, "getOutPoint", {2.9f, 0.2f, 0})->transform();
    return m;
}

PlaneModel BuildPlaneModel(engine::World& w, engine::Transform* parent) {
    const Color body{0.52f, 0.58f, 0.6f, 1}, under{0.68f, 0.72f, 0.74f, 1}, dark{0.2f, 0.22f, 0.24f, 1};
    const Color glass{0.25f, 0.42f, 0.55f, 1}, stripe{0.85f, 0.72f, 0.2f, 1}, tyre{0.1f, 0.1f, 0.1f, 1};
    PlaneModel m;
    m.root = kit::Node(w, parent, "Plane");
    engine::Transform* root = &m.root->transform();
    // Everything seen hangs under one node, so a trick can roll the whole airframe about its axis.
    m.airframe = &kit::Node(w, root, "airframe")->transform();
    engine::Transform* t = m.airframe;
    kit::Strut(w, t, "fuselage", PrimitiveType::Capsule, {0, 0, -3.2f}, {0, 0, 2.6f}, 1.05f, body);
    kit::Strut(w, t, "cowling", PrimitiveType::Cylinder, {0, 0, 2.4f}, {0, 0, 3.3f}, 1.0f, dark);
    kit::Strut(w, t, "spinner", PrimitiveType::Cone, {0, 0, 3.3f}, {0, 0, 3.8f}, 0.4f, stripe);
    kit::Part(w, t, "canopy", PrimitiveType::Sphere, {0, 0.5f, 0.3f}, {0.7f, 0.6f, 1.5f}, glass);
    kit::Part(w, t, "wings", PrimitiveType::Box, {0, -0.2f, 0.6f}, {9.5f, 0.16f, 1.7f}, body);
    // The wing's top is at -0.2 + 0.08 = -0.12, where the stripe's underside rests. Its depth of
    // 1.72 against 1.7 keeps the end faces from coinciding and flickering.
    kit::Part(w, t, "wingStripeLeft", PrimitiveType::Box, {-3.8f, -0.11f, 0.6f}, {0.5f, 0.02f, 1.72f}, stripe);
    kit::Part(w, t, "wingStripeRight", PrimitiveType::Box, {3.8f, -0.11f, 0.6f}, {0.5f, 0.02f, 1.72f}, stripe);
    kit::Part(w, t, "belly", PrimitiveType::Box, {0, -0.35f, 0}, {0.7f, 0.2f, 3.5f}, under);
    kit::Part(w, t, "tailplane", PrimitiveType::Box, {0, 0.05f, -3.6f}, {3.4f, 0.1f, 0.9f}, body);
    kit::Part(w, t, "fin", PrimitiveType::Box, {0, 0.7f, -3.7f}, {0.12f, 1.3f, 1.0f}, body);
    // The blades cross at this node's origin, so spinning it keeps them centred. They reach 1.3
    // from the axis, which leaves 0.3 above the ground at kGearDrop 1.6.
    m.propeller = &kit::Node(w, t, "propeller", {0, 0, 3.55f})->transform();
    kit::Part(w, m.propeller, "blade0", PrimitiveType::Box, {0, 0, 0}, {0.16f, 2.6f, 0.05f}, dark);
    kit::Part(w, m.propeller, "blade1", PrimitiveType::Box, {0, 0, 0}, {2.6f, 0.16f, 0.05f}, dark);
    // Landing gear: the propeller clears the ground with the wheels down (lowest point kGearDrop).
    for (int side = -1; side <= 1; side += 2) {
        const float x = 1.5f * side;
        kit::Strut(w, t, "gearLeg", PrimitiveType::Cylinder, {x, -0.25f, 0.9f}, {x, -1.25f, 0.95f}, 0.12f, dark);
        // The axle runs sideways, 0.12 to either side of the leg. Both wheels share one name, so a
        // lookup by name cannot tell left from right.
        kit::Strut(w, t, "wheel", PrimitiveType::Cylinder, {x - 0.12f * side, -1.3f, 0.95f},
                   {x + 0.12f * side, -1.3f, 0.95f}, 0.55f, tyre);
    }
    kit::Strut(w, t, "tailLeg", PrimitiveType::Cylinder, {0, -0.3f, -3.4f}, {0, -1.3f, -3.5f}, 0.08f, dark);
    kit::Strut(w, t, "tailWheel", PrimitiveType::Cylinder, {-0.08f, -1.38f, -3.5f}, {0.08f, -1.38f, -3.5f}, 0.3f, tyre);
    // Index 0 is the gun at negative x. The fire points hang from the root and the gun meshes from
    // the airframe, so a roll trick swings the visible guns but leaves the firing line steady.
    for (int i = 0; i < 2; ++i) {
        float x = i == 0 ? -2.2f : 2.2f;
        // Ahead of the wing's leading edge: a round never starts inside the plane's own colliders.
        m.firePoints.push_back(&kit::Node(w, root, "firePoint" + std::to_string(i), {x, -0.2f, 2.7f})->transform());
        kit::Strut(w, t, "gun", PrimitiveType::Cylinder, {x, -0.2f, 1.0f}, {x, -0.2f, 2.2f}, 0.07f, dark);
    }
    // High enough behind that the wings fly in the clear band between a phone's fire buttons and
    // its joystick, at 16:9 as on the widest phones.
    m.cam = &kit::Node(w, root, "cam", {0, 3.6f, -10.0f}, {10, 0, 0})->transform();
    // Sits at the rig's own origin, so a local offset here can shift the view without disturbing
    // the rig's placement.
    engine::GameObject* camera = kit::Node(w, m.cam, "camera");
    m.camera = camera->AddComponent<engine::Camera>();
    m.camera->fieldOfView = 62;
    m.camera->SetEnabled(false);
    m.playerSlot = &kit::Node(w, root, "playerSlot", {0, 0.3f, 0.3f})->transform();
    // On the ground while the plane stands on its wheels, and behind the wing, whose trailing edge
    // is at z 0.6 - 0.85 = -0.25.
    m.getOutPoint = &kit::Node(w, root, "getOutPoint", {3.5f, -kGearDrop, -1.5f})->transform();
    return m;
}

}  // namespace kestrune
