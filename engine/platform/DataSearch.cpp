/*
 * Finds a data folder or a neighbouring program by trying places in a fixed order, most of them
 * derived from the running executable's folder. The search goes from explicit settings to the
 * installed layout, and then to the CMake build folder around the executable and its source tree.
 * The data search keeps a record of the places it tried, from which the failure message is built.
 * No state is kept between calls.
 */
#include "engine/platform/DataSearch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The error code overload turns a missing or unreadable path into false instead of an exception.
bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IsProgram(const fs::path& path) { return IsFile(path) && ::access(path.c_str(), X_OK) == 0; }

// Shorter paths read better in messages and compare equal when they name one folder.
std::string Tidy(const fs::path& path) {
    std::error_code ec;
    // Resolves symbolic links in the part of the path that exists and keeps the rest, so a folder
    // that is missing still gets a name.
    fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path.lexically_normal() : canonical).string();
}

// A bare file name has an empty parent path, so both searches treat it like an unknown executable
// and stop there.
std::string ExecutableFolder(const std::string& executable) {
    const std::string self = executable.empty() ? ExecutablePath() : executable;
    return self.empty() ? std::string() : fs::path(self).parent_path().string();
}

// The source directory a CMake build folder was configured from, as its cache records it.
std::string SourceOfBuild(const fs::path& buildFolder) {
    std::ifstream cache(buildFolder / "CMakeCache.txt");
    static constexpr std::string_view key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.starts_with(key)) return line.substr(key.size());
    return {};
}

}  // namespace

std::string ExecutablePath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string EnclosingBuildFolder(const std::string& from) {
    if (from.empty()) return {};
    fs::path at = fs::path(from).lexically_normal();
    // Looks at four folders at most: from /src/build/default/bin these are bin, default, build and
    // src.
    for (int up = 0; up <= 3 && !at.empty(); ++up) {
        if (IsFile(at / "CMakeCache.txt")) return at.string();
        // The root is its own parent, so going on would only test it again.
        if (at == at.parent_path()) break;
        at = at.parent_path();
    }
    return {};
}

std::string DataFound::Failure(const DataSearch& search) const {
    std::string line = "no data folder holding " + search.marker + "; looked in";
    for (std::size_t i = 0; i < tried.size(); ++i) line += (i ? ", " : " ") + tried[i];
    if (tried.empty()) line += " no place";
    line += " (give " + search.givenName + " DIR";
    if (!search.variable.empty()) line += " or set " + search.variable;
    return line + ")";
}

DataFound FindDataFolder(const DataSearch& search) {
    DataFound found;
    // Notes the folder before testing it, so failed places are listed too. A folder already noted
    // must have failed, since a success ends the search, and is not tested twice.
    auto holds = [&](const fs::path& folder) {
        const std::string tidy = Tidy(folder);
        for (const std::string& t : found.tried)
            if (t == tidy) return false;
        found.tried.push_back(tidy);
        if (!IsFile(folder / search.marker)) return false;
        found.folder = tidy;
        return true;
    };
    // A given folder without the marker is noted as skipped, and the search goes on to the other
    // places.
    if (!search.given.empty() && !holds(search.given)) found.skipped.push_back(search.givenName + " " + search.given);
    if (found) return found;
    // A variable set to an empty string counts as unset.
    if (const char* env = search.variable.empty() ? nullptr : std::getenv(search.variable.c_str()); env && *env) {
        if (holds(env)) return found;
        found.skipped.push_back(search.variable + "=" + env);
    }
    const std::string exeFolder = ExecutableFolder(search.executable);
    if (exeFolder.empty()) return found;
    if (!search.installed.empty() && holds(fs::path(exeFolder) / search.installed)) return found;
    // A developer's build: the source tree the build folder was made from, or one that holds it
    // (build/default inside the checkout, even after the checkout moved).
    if (search.inSource.empty()) return found;
    const std::string build = EnclosingBuildFolder(exeFolder);
    if (build.empty()) return found;
    if (const std::string source = SourceOfBuild(build); !source.empty() && holds(fs::path(source) / search.inSource))
        return found;
    // For /w/tree/build/default this tries /w/tree/build, /w/tree and /w, and accepts only a
    // folder with its own CMakeLists.txt.
    fs::path up = fs::path(build).parent_path();
    for (int i = 0; i < 3 && !up.empty(); ++i, up = up.parent_path()) {
        if (IsFile(up / "CMakeLists.txt") && holds(up / search.inSource)) return found;
        if (up == up.parent_path()) break;
    }
    return found;
}

std::string FindSiblingProgram(const std::string& name, const std::vector<std::string>& relative,
                               const std::vector<std::string>& inBuild, const std::string& executable) {
    const std::string exeFolder = ExecutableFolder(executable);
    if (exeFolder.empty() || name.empty()) return {};
    const fs::path here(exeFolder);
    // The executable's own folder comes first, so an installed or copied set of programs stays
    // together.
    if (IsProgram(here / name)) return Tidy(here / name);
    for (const std::string& r : relative)
        if (IsProgram(here / r / name)) return Tidy(here / r / name);
    if (const std::string build = EnclosingBuildFolder(exeFolder); !build.empty())
        for (const std::string& b : inBuild)
            if (IsProgram(fs::path(build) / b / name)) return Tidy(fs::path(build) / b / name);
    return {};
}

}  // namespace engine
