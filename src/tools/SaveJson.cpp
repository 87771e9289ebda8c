/*
 * Converts the game's three kinds of store file to JSON and back. Dump decodes the bytes into a
 * document, picks the data class by the root object's class name and renders it with the matching
 * Json function. Write goes the other way with a kind named by the caller: it parses the text,
 * fills a default-constructed data object and encodes it, so members left out of the JSON keep
 * their defaults. One JsonReader is passed through each write and holds the first problem found.
 * The names used for dumping and for writing must stay the same, or a dumped file can't be written
 * back.
 */
#include "src/tools/SaveJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/serial/NrbfReader.h"
#include "src/profile/BinaryData.h"
#include "src/profile/PlayerPrefsData.h"
#include "src/profile/SaveData.h"

namespace kestrune {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no number for NaN or the infinities, so they become strings, the same three that
// JsonReader::Float accepts.
Json FloatJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float, carried as the double of that text so the
    // printer (which prints doubles shortest) shows exactly that text.
    char text[32];
    // For 0.1f the text is "0.1", and its double prints as 0.1; converting the float directly
    // would print 0.10000000149011612. to_chars writes no terminator, so the returned end has to
    // be kept for the parse.
    auto end = std::to_chars(text, text + sizeof text, f).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    return d;
}

// Starting from Json::array() makes an empty list print as [] and not null, which IntArray would
// refuse when reading it back.
Json IntList(const std::vector<std::int32_t>& items) {
    Json array = Json::array();
    for (std::int32_t v : items) array.push_back(v);
    return array;
}

Json SettingsJson(const PlayerPrefsData& data) {
    Json out = Json::object();
    // Created as an object so that an empty dictionary prints as {}; WriteSettings refuses null.
    // The reference must be finished with before the next member is added to out: ordered_json
    // keeps members in a vector, which may move them when it grows.
    Json& ints = out["intDict"] = Json::object();
    for (const auto& [k, v] : data.intDict) ints[k] = v;
    Json& floats = out["floatDict"] = Json::object();
    for (const auto& [k, v] : data.floatDict) floats[k] = FloatJson(v);
    Json& strings = out["stringDict"] = Json::object();
    for (const auto& [k, v] : data.stringDict) strings[k] = v;
    return out;
}

Json ProfileJson(const SaveData& data) {
    Json out = Json::object();
    Json& weapons = out["weaponsUnlocked"] = Json::object();
    // JSON keys are text, so the id is written in decimal and WriteProfile parses it back. The
    // gunId is written separately, as the weapon holds its own. The braces form an object because
    // each inner pair starts with a string.
    for (const auto& [id, weapon] : data.weaponsUnlocked)
        weapons[std::to_string(id)] = {{"gunId", weapon.gunId},
                                       {"attachments", IntList(weapon.attachments)},
                                       {"gunSkins", IntList(weapon.gunSkins)}};
    out["perksUnlocked"] = IntList(data.perksUnlocked);
    out["lastVideoWatchTime"] = data.lastVideoWatchTime;
    out["lastDailySignin"] = data.lastDailySignin;
    out["consecutiveSigninDays"] = data.consecutiveSigninDays;
    out["availableVideos"] = data.availableVideos;
    out["money"] = data.money;
    out["xp"] = data.xp;
    out["upgradeXp"] = data.upgradeXp;
    out["xpLevel"] = data.xpLevel;
    return out;
}

Json LegacyJson(const BinaryData& data) {
    Json out = Json::object();
    // The same member table drives WriteLegacy. A member added to it also needs its name in that
    // function's list of known names, or a dump would be refused as input.
    for (const BinaryData::IntMember& m : BinaryData::IntMembers()) out[m.name] = data.*m.field;
    out["timePlayed"] = FloatJson(data.timePlayed);
    for (auto [name, flags] : {std::pair{"purchasedPrimaryWeapons", &data.purchasedPrimaryWeapons},
                               std::pair{"purchasedSecondaryWeapons", &data.purchasedSecondaryWeapons}}) {
        Json array = Json::array();
        // Copying into a bool gives the array real booleans instead of the proxy objects that a
        // std::vector<bool> hands out.
        for (bool flag : *flags) array.push_back(flag);
        out[name] = array;
    }
    Json levels = Json::array();
    for (const auto& row : data.gunLevels) levels.push_back(IntList(row));
    out["gunLevels"] = levels;
    return out;
}

