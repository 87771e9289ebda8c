#pragma once

#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"

#include <string>

namespace engine::kit {

// Helpers for models built in code: empty nodes form the tree that game code finds by name and
// poses; parts are leaf objects that carry the visible meshes, so scaling a part never scales the
// nodes below it.

// An empty node under `parent` (or a root when null) at a local position and rotation.
GameObject* Node(World& world, Transform* parent, std::string name, Vector3 localPosition = {},
                 Vector3 localEuler = {});

// A visible primitive of `size` units (its local scale) under `parent`.
GameObject* Part(World& world, Transform* parent, std::string name, PrimitiveType shape, Vector3 localPosition,
                 Vector3 size, Color color, Vector3 localEuler = {});

// A visible primitive between two points in the parent's space, `thickness` across (limbs,
// barrels, struts). Boxes, cylinders and capsules are laid along their Y axis.
GameObject* Strut(World& world, Transform* parent, std::string name, PrimitiveType shape, Vector3 from, Vector3 to,
                  float thickness, Color color);

// Every part below `root` gets this colour (a skin's tint, a selected vehicle).
void Tint(GameObject& root, Color color);

// A small procedural texture: colour with per-pixel noise, optionally crossed by grid lines.
std::shared_ptr<Texture> NoiseTexture(int size, Color base, float noise, unsigned seed, Color grid = Color::clear(),
                                      int gridEvery = 0);

}  // namespace engine::kit
