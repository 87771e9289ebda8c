#pragma once

#include <string>
#include <string_view>

namespace engine {

// What this program was built from, stamped at build time (cmake/BuildStamp.cmake).
struct BuildInfo {
    std::string_view version;  // "0.1.0", from the project's version
    std::string_view commit;   // the source commit, empty when the sources were not a git checkout
    std::string_view changes;  // a hash of the uncommitted changes, empty when there were none
    std::string_view flavour;  // build type and compiler: another one may round floats differently
};

const BuildInfo& ThisBuild();

// "kestrune 0.1.0 (commit 44cb38a1b2c3…)": what --version prints.
std::string VersionLine(std::string_view program, const BuildInfo& build = ThisBuild());
// One name for everything built from one source state with one compiler and build type, whatever
// folder it was built in: "<program>-0.1.0-<commit>[-changed-<hash>]-<flavour>".
std::string BuildIdentity(std::string_view program, const BuildInfo& build = ThisBuild());

}  // namespace engine
