/*
 * Locates the game's data folder and turns JSON files into typed values or messages that say where
 * the error is. LoadJsonAsset reads the bytes and hands them to ParseJsonAsset, which reports
 * syntax errors by line and column. An AssetReader then picks members out of the parsed value: its
 * typed readers go through Member and fall back on bad input, so a loader has to check ok() before
 * using what it read. The folder is one shared string, and paths built before it changes keep the
 * old one.
 */
#include "src/assets/AssetFile.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {

namespace {

// The search runs once, on the first use of the root, even if that use is SetAssetRoot, which then
// replaces the result.
std::string& RootStorage() {
    // Until the command line picks one: the first place of the usual search (tests, tools).
    static std::string root = FindGameAssets({}).folder;
    return root;
}

// nlohmann reports the byte offset just past the offending character; people read lines and columns.
std::string LineAndColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    const std::size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library's message repeats its own position prefix; keep only the explanation.
std::string Explanation(const std::string& what) {
    // Skipping two characters drops the colon and space, so the result starts at "syntax error".
    // Other messages are cut after their last "] ", or kept whole when they have none.
    auto pos = what.find(": syntax error");
    if (pos != std::string::npos) return what.substr(pos + 2);
    pos = what.rfind("] ");
    return pos == std::string::npos ? what : what.substr(pos + 2);
}

const char* KindName(const nlohmann::json& j) { return j.type_name(); }

}  // namespace

// Only describes the search; FindGameAssets runs it.
engine::DataSearch GameAssetSearch(const std::string& given) {
    engine::DataSearch search;
    search.given = given;
    search.variable = "KESTRUNE_ASSETS";
    search.installed = KESTRUNE_DATA_FROM_GAMEDIR;
    search.inSource = "assets";
    search.marker = "soldier.json";
    return search;
}

engine::DataFound FindGameAssets(const std::string& given) { return engine::FindDataFolder(GameAssetSearch(given)); }

std::string AssetRoot() { return RootStorage(); }
void SetAssetRoot(std::string root) { RootStorage() = std::move(root); }
std::string AssetPath(std::string_view relative) { return RootStorage() + "/" + std::string(relative); }

AssetResult<nlohmann::json> ParseJsonAsset(std::string_view text, const std::string& file) {
    AssetResult<nlohmann::json> out;
    try {
        out.value = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The handler for parse_error has to come first: it derives from std::exception, and it
        // alone carries the byte offset that gives a line and column.
        out.error = file + ": " + LineAndColumn(text, e.byte) + ": " + Explanation(e.what());
    } catch (const std::exception& e) {
        out.error = file + ": " + e.what();
    }
    return out;
}

AssetResult<nlohmann::json> LoadJsonAsset(const std::string& path) {
    // Binary mode keeps line endings as they are in the file, so the parser's byte offsets match
    // its bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, path + ": cannot open the file"};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file passes this check, because inserting nothing marks the buffer as failed and
    // not the input; the parser then reports it as a syntax error.
    if (in.bad()) return {std::nullopt, path + ": cannot read the file"};
    return ParseJsonAsset(buffer.str(), path);
}

void AssetReader::Fail(const std::string& place, const std::string& what) {
    // Later errors are dropped, as they often follow from the first. An empty place means the root
    // of the document and is shown as "/".
    if (error.empty()) error = file + ": " + (place.empty() ? "/" : place) + ": " + what;
}

// The pointer leads into the caller's document, so it is valid only while that document lives
// unchanged. A parent that is not an object is an error even for an optional member. A key holding
// null counts as present, and the typed readers then reject it by its kind.
const nlohmann::json* AssetReader::Member(const nlohmann::json& object, const std::string& place, const char* key,
                                          bool required) {
    if (!object.is_object()) {
        Fail(place, std::string("expected an object, found ") + KindName(object));
        return nullptr;
    }
    auto it = object.find(key);
    if (it == object.end()) {
        if (required) Fail(place + "/" + key, "missing");
        return nullptr;
    }
    return &*it;
}

