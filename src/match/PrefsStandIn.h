#pragma once

// Temporary: an in-memory settings store with the real store's interface, until it lands; removed then.

#include <cstdint>
#include <map>
#include <string>

namespace kestrune {

class MyPlayerPrefs {
public:
    static void SetInt(const std::string& key, std::int32_t value) { Ints()[key] = value; }
    static void SetFloat(const std::string& key, float value) { Floats()[key] = value; }
    static void SetString(const std::string& key, const std::string& value) { Strings()[key] = value; }
    static std::int32_t GetInt(const std::string& key) {
        auto it = Ints().find(key);
        return it == Ints().end() ? 0 : it->second;
    }
    static float GetFloat(const std::string& key) {
        auto it = Floats().find(key);
        return it == Floats().end() ? 0.0f : it->second;
    }
    static std::string GetString(const std::string& key) {
        auto it = Strings().find(key);
        return it == Strings().end() ? std::string() : it->second;
    }
    static void ClearForTests() {
        Ints().clear();
        Floats().clear();
        Strings().clear();
    }

private:
    static std::map<std::string, std::int32_t>& Ints() {
        static std::map<std::string, std::int32_t> m;
        return m;
    }
    static std::map<std::string, float>& Floats() {
        static std::map<std::string, float> m;
        return m;
    }
    static std::map<std::string, std::string>& Strings() {
        static std::map<std::string, std::string> m;
        return m;
    }
};

}  // namespace kestrune
