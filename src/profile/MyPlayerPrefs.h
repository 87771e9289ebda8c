#pragma once

#include <cstdint>
#include <string>

#include "src/profile/PlayerPrefsData.h"

namespace kestrune {

// The settings store. The file is the state: every get sees the file as it is on disk and every
// set reads, changes and rewrites it, so a value set in one scene (or by another program) is seen
// by the next and survives a crash. A get decodes the file again only when one stat says it is no
// longer the file last decoded (size, inode, modification and change times), and a set that would
// store the value already there leaves the file untouched. Only the main thread calls it.
class MyPlayerPrefs {
public:
    static constexpr const char* fileName = "/myPlayerPrefs.sav";

    // A set returns false (with a console line) when the file could not be written; the file
    // then still holds the store as it was before the call.
    static bool SetInt(const std::string& key, std::int32_t value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static std::int32_t GetInt(const std::string& key);
    static float GetFloat(const std::string& key);
    static std::string GetString(const std::string& key);

    // A missing, unreadable or foreign file reads as an empty store; reading never writes.
    static PlayerPrefsData LoadData();
    // With error, a failed write gives its reason there instead of a console line.
    static bool SaveData(const PlayerPrefsData& data, std::string* error = nullptr);
    // The application's data folder on a desktop computer outside the editor, the persistent
    // data folder everywhere else.
    static std::string GetDataPath();
    static const std::string& GetDataFolder();  // the same without a copy
    static std::string FilePath() { return GetDataPath() + fileName; }
};

}  // namespace kestrune
