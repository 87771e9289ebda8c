// kestrune-save: shows a settings, profile or legacy profile file as JSON, and writes one from JSON.

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "engine/platform/BuildInfo.h"
#include "src/profile/StoreFile.h"
#include "src/tools/SaveJson.h"

namespace {

constexpr const char* usage =
    "usage: kestrune-save dump FILE\n"
    "       kestrune-save write settings|profile|legacy IN.json OUT\n"
    "       kestrune-save --version\n";

// Gives back the exit code, so main can report and leave in one statement. Code 1 means the work
// failed; 2 is kept for a wrong command line.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kestrune-save: %s\n", message.c_str());
    return 1;
}

// Any state but Read gives the same message, a missing file included. On failure bytes is left as
// it was.
bool ReadInput(const std::string& path, std::string& bytes, std::string& error) {
    kestrune::StoreFile::Content file = kestrune::StoreFile::Read(path);
    if (file.state != kestrune::StoreFile::State::Read) {
        error = "cannot open " + path;
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}

}  // namespace

// Each command needs its exact argument count; "dump" without a file has argc 2, matches nothing
// and ends at the usage text.
int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    std::string error;
    std::string input;
    if (command == "--version" && argc == 2) {
        std::printf("%s\n", engine::VersionLine("kestrune-save").c_str());
        return 0;
    }
    if (command == "dump" && argc == 3) {
        if (!ReadInput(argv[2], input, error)) return Fail(error);
        auto json = kestrune::SaveJson::Dump(input, error);
        if (!json) return Fail(std::string("cannot read ") + argv[2] + ": " + error);
        // Written by length, with no newline added, so the output is exactly the JSON text.
        std::fwrite(json->data(), 1, json->size(), stdout);
        return 0;
    }
    if (command == "write" && argc == 5) {
        auto kind = kestrune::SaveJson::KindFromName(argv[2]);
        if (!kind) return Fail(std::string("unknown file kind ") + argv[2] + "\n" + usage);
        if (!ReadInput(argv[3], input, error)) return Fail(error);
        // The new file is made in memory first, so JSON that is turned down leaves OUT untouched.
        auto bytes = kestrune::SaveJson::Write(*kind, input, error);
        if (!bytes) return Fail(std::string("cannot use ") + argv[3] + ": " + error);
        // Fail prints the log's last line itself, so echo is turned off to keep the reason from
        // showing twice.
        engine::Log::SetEcho(false);
        if (!kestrune::StoreFile::ReplaceKnown(argv[4], *bytes, false, true))
            return Fail(engine::Log::Lines().empty() ? std::string("cannot write ") + argv[4]
                                                     : engine::Log::Lines().back());
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
