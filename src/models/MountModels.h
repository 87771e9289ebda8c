#pragma once

namespace engine {
class Camera;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// A jeep "Jeep". Like the tank its forward axis points to its rear: the bonnet is along -Z. Children
// by name: "camRot" (the pivot the mouse turns, over the driver) with "camera" under it (a disabled
// Camera behind the jeep looking over the bonnet), "playerSlot" (the driver's seat) and
// "getOutPoint" (beside the driver's door).
struct JeepModel {
    engine::GameObject* root = nullptr;
    engine::Transform* camRot = nullptr;
    engine::Camera* camera = nullptr;
    engine::Transform* playerSlot = nullptr;
    engine::Transform* getOutPoint = nullptr;
};
JeepModel BuildJeepModel(engine::World& world, engine::Transform* parent = nullptr);

// A turret "Turret": a sandbagged base, a head that turns about the vertical axis and a gun that
// tilts, pointing along -Z. Children by name: "head", under it "gun" (tilts about X; its child 0
// "slide" recoils, and the slide's child 0 "muzzle" faces along the barrel) with "cam" (a disabled
// Camera behind the gun), and "playerSlot" under the head, on the ground behind the gun.
struct TurretModel {
    engine::GameObject* root = nullptr;
    engine::Transform* head = nullptr;
    engine::Transform* gun = nullptr;
    engine::Transform* slide = nullptr;
    engine::Transform* muzzle = nullptr;
    engine::Camera* cam = nullptr;
    engine::Transform* playerSlot = nullptr;
};
TurretModel BuildTurretModel(engine::World& world, engine::Transform* parent = nullptr);

// A mounted gun on a tripod "StationaryGun", standing on its origin. Child 0 is the gun itself
// ("gun", the part a soldier takes), child 1 the tripod and sandbags that stay.
engine::GameObject* BuildStationaryGunModel(engine::World& world, engine::Transform* parent = nullptr);

// A parachute "Parachute" gliding along +Z, the hanging soldier's feet at its origin. Children by
// name: child 0 "canopy" (its facing is the parachute's), "hangingSoldier" (a soldier skin holding
// the lines, hidden), "playerSlot" (at the feet), "cameraSpinnerX" (the pivot that tilts the view)
// with "camera" under it (a disabled Camera behind and above).
struct ParachuteModel {
    engine::GameObject* root = nullptr;
    engine::Transform* canopy = nullptr;
    engine::GameObject* hangingSoldier = nullptr;
    engine::Transform* playerSlot = nullptr;
    engine::Transform* cameraSpinnerX = nullptr;
    engine::GameObject* camera = nullptr;
};
ParachuteModel BuildParachuteModel(engine::World& world, engine::Transform* parent = nullptr);

}  // namespace kestrune
