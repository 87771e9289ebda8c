#include "src/RunRecording.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/platform/BuildInfo.h"
#include "engine/platform/Platform.h"
#include "src/assets/AssetFile.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/LegacyBinarySave.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace fs = std::filesystem;

namespace {

// A recorded settings or profile file larger than this is not one the game wrote.
constexpr std::uintmax_t maxRecordedFile = 4u << 20;

// 64-bit FNV-1a. The state carries on across Add calls, so adding "ab" gives the same hash as
// adding "a" and then "b"; a caller that cares where one piece ends must add a separator itself.
struct Fnv64 {
    std::uint64_t h = 14695981039346656037ull;
    void Add(std::string_view bytes) {
        for (char c : bytes) {
            // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
            // which would flip the upper 56 bits too. The xor has to come before the
            // multiplication for this to be FNV-1a.
            h ^= static_cast<std::uint8_t>(c);
            h *= 1099511628211ull;
        }
    }
    std::string Hex() const {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out(16, '0');
        // Fills from the right, lowest four bits last, so the text has 16 digits whatever the
        // value: 0x1f becomes fourteen zeros and "1f".
        for (int i = 0; i < 16; ++i) out[15 - i] = digits[(h >> (4 * i)) & 0xF];
        return out;
    }
};

// Empty only when the file cannot be opened; a file without content gives an empty string, which
// callers treat as a valid file.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two lowercase digits for each byte, high half first: 0x0A becomes "0a". FromHex accepts no
// uppercase digits, so the two must change together.
std::string ToHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The inverse of ToHex: "4b" gives 4 * 16 + 11 = 75, the byte 'K'. An odd length or a character
// outside 0-9 and a-f refuses the whole text, and an empty text gives empty bytes.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The files a match reads from the data folder, each by its name there.
std::vector<std::pair<std::string, std::string>> DataFiles() {
    // Drops the constant's first character, a slash. The bare name serves as a JSON key and is
    // joined to a folder later; joining a name with a leading slash would make fs::path discard
    // the folder.
    auto name = [](const char* withSlash) { return std::string(withSlash + 1); };
    return {{name(MyPlayerPrefs::fileName), MyPlayerPrefs::FilePath()},
            {name(BinaryPlayerSave::fileName), BinaryPlayerSave::FilePath()},
            {name(LegacyBinarySave::fileName), LegacyBinarySave::FilePath()}};
}

// An exact comparison with the bare names, so a name with a folder or ".." in front does not
// match.
bool IsRecordedName(const std::string& name) {
    for (const auto& [n, path] : DataFiles())
        if (n == name) return true;
    return false;
}

}  // namespace

std::string BuildId() { return engine::BuildIdentity("kestrune"); }

std::string AssetsHash() {
    std::vector<fs::path> files;
    std::error_code ec;
    const fs::path root = AssetRoot();
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory iteration has no fixed order, and the hash depends on order; sorting makes the
    // same files give the same result.
    std::sort(files.begin(), files.end());
    Fnv64 h;
    // Paths are taken relative to the asset root, so where the folder is installed does not affect
    // the hash.
    for (const fs::path& f : files) {
        // Names and lengths go in too, so moving bytes from one file to the next changes the hash.
        const std::string rel = fs::relative(f, root, ec).generic_string();
        const std::string bytes = ReadWhole(f).value_or("");
        h.Add(rel);
        // The length is given because a string_view made from "\0" alone would be empty. A file
        // name cannot contain a zero byte, so this marks where the name ends.
        h.Add(std::string_view("\0", 1));
        h.Add(std::to_string(bytes.size()));
        h.Add(bytes);
    }
    return h.Hex();
}

namespace {

// Every launch option that changes what the match does belongs here (and in ApplyMatchOptions):
// one left out would be taken from the replay's own command line, which has none of them.
nlohmann::json MatchOptionsJson(const LaunchOptions& o) {
    nlohmann::json j;
    // An option that was not given is written as null, not left out, so that ApplyMatchOptions can
    // tell it from a missing key, which it refuses.
    auto opt = [&j](const char* key, const std::optional<int>& v) {
        j[key] = v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    };
    j["offline"] = o.offline;
    opt("bots", o.bots);
    opt("map", o.map);
    opt("mode", o.mode);
    opt("difficulty", o.difficulty);
    opt("alliance", o.alliance);
    j["connect"] = o.connect;
    j["name"] = o.name;
    j["botPlayer"] = o.botPlayer;
    j["handheld"] = o.handheld;
    j["demo"] = o.demo;
    j["loadout"] = o.loadout;
    j["controlsEditor"] = o.controlsEditor;
    j["classic"] = o.classic;
    j["webHost"] = o.webHost;
    // Widening float to double is exact and the JSON text keeps the double's full precision, so
    // the replay gets back the same step length.
    j["frameTime"] = o.frameTime;
    return j;
}

// Copies the recorded match options over `o`; false when the data do not have the expected shape.
bool ApplyMatchOptions(const nlohmann::json& j, LaunchOptions& o) {
    if (!j.is_object()) return false;
    auto flag = [&j](const char* key, bool& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_boolean()) return false;
        out = it->get<bool>();
        return true;
    };
    // Null clears the option, even if the replay's own command line had set it. A missing key or a
    // number with a fraction is a failure.
    auto opt = [&j](const char* key, std::optional<int>& out) {
        const auto it = j.find(key);
        if (it == j.end()) return false;
        if (it->is_null()) {
            out.reset();
            return true;
        }
        if (!it->is_number_integer()) return false;
        out = it->get<int>();
        return true;
    };
    auto text = [&j](const char* key, std::string& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    // Recordings made before the classic scene existed have no such key: they played something else.
    o.classic = false;
    if (const auto classic = j.find("classic"); classic != j.end()) {
        if (!classic->is_boolean()) return false;
        o.classic = classic->get<bool>();
    }
    const auto frameTime = j.find("frameTime");
    if (frameTime == j.end() || !frameTime->is_number()) return false;
    o.frameTime = frameTime->get<float>();
    // Stops at the first key that fails, leaving `o` partly overwritten, so after false the caller
    // must drop it. Each key that MatchOptionsJson writes is required here, apart from "classic";
    // a new option needs the same care if older recordings are to stay readable.
    return flag("offline", o.offline) && opt("bots", o.bots) && opt("map", o.map) && opt("mode", o.mode) &&
           opt("difficulty", o.difficulty) && opt("alliance", o.alliance) && text("connect", o.connect) &&
           text("name", o.name) && flag("botPlayer", o.botPlayer) && flag("handheld", o.handheld) &&
           flag("demo", o.demo) && flag("loadout", o.loadout) && flag("controlsEditor", o.controlsEditor) &&
           text("webHost", o.webHost);
}

}  // namespace