// Reading JSON without exceptions: every accessor checks the type first and records the first
// problem with the path where it was found.
class JsonReader {
public:
    // Empty while nothing has gone wrong. SaveJson::Write passes it to the caller when a writer
    // gives no bytes.
    std::string error;

    // Returns false so that a check can report and leave in one statement. Later calls keep the
    // first message, which is the one nearest the cause.
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = path + ": " + what;
        return false;
    }

    template <class T>
    bool Integer(const Json& j, const std::string& path, T& out) {
        // A number written with a fraction or exponent, such as 5.0, is stored as floating point
        // and refused here, and so is an integer too large for 64 bits.
        if (!j.is_number_integer()) return Fail(path, "expected an integer");
        // The parser stores integers without a minus sign as unsigned. Comparing them as unsigned
        // keeps 18446744073709551615 from turning into -1; for a 32-bit target, 2147483647 passes
        // and 2147483648 is out of range.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return Fail(path, "out of range");
            out = static_cast<T>(v);
            return true;
        }
        // Negative numbers arrive here. For a 32-bit target -2147483648 is the lowest accepted
        // value.
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return Fail(path, "out of range");
        out = static_cast<T>(v);
        return true;
    }

    bool Float(const Json& j, const std::string& path, float& out) {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            if (s == "NaN")
                out = std::numeric_limits<float>::quiet_NaN();
            else if (s == "Infinity")
                out = std::numeric_limits<float>::infinity();
            else if (s == "-Infinity")
                out = -std::numeric_limits<float>::infinity();
            else
                return Fail(path, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
            return true;
        }
        if (!j.is_number()) return Fail(path, "expected a number");
        // Whole numbers are accepted too, so 3 reads as 3.0. A dumped 0.1 comes back as the double
        // 0.1 and rounds to the same float it was written from.
        out = static_cast<float>(j.get<double>());
        return true;
    }

    // The old contents are dropped first, so an array in the JSON replaces a default list instead
    // of adding to it. On failure out holds the items before the bad one, and the path names its
    // index, as in perksUnlocked[2].
    bool IntArray(const Json& j, const std::string& path, std::vector<std::int32_t>& out) {
        if (!j.is_array()) return Fail(path, "expected an array");
        out.clear();
        for (std::size_t i = 0; i < j.size(); ++i) {
            std::int32_t v = 0;
            if (!Integer(j[i], path + "[" + std::to_string(i) + "]", v)) return false;
            out.push_back(v);
        }
        return true;
    }

    bool BoolArray(const Json& j, const std::string& path, std::vector<bool>& out) {
        if (!j.is_array()) return Fail(path, "expected an array");
        out.clear();
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The numbers 0 and 1 are not taken as flags.
            if (!j[i].is_boolean()) return Fail(path + "[" + std::to_string(i) + "]", "expected true or false");
            out.push_back(j[i].get<bool>());
        }
        return true;
    }

    // Members not in the list are refused, so a misspelt name is reported instead of ignored.
    bool OnlyKnown(const Json& j, const std::string& path, std::initializer_list<std::string_view> names) {
        // A pass also proves that the value is an object. The writers rely on this when they index
        // members with [], which throws on a const value of another type.
        if (!j.is_object()) return Fail(path, "expected an object");
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            for (std::string_view name : names) known = known || key == name;
            if (!known) return Fail(path, "unknown member \"" + key + "\"");
        }
        return true;
    }
};

