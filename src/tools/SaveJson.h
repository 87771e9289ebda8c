#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The settings, profile and legacy files as JSON, for players and support (kestrune-save).
// Maps keep their file order; floats are printed in their shortest round-trip form, with "NaN",
// "Infinity" and "-Infinity" as strings.
class SaveJson {
public:
    enum class Kind { Settings, Profile, Legacy };

    // The file's content as JSON (two-space indent), or nothing with the reason in error.
    static std::optional<std::string> Dump(std::string_view fileBytes, std::string& error);
    // A file of the given kind from such JSON, or nothing with the reason in error.
    static std::optional<std::string> Write(Kind kind, std::string_view json, std::string& error);
    static std::optional<Kind> KindFromName(std::string_view name);
};

}  // namespace kestrune
