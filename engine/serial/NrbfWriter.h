#pragma once

#include <string>

#include "engine/serial/Nrbf.h"

namespace engine {

// Writes the graph from its root the way the .NET binary formatter lays it out: objects in the
// order they are first referenced, strings and value types inline at their first use, repeated
// class metadata as a reference to the first object of that class, runs of nulls folded, and
// object ids numbered as that formatter numbers them. A graph read by ReadNrbf is written back
// byte for byte. The graph must be well formed (values match their declared member types).
std::string WriteNrbf(const NrbfDocument& document);

}  // namespace engine
