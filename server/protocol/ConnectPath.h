#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path a client connects to: "/server/" name "/" side "/" version, or the development form
// "/" match "/server/" name "/" side "/" version that picks one match of the process by index.
namespace kestrune::server {

struct ConnectRequest {
    int matchIndex = -1;  // -1: the match of the port the client reached
    std::string name;     // percent-decoded, not yet cleaned
    long long side = 0;   // "alliance" - 1; anything that is not an integer reads as 0
    std::string version;
};

std::optional<ConnectRequest> ParseConnectPath(std::string_view target);

// True for "2.5" and later ("2.10" is later than "2.5"); false for older or unreadable versions.
bool VersionSupported(std::string_view version);

inline constexpr int protocolMajor = 2;
inline constexpr int protocolMinor = 5;

}  // namespace kestrune::server
