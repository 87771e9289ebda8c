#pragma once

#include "engine/physics/Physics.h"

namespace kestrune {

// Every layer the game puts objects on, named once. Layer 2 is the engine's
// (engine::Physics::IgnoreRaycastLayerIndex): trigger, detection and interaction volumes sit there,
// where shots and sight lines do not look.

// Hit zones answer ray casts and overlap queries only: they meet nothing in the simulation, which
// also keeps a crowd of soldiers from paying for trigger pairs every physics step.
inline constexpr int kHitboxLayer = 9;
// Name tags turn to the player's camera; the overhead map cameras leave this layer out so a tag
// never shows on the map.
inline constexpr int kNameTagLayer = 10;
// The soldier's body capsule: it stands on the ground and blocks other bodies, but shots pass it
// and meet the hit zones inside.
inline constexpr int kSoldierBodyLayer = 11;
// Renderers of the local player's own weapon, hidden while looking through a scope.
inline constexpr int kOwnWeaponLayer = 12;
// The overhead maps' icons float high above the map: only the overhead cameras see this layer, so a
// soldier looking up never sees them in the sky.
inline constexpr int kMapIconLayer = 13;
inline constexpr int kShotLayers = ~(engine::Physics::IgnoreRaycastLayer | (1 << kSoldierBodyLayer));

}  // namespace kestrune
