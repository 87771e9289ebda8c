#pragma once

#include <string>
#include <vector>

namespace engine {
class Camera;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// A tank "Tank". Its forward axis points to its rear: the gun points along -Z. Children by name:
// "head" (turns about the vertical axis), under it "turret" (the gun, tilts about X; its child 0
// is "muzzle", facing -Z) and "cam" (a disabled Camera looking along the gun), plus "playerSlot"
// and "getOutPoint" on the hull.
// The road wheels are "wheelL0" … "wheelL4" and "wheelR0" … "wheelR4", rear to front; side −1 is left.
inline constexpr int kTankWheelsPerSide = 5;
std::string TankWheelName(int side, int index);
struct TankModel {
    engine::GameObject* root = nullptr;
    engine::Transform* head = nullptr;
    engine::Transform* turret = nullptr;
    engine::Transform* muzzle = nullptr;
    engine::Transform* playerSlot = nullptr;
    engine::Transform* getOutPoint = nullptr;
    engine::Camera* cam = nullptr;
};
TankModel BuildTankModel(engine::World& world, engine::Transform* parent = nullptr);

// A propeller fighter "Plane" flying along +Z, standing on its wheels kGearDrop below its origin.
// Children by name: "airframe" (every visible part, so it can roll as one), under it "propeller"
// (spins about Z); "firePoint0" and "firePoint1" (gun muzzles ahead of the wings, facing +Z),
// "cam" (a rig behind and above whose child 0, "camera", carries a disabled Camera), "playerSlot"
// and "getOutPoint" (on the ground beside the wing).
inline constexpr float kGearDrop = 1.6f;
struct PlaneModel {
    engine::GameObject* root = nullptr;
    engine::Transform* airframe = nullptr;
    engine::Transform* propeller = nullptr;
    std::vector<engine::Transform*> firePoints;
    engine::Transform* cam = nullptr;
    engine::Camera* camera = nullptr;
    engine::Transform* playerSlot = nullptr;
    engine::Transform* getOutPoint = nullptr;
};
PlaneModel BuildPlaneModel(engine::World& world, engine::Transform* parent = nullptr);

}  // namespace kestrune