std::string RecordingGameData(const LaunchOptions& options, std::uint32_t seed, std::uint32_t matchSeed) {
    nlohmann::json j;
    j["options"] = MatchOptionsJson(options);
    j["seed"] = seed;
    j["matchSeed"] = matchSeed;
    nlohmann::json files = nlohmann::json::object();
    for (const auto& [name, path] : DataFiles()) {
        std::error_code ec;
        // A file that does not exist or is over the limit is left out of the recording. If
        // file_size fails it returns the largest possible value, so that file is skipped too.
        if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > maxRecordedFile) continue;
        // JSON strings have to be UTF-8 and dump throws on other bytes, so the contents go in as
        // hex at twice their size.
        if (auto bytes = ReadWhole(path)) files[name] = ToHex(*bytes);
    }
    j["files"] = std::move(files);
    return j.dump();
}

std::optional<ReplayStart> ReadRecordingGameData(std::string_view data, const LaunchOptions& current,
                                                 std::string& error) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the check below.
    const nlohmann::json j = nlohmann::json::parse(data, nullptr, false);
    auto fail = [&error](const std::string& why) {
        error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("its launch data are not JSON");
    ReplayStart start;
    // Starts from the replay's own options; the recorded ones then replace only what shapes the
    // match, so fields such as logFile and screenshot stay as given now.
    start.options = current;
    const auto options = j.find("options");
    if (options == j.end() || !ApplyMatchOptions(*options, start.options))
        return fail("its launch options are damaged");
    const auto seed = j.find("seed"), matchSeed = j.find("matchSeed");
    // The parser marks integers without a minus sign as unsigned, so -1, 1.5 and "7" are refused
    // here.
    if (seed == j.end() || !seed->is_number_unsigned() || matchSeed == j.end() || !matchSeed->is_number_unsigned())
        return fail("its seeds are missing");
    start.seed = seed->get<std::uint32_t>();
    start.matchSeed = matchSeed->get<std::uint32_t>();
    // Replaces a seed given on the replay's command line, so the options agree with the recorded
    // seed.
    start.options.seed = start.seed;
    const auto files = j.find("files");
    if (files == j.end() || !files->is_object()) return fail("its settings files are missing");
    for (const auto& [name, hex] : files->items()) {
        // Only the game's own file names: a crafted recording must not write anywhere else.
        if (!IsRecordedName(name) || !hex.is_string()) return fail("it holds an unexpected file \"" + name + "\"");
        auto bytes = FromHex(hex.get<std::string>());
        if (!bytes || bytes->size() > maxRecordedFile) return fail("its file " + name + " is damaged");
        start.files[name] = std::move(*bytes);
    }
    return start;
}

bool PrepareReplayDataDir(const ReplayStart& start, const std::string& wanted, std::string& used, bool& temporary,
                          std::string& error) {
    temporary = wanted.empty();
    std::error_code ec;
    if (temporary) {
        // mkdtemp replaces the six X in place, so it needs a writable string of its own. If the
        // temporary directory cannot be found, `ec` stops the call before a folder is made from an
        // empty path.
        std::string pattern = (fs::temp_directory_path(ec) / "kestrune-replay-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data())) {
            error = "cannot create a temporary data folder for the replay";
            return false;
        }
        used = pattern;
    } else {
        if (!engine::Platform::EnsureFolder(wanted)) {
            error = "cannot create the data folder " + wanted;
            return false;
        }
        // All names are checked before the first write, so a refusal leaves the folder's files as
        // they were.
        for (const auto& [name, path] : DataFiles())
            if (fs::exists(fs::path(wanted) / name, ec)) {
                error = "the data folder " + wanted + " already holds " + name +
                        "; a replay starts from the recorded settings and does not overwrite yours (give an empty "
                        "folder, or leave out --data-dir)";
                return false;
            }
        used = wanted;
    }
    for (const auto& [name, bytes] : start.files) {
        std::ofstream out(fs::path(used) / name, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            error = "cannot write " + (fs::path(used) / name).string();
            // The caller gets false and so has no folder to clean up; only a folder made here is
            // removed, never the one the user named.
            if (temporary) fs::remove_all(used, ec);
            return false;
        }
    }
    return true;
}

}  // namespace kestrune
