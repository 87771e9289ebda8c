#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/serial/Nrbf.h"
#include "src/profile/Dictionary.h"

namespace kestrune {

// The whole settings store as one record: three separate name spaces, so the same key may hold an
// int, a float and a string at once without one write touching the others.
class PlayerPrefsData {
public:
    Dictionary<std::string, std::int32_t> intDict;
    Dictionary<std::string, float> floatDict;
    Dictionary<std::string, std::string> stringDict;

    void SetInt(const std::string& key, std::int32_t value) { intDict.Set(key, value); }
    void SetFloat(const std::string& key, float value) { floatDict.Set(key, value); }
    void SetString(const std::string& key, const std::string& value) { stringDict.Set(key, value); }
    // Absent keys read as 0, 0.0 and the empty string.
    std::int32_t GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    std::string GetString(const std::string& key) const;

    // The file form: one serialised PlayerPrefsData object.
    static engine::NrbfResult<PlayerPrefsData> Decode(std::string_view bytes);
    static engine::NrbfResult<PlayerPrefsData> FromDocument(const engine::NrbfDocument& document);
    std::string Encode() const;

    bool operator==(const PlayerPrefsData&) const = default;
};

}  // namespace kestrune
