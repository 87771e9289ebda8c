/*
 * Turns the settings store into one serialised record and back, and answers lookups in its three
 * maps. Decode parses the bytes and hands the document to FromDocument, which checks the root's
 * class name and fills a fresh object map by map; the first failure ends the read, so a partly
 * filled object never gets out. Encode goes the other way through one builder and writes each
 * map's version and hash size along with its entries.
 */
#include "src/profile/PlayerPrefsData.h"

#include <type_traits>

#include "engine/serial/NrbfCollections.h"
#include "engine/serial/NrbfReader.h"
#include "engine/serial/NrbfWriter.h"
#include "src/profile/GameLibrary.h"

namespace kestrune {
namespace {

using engine::NrbfDocument;
using engine::NrbfError;
using engine::NrbfResult;
using engine::NrbfValue;

// Both directions index this array, so its order binds FromDocument and Encode together: 0 holds
// Int32 values, 1 Single and 2 String.
constexpr const char* memberNames[] = {"intDict", "floatDict", "stringDict"};

// Reads one of the three maps; convert turns a stored value into the map's type or fails.
template <class V, class Convert>
std::optional<NrbfError> ReadMap(const NrbfDocument& doc, const engine::NrbfNode& root, const char* name,
                                 Dictionary<std::string, V>& map, Convert convert) {
    // An absent member is an error, while one that is present but null is accepted below.
    const NrbfValue* member = doc.Member(root, name);
    if (!member) return NrbfError::Shape(std::string("settings without ") + name);
    // A null map is what a record constructed without its maps would hold: read it as empty.
    if (member->isNull()) return std::nullopt;
    auto content = engine::NrbfReadDictionary(doc, *member);
    if (!content) return NrbfError::Shape(std::string(name) + ": " + content.error().message);
    // The entries are gathered apart from the map, so the map stays untouched until each key and
    // value has proved to be of the right type.
    std::vector<std::pair<std::string, V>> entries;
    entries.reserve(content->pairs.size());
    for (const auto& [key, value] : content->pairs) {
        const std::string* text = doc.String(key);
        std::optional<V> converted = convert(value);
        if (!text || !converted) return NrbfError::Shape(std::string(name) + ": entry of the wrong type");
        entries.emplace_back(*text, std::move(*converted));
    }
    // The stored version and hash size go in with the entries, because WriteMap asks the map for
    // both when the record is written again.
    if (!map.Restore(content->version, content->hashSize, std::move(entries)))
        return NrbfError::Shape(std::string(name) + ": repeated key");
    return std::nullopt;
}

template <class V>
NrbfValue WriteMap(engine::NrbfBuilder& b, const Dictionary<std::string, V>& map, const engine::NrbfType& type) {
    std::vector<std::pair<NrbfValue, NrbfValue>> pairs;
    pairs.reserve(map.size());
    for (const auto& [key, value] : map) {
        NrbfValue v;
        if constexpr (std::is_same_v<V, std::int32_t>)
            v = NrbfValue::Int32(value);
        else if constexpr (std::is_same_v<V, float>)
            v = NrbfValue::Single(value);
        else
            v = b.String(value);
        pairs.emplace_back(b.String(key), v);
    }
    return b.Dictionary(engine::NrbfType::String(), type, map.Version(), map.HashSize(), pairs);
}

}  // namespace

std::int32_t PlayerPrefsData::GetInt(const std::string& key) const {
    // A lookup does not add the key, so reading a default leaves the map and the encoded record as
    // they were.
    const std::int32_t* v = intDict.Find(key);
    return v ? *v : 0;
}

float PlayerPrefsData::GetFloat(const std::string& key) const {
    const float* v = floatDict.Find(key);
    return v ? *v : 0.0f;
}

std::string PlayerPrefsData::GetString(const std::string& key) const {
    const std::string* v = stringDict.Find(key);
    return v ? *v : std::string();
}

NrbfResult<PlayerPrefsData> PlayerPrefsData::Decode(std::string_view bytes) {
    auto doc = engine::ReadNrbf(bytes);
    if (!doc) return doc.error();
    return FromDocument(*doc);
}

NrbfResult<PlayerPrefsData> PlayerPrefsData::FromDocument(const NrbfDocument& doc) {
    // The null test has to come first, since the name check dereferences the node.
    const engine::NrbfNode* root = doc.ClassNode(NrbfValue::Object(doc.root));
    if (!root || doc.Info(*root)->name != "PlayerPrefsData") return NrbfError::Shape("not a settings file");
    PlayerPrefsData data;
    if (auto e = ReadMap(doc, *root, memberNames[0], data.intDict, [](const NrbfValue& v) { return v.asInt32(); }))
        return *e;
    if (auto e = ReadMap(doc, *root, memberNames[1], data.floatDict, [](const NrbfValue& v) { return v.asSingle(); }))
        return *e;
    // A null value is taken as the empty string; a value that is neither null nor a string rejects
    // the whole record.
    auto text = [&doc](const NrbfValue& v) -> std::optional<std::string> {
        if (v.isNull()) return std::string();
        const std::string* s = doc.String(v);
        return s ? std::optional<std::string>(*s) : std::nullopt;
    };
    if (auto e = ReadMap(doc, *root, memberNames[2], data.stringDict, text)) return *e;
    return data;
}

std::string PlayerPrefsData::Encode() const {
    engine::NrbfBuilder b;
    NrbfValue ints = WriteMap(b, intDict, engine::NrbfType::Int32());
    NrbfValue floats = WriteMap(b, floatDict, engine::NrbfType::Single());
    NrbfValue strings = WriteMap(b, stringDict, engine::NrbfType::String());
    // DeclaredType works on finished values, so the three maps are built first. Names, types and
    // values are matched by position and must keep one order.
    std::vector<engine::NrbfMemberType> types = {b.DeclaredType(ints), b.DeclaredType(floats), b.DeclaredType(strings)};
    b.SetRoot(b.Class("PlayerPrefsData", gameLibrary, {memberNames[0], memberNames[1], memberNames[2]},
                      std::move(types), {ints, floats, strings}));
    return engine::WriteNrbf(b.document);
}

}  // namespace kestrune
