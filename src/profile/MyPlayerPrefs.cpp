#include "src/profile/MyPlayerPrefs.h"

#include <cstring>
#include <mutex>

#include "engine/platform/Platform.h"
#include "src/profile/StoreFile.h"

namespace kestrune {
namespace {

struct Loaded {
    PlayerPrefsData data;
    bool unreadable = false;  // the file exists but does not hold a settings record
};

// The last decoded file and the stat identity it was read under. Every get and set still asks
// the file (one stat), so a change by another program is seen at once; only the decoding is
// skipped while the file is the one already decoded.
struct Decoded {
    std::mutex lock;  // the main thread is the only caller; this only keeps a stray one safe
    std::string folder, path;
    Loaded loaded;
    std::optional<StoreFile::Identity> identity;  // empty: loaded does not stand for the file
};

Decoded& Cache() {
    static Decoded decoded;
    return decoded;
}

const std::string& PathIn(Decoded& cache) {
    const std::string& folder = MyPlayerPrefs::GetDataFolder();
    if (folder != cache.folder || cache.path.empty()) {
        cache.folder = folder;
        cache.path = folder + MyPlayerPrefs::fileName;
        cache.identity.reset();
    }
    return cache.path;
}

const Loaded& Load(Decoded& cache) {
    const std::string& path = PathIn(cache);
    bool missing = false;
    std::optional<StoreFile::Identity> now = StoreFile::Stat(path, &missing);
    if (now && cache.identity && *now == *cache.identity) return cache.loaded;
    cache.identity.reset();
    cache.loaded = Loaded{};
    if (missing) return cache.loaded;
    StoreFile::Content file = StoreFile::Read(path);
    if (file.state == StoreFile::State::Missing) return cache.loaded;
    if (file.state == StoreFile::State::Read) {
        auto decoded = PlayerPrefsData::Decode(file.bytes);
        if (decoded) {
            cache.loaded.data = std::move(*decoded);
            // Kept only when nothing changed the file between the stat and the read.
            if (now && *now == file.identity) cache.identity = now;
            return cache.loaded;
        }
    }
    cache.loaded.unreadable = true;
    if (now && file.state == StoreFile::State::Read && *now == file.identity) cache.identity = now;
    return cache.loaded;
}

// The settings are rewritten on every set, up to several times a frame while the touch layout is
// edited, so they are not flushed to disk: the rename alone already keeps a crashed or killed
// process from leaving a half-written file.
constexpr bool flushToDisk = false;

// same says whether the store already holds the value; such a set leaves the file as it is (the
// layout editor sets two floats per control on every frame).
template <class Same, class Change>
bool Modify(Same same, Change change) {
    Decoded& cache = Cache();
    std::lock_guard guard(cache.lock);
    const Loaded& current = Load(cache);
    if (!current.unreadable && same(current.data)) return true;
    const bool unreadable = current.unreadable;
    change(cache.loaded.data);
    cache.loaded.unreadable = false;
    const bool written = StoreFile::ReplaceKnown(cache.path, cache.loaded.data.Encode(), unreadable, flushToDisk);
    cache.identity.reset();
    if (written) cache.identity = StoreFile::Stat(cache.path);
    return written;
}

template <class V>
bool Holds(const Dictionary<std::string, V>& map, const std::string& key, const V& value) {
    const V* found = map.Find(key);
    if (!found) return false;
    if constexpr (std::is_same_v<V, float>)
        return std::memcmp(found, &value, sizeof value) == 0;  // -0.0 is not 0.0 in the file
    else
        return *found == value;
}

template <class Read>
auto Get(Read read) {
    Decoded& cache = Cache();
    std::lock_guard guard(cache.lock);
    return read(Load(cache).data);
}

}  // namespace

bool MyPlayerPrefs::SetInt(const std::string& key, std::int32_t value) {
    return Modify([&](const PlayerPrefsData& data) { return Holds(data.intDict, key, value); },
                  [&](PlayerPrefsData& data) { data.SetInt(key, value); });
}

bool MyPlayerPrefs::SetFloat(const std::string& key, float value) {
    return Modify([&](const PlayerPrefsData& data) { return Holds(data.floatDict, key, value); },
                  [&](PlayerPrefsData& data) { data.SetFloat(key, value); });
}

bool MyPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    return Modify([&](const PlayerPrefsData& data) { return Holds(data.stringDict, key, value); },
                  [&](PlayerPrefsData& data) { data.SetString(key, value); });
}

std::int32_t MyPlayerPrefs::GetInt(const std::string& key) {
    return Get([&](const PlayerPrefsData& data) { return data.GetInt(key); });
}
float MyPlayerPrefs::GetFloat(const std::string& key) {
    return Get([&](const PlayerPrefsData& data) { return data.GetFloat(key); });
}
std::string MyPlayerPrefs::GetString(const std::string& key) {
    return Get([&](const PlayerPrefsData& data) { return data.GetString(key); });
}

PlayerPrefsData MyPlayerPrefs::LoadData() {
    return Get([](const PlayerPrefsData& data) { return data; });
}

bool MyPlayerPrefs::SaveData(const PlayerPrefsData& data, std::string* error) {
    Decoded& cache = Cache();
    std::lock_guard guard(cache.lock);
    cache.identity.reset();
    return StoreFile::Replace(
        FilePath(), data.Encode(), [](std::string_view bytes) { return PlayerPrefsData::Decode(bytes).ok(); },
        flushToDisk, error);
}

const std::string& MyPlayerPrefs::GetDataFolder() {
    using engine::Platform;
    if (Platform::deviceType() == engine::DeviceType::Desktop && !Platform::isEditor()) return Platform::dataFolder();
    return Platform::persistentDataFolder();
}

std::string MyPlayerPrefs::GetDataPath() { return GetDataFolder(); }

}  // namespace kestrune
