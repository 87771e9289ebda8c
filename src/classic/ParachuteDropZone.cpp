/*
 * Turns a pad on the ground into a lift: a trigger volume on the pad's root starts a parachute
 * drop for the classic soldier who enters it. The volume and the script sit on the same object, so
 * its enter and leave events reach the script directly. The flag armed links the two handlers:
 * entering clears it, walking off sets it.
 */
#include "src/classic/ParachuteDropZone.h"

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/ModelKit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/classic/CarController.h"
#include "src/classic/SoldierController.h"
#include "src/vehicles/ParachuteController.h"
#include "src/vehicles/VehicleCommon.h"

namespace kestrune {

namespace {
SoldierController* WalkingSoldier(engine::Collider& other) {
    SoldierController* s = ClassicSoldierOf(other);
    // A soldier hanging under the parachute has canMove cleared through SetHeld, and one who is
    // boarding a mount has interacting set; neither counts as walking.
    return s && s->canMove && !s->interacting ? s : nullptr;
}
}  // namespace

void ParachuteDropZone::OnTriggerEnter(engine::Collider& other) {
    SoldierController* soldier = WalkingSoldier(other);
    if (!soldier || !armed) return;
    // Cleared before the drop starts, so an enter event raised while the soldier is being moved
    // finds the pad disarmed.
    armed = false;
    ++drops;
    engine::Log::Write("parachute drop");
    DropParachute(gameObject().world(), transform().position() + engine::Vector3{0, dropHeight, 0}, yaw,
                  &soldier->gameObject());
}

// This relies on canMove being cleared before the parachute switches the collider off; in the
// other order the lift itself would re-arm the pad.
void ParachuteDropZone::OnTriggerExit(engine::Collider& other) {
    // Only walking off re-arms it: the parachute switching the soldier's collider off on the way up
    // is a leaving too, and so would start the next drop on the landing.
    if (WalkingSoldier(other)) armed = true;
}

ParachuteDropZone* BuildParachuteDropZone(engine::World& world, engine::Vector3 position, float yaw, float dropHeight) {
    engine::GameObject* root = engine::kit::Node(world, nullptr, "ParachuteDropZone", position, {0, yaw, 0});
    const engine::Color orange{1, 0.55f, 0.1f, 1}, white{0.95f, 0.95f, 0.95f, 1};
    // The three discs share one thickness and sit 0.01 above each other, so their top faces never
    // coincide and flicker.
    engine::kit::Part(world, &root->transform(), "Pad", engine::PrimitiveType::Cylinder, {0, 0.03f, 0}, {3, 0.03f, 3},
                      orange);
    engine::kit::Part(world, &root->transform(), "Ring", engine::PrimitiveType::Cylinder, {0, 0.04f, 0}, {2, 0.03f, 2},
                      white);
    engine::kit::Part(world, &root->transform(), "Centre", engine::PrimitiveType::Cylinder, {0, 0.05f, 0},
                      {1.2f, 0.03f, 1.2f}, orange);
    engine::kit::Strut(world, &root->transform(), "Pole", engine::PrimitiveType::Cylinder, {1.8f, 0, 0},
                       {1.8f, 3.2f, 0}, 0.08f, white);
    engine::kit::Part(world, &root->transform(), "Flag", engine::PrimitiveType::Box, {2.3f, 2.9f, 0},
                      {0.9f, 0.55f, 0.04f}, orange);
    root->SetLayer(engine::Physics::IgnoreRaycastLayerIndex);  // shots pass through the volume
    auto* volume = root->AddComponent<engine::BoxCollider>();
    volume->SetSize({2.6f, 2, 2.6f});
    // Half the height of 2, so the box stands on the ground instead of reaching below it.
    volume->SetCenter({0, 1, 0});
    volume->SetIsTrigger(true);
    auto* zone = root->AddComponent<ParachuteDropZone>();
    zone->dropHeight = dropHeight;
    zone->yaw = yaw;
    return zone;
}

}  // namespace kestrune
