#pragma once

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace kestrune {

// An assault rifle "Rifle" laid along +Z with its origin at the grip. Children by name:
// "magazine" (the detachable magazine), "aimAnchor" (the eye point when aimed, behind the sight),
// "muzzle" (the barrel's end, facing +Z).
engine::GameObject* BuildRifleModel(engine::World& world, engine::Transform* parent = nullptr);

}  // namespace kestrune
