/*
 * Joins the fields of a build's stamp into a line for people and a hyphenated name for machines.
 * Both shorten the change hash to twelve characters, but only the name shortens the commit and
 * rewrites the flavour.
 */
#include "engine/platform/BuildInfo.h"

#include <cctype>

namespace engine {

namespace {

constexpr std::size_t shortHash = 12;

// The flavour as one word ("release-gnu-12.2.0"), so an identity has no spaces.
std::string Word(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The character classifiers take no negative char, hence the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        // Each run of other characters becomes one hyphen, none at the start: "GNU (12.2)" gives
        // "gnu-12.2".
        if (std::isalnum(u) || c == '.')
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

}  // namespace

std::string VersionLine(std::string_view program, const BuildInfo& build) {
    std::string line = std::string(program) + " " + std::string(build.version);
    if (build.commit.empty())
        line += " (source commit unknown";
    else
        line += " (commit " + std::string(build.commit);
    if (!build.changes.empty()) line += ", with uncommitted changes " + std::string(build.changes.substr(0, shortHash));
    if (!build.flavour.empty()) line += "; " + std::string(build.flavour);
    return line + ")";
}

std::string BuildIdentity(std::string_view program, const BuildInfo& build) {
    std::string id = std::string(program) + "-" + std::string(build.version) + "-";
    id += build.commit.empty() ? std::string("unknown") : std::string(build.commit.substr(0, shortHash));
    if (!build.changes.empty()) id += "-changed-" + std::string(build.changes.substr(0, shortHash));
    // A flavour of punctuation alone reduces to nothing, and then no hyphen is added.
    if (const std::string flavour = Word(build.flavour); !flavour.empty()) id += "-" + flavour;
    return id;
}

}  // namespace engine
