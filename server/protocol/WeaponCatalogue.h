#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/util/Result.h"

// The weapon catalogue the client plays with (assets/weapons.json), read for the most one shot of
// each weapon can deal: what the server lets a damage claim reach.
namespace kestrune::server {

// The hit-zone and perk factors of the client's damage rule: a head hit, and the damage perk.
inline constexpr double headFactor = 1.97;
inline constexpr double damagePerkFactor = 1.12;
// Client damage is summed in single precision; this much above the exact product is still honest.
inline constexpr double ceilingSlack = 1e-4;

// Per weapon id, or why the catalogue was refused.
using DamageCeilings = engine::Result<std::vector<double>, std::string>;

// Per weapon id: pellets (extraBurstBullets + 1) × damage × head factor × damage perk.
DamageCeilings ReadDamagePerShot(std::string_view json);
// The same from a file; the error names the file.
DamageCeilings LoadDamagePerShot(const std::string& path);

}  // namespace kestrune::server
