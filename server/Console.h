#pragma once

#include <string_view>

namespace kestrune::server {

// The server's console: one line at a time on standard output, flushed, from any thread.
void ConsoleLine(std::string_view line);

}  // namespace kestrune::server
