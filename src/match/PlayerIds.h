#pragma once

#include "protocol/Messages.h"

namespace kestrune {

// Player ids besides real ones: not yet assigned, and the two refusals an id message can carry.
using protocol::idClientTooOld;
using protocol::idServerFull;
using protocol::unassignedPlayerId;

}  // namespace kestrune
