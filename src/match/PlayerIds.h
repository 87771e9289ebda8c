#pragma once

namespace kestrune {

// Player ids besides real ones: not yet assigned, and the two refusals an id message can carry.
inline constexpr int unassignedPlayerId = -1;
inline constexpr int idServerFull = -2;
inline constexpr int idClientTooOld = -3;

}  // namespace kestrune
