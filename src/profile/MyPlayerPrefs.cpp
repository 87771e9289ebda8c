#include "src/profile/MyPlayerPrefs.h"

#include "engine/platform/Platform.h"
#include "src/profile/StoreFile.h"

namespace kestrune {
namespace {

struct Loaded {
    PlayerPrefsData data;
    bool unreadable = false;  // the file exists but does not hold a settings record
};

Loaded Load() {
    Loaded loaded;
    StoreFile::Content file = StoreFile::Read(MyPlayerPrefs::FilePath());
    if (file.state == StoreFile::State::Missing) return loaded;
    if (file.state == StoreFile::State::Read) {
        auto decoded = PlayerPrefsData::Decode(file.bytes);
        if (decoded) {
            loaded.data = std::move(*decoded);
            return loaded;
        }
    }
    loaded.unreadable = true;
    return loaded;
}

// The settings are rewritten on every set, up to several times a frame while the touch layout is
// edited, so they are not flushed to disk: the rename alone already keeps a crashed or killed
// process from leaving a half-written file.
constexpr bool flushToDisk = false;

template <class Change>
bool Modify(Change change) {
    Loaded loaded = Load();
    change(loaded.data);
    return StoreFile::ReplaceKnown(MyPlayerPrefs::FilePath(), loaded.data.Encode(), loaded.unreadable, flushToDisk);
}

}  // namespace

bool MyPlayerPrefs::SetInt(const std::string& key, std::int32_t value) {
    return Modify([&](PlayerPrefsData& data) { data.SetInt(key, value); });
}

bool MyPlayerPrefs::SetFloat(const std::string& key, float value) {
    return Modify([&](PlayerPrefsData& data) { data.SetFloat(key, value); });
}

bool MyPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    return Modify([&](PlayerPrefsData& data) { data.SetString(key, value); });
}

std::int32_t MyPlayerPrefs::GetInt(const std::string& key) { return LoadData().GetInt(key); }
float MyPlayerPrefs::GetFloat(const std::string& key) { return LoadData().GetFloat(key); }
std::string MyPlayerPrefs::GetString(const std::string& key) { return LoadData().GetString(key); }

PlayerPrefsData MyPlayerPrefs::LoadData() { return Load().data; }

bool MyPlayerPrefs::SaveData(const PlayerPrefsData& data, std::string* error) {
    return StoreFile::Replace(
        FilePath(), data.Encode(), [](std::string_view bytes) { return PlayerPrefsData::Decode(bytes).ok(); },
        flushToDisk, error);
}

std::string MyPlayerPrefs::GetDataPath() {
    using engine::Platform;
    if (Platform::deviceType() == engine::DeviceType::Desktop && !Platform::isEditor()) return Platform::dataPath();
    return Platform::persistentDataPath();
}

}  // namespace kestrune
