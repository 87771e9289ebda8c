#pragma once

#include <string>
#include <vector>

namespace engine {

// Where a program's read-only data and its sibling programs are, wherever the tree was installed or
// built: nothing absolute is built in, every place is found from the running executable.

// The running executable's path (from /proc/self/exe), or empty when the system does not say.
std::string ExecutablePath();
// The nearest folder at or above `from` (the folder itself and up to three parents) that holds a
// CMakeCache.txt, or empty: the program runs inside a build folder.
std::string EnclosingBuildFolder(const std::string& from);

struct DataSearch {
    std::string given;                   // --assets DIR (empty when not given)
    std::string givenName = "--assets";  // how `given` is named in messages
    std::string variable;                // an environment variable naming the folder, or empty
    std::string installed;               // relative to the executable's folder, from the install layout
    std::string inSource;                // the folder relative to the source tree ("assets")
    std::string marker;                  // a file every such folder holds ("soldier.json")
    std::string executable;              // empty: ExecutablePath()
};

struct DataFound {
    std::string folder;                // empty when no place held the marker
    std::vector<std::string> tried;    // every place looked at, in order
    std::vector<std::string> skipped;  // the named places (flag, variable) that did not hold the marker
    explicit operator bool() const { return !folder.empty(); }
    // One line: the marker was found nowhere, the places tried, and how to name the folder.
    std::string Failure(const DataSearch& search) const;
};

// The first of: `given`, $variable, the installed folder next to the executable, and, inside a build
// folder, the source tree's folder (the build folder's source directory, or a parent of it), that
// holds the marker.
DataFound FindDataFolder(const DataSearch& search);

// A sibling program: the executable's own folder, then each of `relative` (folders relative to the
// executable's, from the install layout), then inside a build folder, each of `inBuild` (folders
// relative to the build folder). Empty when none holds an executable file of that name.
std::string FindSiblingProgram(const std::string& name, const std::vector<std::string>& relative,
                               const std::vector<std::string>& inBuild, const std::string& executable = {});

}  // namespace engine
