#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/Object.h"

namespace engine {
class Image;
class World;
}  // namespace engine

namespace kestrune {

struct WeaponSpec;

// Drawn pictures of the loadout screen, made once: attachment ids 0 to 5, perk ids 0 to 8 (other
// ids get a plain badge), and the padlock shown on a locked choice.
engine::Sprite AttachmentIcon(int attachmentId);
engine::Sprite PerkIcon(int perkId);
engine::Sprite LockIcon();

// A picture of the weapon's own model, drawn by a camera of its own into a texture while `display`
// shows it; the texture keeps the last picture, so switching back costs no new set-up. `slot` keeps
// the models of different weapons apart.
engine::Sprite WeaponPicture(engine::World& world, const WeaponSpec& weapon, engine::Ref<engine::Image> display,
                             int slot);

}  // namespace kestrune
