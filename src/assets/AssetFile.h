#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "engine/math/Vector.h"
#include "engine/platform/DataSearch.h"

namespace engine {
class World;
}

namespace kestrune {

// A value read from an asset file, or the message that names the file and the place of the error.
template <class T>
struct AssetResult {
    std::optional<T> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
};

// Builds a scene from assets read at its first build and kept for the next: a reload or a second
// visit reads no file. When they cannot be read the reason goes to the console and the scene stays
// empty (a quick start has already checked them and stopped with the message).
template <class Assets>
void BuildFromCachedAssets(engine::World& world, std::optional<Assets>& cache, AssetResult<Assets> (*load)(),
                           void (*build)(engine::World&, const Assets&)) {
    if (!cache) {
        AssetResult<Assets> loaded = load();
        if (!loaded) {
            engine::Log::Write(loaded.error);
            return;
        }
        cache = std::move(*loaded.value);
    }
    build(world, *cache);
}

// Where the game's data files are: --assets DIR (`given`), $KESTRUNE_ASSETS, the installed folder
// beside the program (../share/games/kestrune), then, in a build folder, the source tree's assets/.
engine::DataSearch GameAssetSearch(const std::string& given);
engine::DataFound FindGameAssets(const std::string& given);

// The folder the game's data files are read from (the first place of that search unless set).
std::string AssetRoot();
void SetAssetRoot(std::string root);
std::string AssetPath(std::string_view relative);

// Reads a whole JSON file. Syntax errors report line and column; a missing file says so.
AssetResult<nlohmann::json> LoadJsonAsset(const std::string& path);
// The same for text already in memory; `file` is only used in messages.
AssetResult<nlohmann::json> ParseJsonAsset(std::string_view text, const std::string& file);

// Walks a parsed asset and keeps the first structural error with its place ("/boxes/3/size"), so a
// loader can read everything and check once at the end.
class AssetReader {
public:
    explicit AssetReader(std::string file) : file(std::move(file)) {}

    bool ok() const { return error.empty(); }
    const std::string& message() const { return error; }
    void Fail(const std::string& place, const std::string& what);

    // Each returns the fallback after recording an error when the member is missing or of the wrong kind.
    const nlohmann::json* Member(const nlohmann::json& object, const std::string& place, const char* key,
                                 bool required = true);
    std::string String(const nlohmann::json& object, const std::string& place, const char* key,
                       std::string fallback = {}, bool required = true);
    float Number(const nlohmann::json& object, const std::string& place, const char* key, float fallback = 0,
                 bool required = true);
    int Integer(const nlohmann::json& object, const std::string& place, const char* key, int fallback = 0,
                bool required = true);
    bool Bool(const nlohmann::json& object, const std::string& place, const char* key, bool fallback = false,
              bool required = true);
    engine::Vector3 Vector(const nlohmann::json& object, const std::string& place, const char* key,
                           engine::Vector3 fallback = {}, bool required = true);
    engine::Color Colour(const nlohmann::json& object, const std::string& place, const char* key,
                         engine::Color fallback = engine::Color::white(), bool required = false);
    // The array member, or null (an error when required).
    const nlohmann::json* Array(const nlohmann::json& object, const std::string& place, const char* key,
                                bool required = true);

private:
    std::string file;
    std::string error;
};

}  // namespace kestrune