// Each dictionary may be left out, but one that is present must be an object. Nothing is encoded
// unless all of its entries pass.
std::optional<std::string> WriteSettings(const Json& j, JsonReader& r) {
    if (!r.OnlyKnown(j, "settings", {"intDict", "floatDict", "stringDict"})) return std::nullopt;
    PlayerPrefsData data;
    if (j.contains("intDict")) {
        // The comma runs Fail for its message and then returns nullopt, since Fail's bool can't
        // serve as the result. The same form is used throughout the writers.
        if (!j["intDict"].is_object()) return r.Fail("intDict", "expected an object"), std::nullopt;
        for (const auto& [key, value] : j["intDict"].items()) {
            std::int32_t v = 0;
            if (!r.Integer(value, "intDict." + key, v)) return std::nullopt;
            data.SetInt(key, v);
        }
    }
    if (j.contains("floatDict")) {
        if (!j["floatDict"].is_object()) return r.Fail("floatDict", "expected an object"), std::nullopt;
        for (const auto& [key, value] : j["floatDict"].items()) {
            float v = 0;
            if (!r.Float(value, "floatDict." + key, v)) return std::nullopt;
            data.SetFloat(key, v);
        }
    }
    if (j.contains("stringDict")) {
        if (!j["stringDict"].is_object()) return r.Fail("stringDict", "expected an object"), std::nullopt;
        for (const auto& [key, value] : j["stringDict"].items()) {
            if (!value.is_string()) return r.Fail("stringDict." + key, "expected a string"), std::nullopt;
            data.SetString(key, value.get<std::string>());
        }
    }
    return data.Encode();
}

std::optional<std::string> WriteProfile(const Json& j, JsonReader& r) {
    if (!r.OnlyKnown(j, "profile",
                     {"weaponsUnlocked", "perksUnlocked", "lastVideoWatchTime", "lastDailySignin",
                      "consecutiveSigninDays", "availableVideos", "money", "xp", "upgradeXp", "xpLevel"}))
        return std::nullopt;
    SaveData data;
    if (j.contains("weaponsUnlocked")) {
        const Json& weapons = j["weaponsUnlocked"];
        if (!weapons.is_object()) return r.Fail("weaponsUnlocked", "expected an object"), std::nullopt;
        for (const auto& [key, value] : weapons.items()) {
            const std::string path = "weaponsUnlocked." + key;
            std::int32_t id = 0;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
            // The whole key has to be used up: "12a" stops at the a and "+5" does not parse at
            // all, so both are refused.
            if (ec != std::errc() || end != key.data() + key.size() || key.empty())
                return r.Fail(path, "the key must be a weapon id in decimal"), std::nullopt;
            if (!r.OnlyKnown(value, path, {"gunId", "attachments", "gunSkins"})) return std::nullopt;
            // Starts from the id in the key; a gunId in the JSON is then read over the weapon's
            // own.
            ShopWeapon weapon(id);
            if (value.contains("gunId") && !r.Integer(value["gunId"], path + ".gunId", weapon.gunId))
                return std::nullopt;
            if (value.contains("attachments") &&
                !r.IntArray(value["attachments"], path + ".attachments", weapon.attachments))
                return std::nullopt;
            if (value.contains("gunSkins") && !r.IntArray(value["gunSkins"], path + ".gunSkins", weapon.gunSkins))
                return std::nullopt;
            // Different keys can give the same id: "7" and "07" both parse to 7, and the second is
            // reported as repeated.
            if (!data.weaponsUnlocked.Add(id, std::move(weapon)))
                return r.Fail(path, "repeated weapon id"), std::nullopt;
        }
    }
    if (j.contains("perksUnlocked") && !r.IntArray(j["perksUnlocked"], "perksUnlocked", data.perksUnlocked))
        return std::nullopt;
    struct Long {
        const char* name;
        std::int64_t SaveData::*field;
    };
    // These fields are 64 bits wide and the ones below 32, so each width has its own table and
    // Integer checks the range of the field's type. data.*m.field takes the member pointer from m
    // and applies it to data.
    for (Long m : {Long{"lastVideoWatchTime", &SaveData::lastVideoWatchTime},
                   Long{"lastDailySignin", &SaveData::lastDailySignin},
                   Long{"consecutiveSigninDays", &SaveData::consecutiveSigninDays}})
        if (j.contains(m.name) && !r.Integer(j[m.name], m.name, data.*m.field)) return std::nullopt;
    struct Int {
        const char* name;
        std::int32_t SaveData::*field;
    };
    for (Int m : {Int{"availableVideos", &SaveData::availableVideos}, Int{"money", &SaveData::money},
                  Int{"xp", &SaveData::xp}, Int{"upgradeXp", &SaveData::upgradeXp}, Int{"xpLevel", &SaveData::xpLevel}})
        if (j.contains(m.name) && !r.Integer(j[m.name], m.name, data.*m.field)) return std::nullopt;
    return data.Encode();
}

