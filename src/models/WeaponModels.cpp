#include "src/models/WeaponModels.h"

#include "engine/render/ModelKit.h"

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
namespace kit = engine::kit;

engine::GameObject* BuildRifleModel(engine::World& w, engine::Transform* parent) {
    const Color metal{0.16f, 0.16f, 0.17f, 1}, wood{0.45f, 0.28f, 0.15f, 1}, steel{0.3f, 0.3f, 0.32f, 1};
    engine::GameObject* rifle = kit::Node(w, parent, "Rifle");
    engine::Transform* t = &rifle->transform();
    kit::Part(w, t, "receiver", PrimitiveType::Box, {0, 0.05f, 0.08f}, {0.06f, 0.09f, 0.4f}, metal);
    kit::Strut(w, t, "barrel", PrimitiveType::Cylinder, {0, 0.07f, 0.26f}, {0, 0.07f, 0.68f}, 0.028f, steel);
    kit::Part(w, t, "handguard", PrimitiveType::Box, {0, 0.06f, 0.34f}, {0.065f, 0.07f, 0.2f}, wood);
    kit::Part(w, t, "stock", PrimitiveType::Box, {0, 0.025f, -0.24f}, {0.05f, 0.1f, 0.26f}, wood, {-6, 0, 0});
    kit::Part(w, t, "grip", PrimitiveType::Box, {0, -0.03f, 0}, {0.04f, 0.1f, 0.05f}, wood, {15, 0, 0});
    kit::Part(w, t, "sight", PrimitiveType::Box, {0, 0.11f, 0.02f}, {0.02f, 0.03f, 0.06f}, metal);
    kit::Part(w, t, "frontSight", PrimitiveType::Box, {0, 0.105f, 0.6f}, {0.012f, 0.04f, 0.015f}, metal);
    engine::GameObject* mag = kit::Node(w, t, "magazine", {0, -0.04f, 0.14f}, {12, 0, 0});
    kit::Part(w, &mag->transform(), "magazineMesh", PrimitiveType::Box, {0, -0.07f, 0}, {0.04f, 0.17f, 0.075f}, metal);
    kit::Node(w, t, "aimAnchor", {0, 0.13f, -0.08f});
    kit::Node(w, t, "muzzle", {0, 0.07f, 0.7f});
    return rifle;
}

}  // namespace kestrune