std::string AssetReader::String(const nlohmann::json& object, const std::string& place, const char* key,
                                std::string fallback, bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    // Member has already recorded the error if the member was required, so null needs no second
    // Fail here or in the readers below.
    if (!m) return fallback;
    if (!m->is_string()) {
        Fail(place + "/" + key, std::string("expected a string, found ") + KindName(*m));
        return fallback;
    }
    return m->get<std::string>();
}

float AssetReader::Number(const nlohmann::json& object, const std::string& place, const char* key, float fallback,
                          bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return fallback;
    if (!m->is_number()) {
        Fail(place + "/" + key, std::string("expected a number, found ") + KindName(*m));
        return fallback;
    }
    const double v = m->get<double>();
    // Tested as a double, before narrowing to float could lose or overflow the value; exactly 1e7
    // still passes.
    if (!std::isfinite(v) || std::fabs(v) > 1e7) {
        Fail(place + "/" + key, "number out of range");
        return fallback;
    }
    return static_cast<float>(v);
}

int AssetReader::Integer(const nlohmann::json& object, const std::string& place, const char* key, int fallback,
                         bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return fallback;
    // The kind is tested first because get would throw on a string. A number written as 3.0 is
    // stored as floating point and refused; both limits of one million are themselves accepted.
    if (!m->is_number_integer() || m->get<long long>() < -1000000 || m->get<long long>() > 1000000) {
        Fail(place + "/" + key, "expected a whole number");
        return fallback;
    }
    return static_cast<int>(m->get<long long>());
}

bool AssetReader::Bool(const nlohmann::json& object, const std::string& place, const char* key, bool fallback,
                       bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return fallback;
    if (!m->is_boolean()) {
        Fail(place + "/" + key, std::string("expected true or false, found ") + KindName(*m));
        return fallback;
    }
    return m->get<bool>();
}

engine::Vector3 AssetReader::Vector(const nlohmann::json& object, const std::string& place, const char* key,
                                    engine::Vector3 fallback, bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return fallback;
    // The order matters: the elements may be indexed only once the value is known to be an array
    // of three.
    if (!m->is_array() || m->size() != 3 || !(*m)[0].is_number() || !(*m)[1].is_number() || !(*m)[2].is_number()) {
        Fail(place + "/" + key, "expected an array of 3 numbers");
        return fallback;
    }
    engine::Vector3 v{(*m)[0].get<float>(), (*m)[1].get<float>(), (*m)[2].get<float>()};
    // Unlike Number, this sets no limit of 1e7; the components just have to be finite.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        Fail(place + "/" + key, "number out of range");
        return fallback;
    }
    return v;
}

engine::Color AssetReader::Colour(const nlohmann::json& object, const std::string& place, const char* key,
                                  engine::Color fallback, bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return fallback;
    const bool shape = m->is_array() && (m->size() == 3 || m->size() == 4);
    bool numbers = shape;
    // A fourth value, the alpha, is held to the same range. Each element's kind is checked before
    // its value is read, since get would throw on a string.
    if (shape)
        for (const auto& c : *m) numbers = numbers && c.is_number() && c.get<double>() >= 0 && c.get<double>() <= 1;
    if (!numbers) {
        Fail(place + "/" + key, "expected a colour [r, g, b] with values from 0 to 1");
        return fallback;
    }
    // Three values mean an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    return {(*m)[0].get<float>(), (*m)[1].get<float>(), (*m)[2].get<float>(),
            m->size() == 4 ? (*m)[3].get<float>() : 1.0f};
}

// An empty array is returned as a valid pointer, so null means absent or of the wrong kind. The
// elements are not checked; that is left to the caller.
const nlohmann::json* AssetReader::Array(const nlohmann::json& object, const std::string& place, const char* key,
                                         bool required) {
    const nlohmann::json* m = Member(object, place, key, required);
    if (!m) return nullptr;
    if (!m->is_array()) {
        Fail(place + "/" + key, std::string("expected an array, found ") + KindName(*m));
        return nullptr;
    }
    return m;
}

}  // namespace kestrune