// Takes the names that LegacyJson writes; each may be missing. The integer members come from the
// shared table, the rest are read one by one.
std::optional<std::string> WriteLegacy(const Json& j, JsonReader& r) {
    if (!r.OnlyKnown(j, "legacy",
                     {"xp", "xpLevel", "money", "kills", "headshots", "damage", "bulletsUsed", "tanksDestroyed",
                      "deaths", "gunsOwned", "gamesPlayed", "moneySpent", "timePlayed", "purchasedPrimaryWeapons",
                      "purchasedSecondaryWeapons", "gunLevels"}))
        return std::nullopt;
    BinaryData data;
    for (const BinaryData::IntMember& m : BinaryData::IntMembers())
        if (j.contains(m.name) && !r.Integer(j[m.name], m.name, data.*m.field)) return std::nullopt;
    if (j.contains("timePlayed") && !r.Float(j["timePlayed"], "timePlayed", data.timePlayed)) return std::nullopt;
    if (j.contains("purchasedPrimaryWeapons") &&
        !r.BoolArray(j["purchasedPrimaryWeapons"], "purchasedPrimaryWeapons", data.purchasedPrimaryWeapons))
        return std::nullopt;
    if (j.contains("purchasedSecondaryWeapons") &&
        !r.BoolArray(j["purchasedSecondaryWeapons"], "purchasedSecondaryWeapons", data.purchasedSecondaryWeapons))
        return std::nullopt;
    if (j.contains("gunLevels")) {
        const Json& levels = j["gunLevels"];
        if (!levels.is_array()) return r.Fail("gunLevels", "expected an array"), std::nullopt;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            std::vector<std::int32_t> row;
            if (!r.IntArray(levels[i], "gunLevels[" + std::to_string(i) + "]", row)) return std::nullopt;
            // Each row is checked by itself and row lengths are not compared, so rows may differ
            // in length.
            data.gunLevels.push_back(std::move(row));
        }
    }
    return data.Encode();
}

}  // namespace

// The match is exact, so "Settings" with a capital gives nullopt.
std::optional<SaveJson::Kind> SaveJson::KindFromName(std::string_view name) {
    if (name == "settings") return Kind::Settings;
    if (name == "profile") return Kind::Profile;
    if (name == "legacy") return Kind::Legacy;
    return std::nullopt;
}

// The kind comes from the file's contents, not from its name or a parameter.
std::optional<std::string> SaveJson::Dump(std::string_view fileBytes, std::string& error) {
    auto doc = engine::ReadNrbf(fileBytes);
    if (!doc) {
        error = doc.error().ToString();
        return std::nullopt;
    }
    const engine::NrbfNode& root = doc->nodes[doc->root];
    const engine::NrbfClassInfo* info = doc->Info(root);
    // A root without class info gets an empty name, matches none of the three classes and ends in
    // the last branch.
    const std::string name = info ? info->name : std::string();
    Json out;
    if (name == "PlayerPrefsData") {
        auto data = PlayerPrefsData::FromDocument(*doc);
        if (!data) return error = data.error().message, std::nullopt;
        out = SettingsJson(*data);
    } else if (name == "SaveData") {
        auto data = SaveData::FromDocument(*doc);
        if (!data) return error = data.error().message, std::nullopt;
        out = ProfileJson(*data);
    } else if (name == "BinaryData") {
        auto data = BinaryData::FromDocument(*doc);
        if (!data) return error = data.error().message, std::nullopt;
        out = LegacyJson(*data);
    } else {
        error = "not a settings, profile or legacy file";
        return std::nullopt;
    }
    // Text that is not valid UTF-8 is printed with replacement characters; the default handler
    // would throw. The other arguments indent by two spaces and leave non-ASCII characters
    // unescaped.
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<std::string> SaveJson::Write(Kind kind, std::string_view text, std::string& error) {
    // With exceptions turned off, a syntax error gives a discarded value, which must be tested
    // before j is used.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    JsonReader reader;
    std::optional<std::string> bytes;
    switch (kind) {
        case Kind::Settings:
            bytes = WriteSettings(j, reader);
            break;
        case Kind::Profile:
            bytes = WriteProfile(j, reader);
            break;
        case Kind::Legacy:
            bytes = WriteLegacy(j, reader);
            break;
    }
    // The caller's error text is changed only on failure, so success is judged by the returned
    // optional and not by an empty error.
    if (!bytes) error = reader.error;
    return bytes;
}

}  // namespace kestrune
