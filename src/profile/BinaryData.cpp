/*
 * Converts the legacy profile record between its NRBF bytes and a BinaryData. Decode parses the
 * bytes into a document and FromDocument picks the members out by name; a missing or mistyped
 * member fails the whole read, so a caller gets a complete record or an error. Encode goes the
 * other way through a builder. Both directions walk the intMembers table, so the integer members
 * are listed in one place.
 */
#include "src/profile/BinaryData.h"

#include "engine/serial/NrbfCollections.h"
#include "engine/serial/NrbfReader.h"
#include "engine/serial/NrbfWriter.h"
#include "src/profile/GameLibrary.h"

namespace kestrune {
namespace {

using engine::NrbfDocument;
using engine::NrbfError;
using engine::NrbfMemberType;
using engine::NrbfNode;
using engine::NrbfPrimitive;
using engine::NrbfResult;
using engine::NrbfValue;

// Pairs each stored name with its field by member pointer. Encode writes in this order, while
// FromDocument looks names up, so reordering changes the written file but not what can be read.
constexpr BinaryData::IntMember intMembers[] = {
    {"xp", &BinaryData::xp},
    {"xpLevel", &BinaryData::xpLevel},
    {"money", &BinaryData::money},
    {"kills", &BinaryData::kills},
    {"headshots", &BinaryData::headshots},
    {"damage", &BinaryData::damage},
    {"bulletsUsed", &BinaryData::bulletsUsed},
    {"tanksDestroyed", &BinaryData::tanksDestroyed},
    {"deaths", &BinaryData::deaths},
    {"gunsOwned", &BinaryData::gunsOwned},
    {"gamesPlayed", &BinaryData::gamesPlayed},
    {"moneySpent", &BinaryData::moneySpent},
};

// A null array reads as empty: the game only ever counts and indexes these.
template <class T, class Convert>
std::optional<NrbfError> ReadArray(const NrbfDocument& doc, const NrbfValue& value, std::vector<T>& out,
                                   Convert convert) {
    // An empty result means success, so a null array leaves out as the caller passed it.
    if (value.isNull()) return std::nullopt;
    const std::vector<NrbfValue>* elements = engine::NrbfArrayElements(doc, value);
    if (!elements) return NrbfError::Shape("not an array");
    out.reserve(elements->size());
    for (const NrbfValue& element : *elements) {
        // The test below asks whether the conversion worked, not what it gave: a stored false
        // passes and is appended as false.
        auto v = convert(element);
        if (!v) return NrbfError::Shape("array element of the wrong type");
        out.push_back(std::move(*v));
    }
    return std::nullopt;
}

}  // namespace

std::span<const BinaryData::IntMember> BinaryData::IntMembers() { return intMembers; }

NrbfResult<BinaryData> BinaryData::Decode(std::string_view bytes) {
    auto doc = engine::ReadNrbf(bytes);
    if (!doc) return doc.error();
    return FromDocument(*doc);
}

NrbfResult<BinaryData> BinaryData::FromDocument(const NrbfDocument& doc) {
    const NrbfNode* root = doc.ClassNode(NrbfValue::Object(doc.root));
    if (!root || doc.Info(*root)->name != "BinaryData") return NrbfError::Shape("not a legacy profile file");
    BinaryData data;
    auto member = [&](const char* name) { return doc.Member(*root, name); };
    for (const IntMember& m : intMembers) {
        const NrbfValue* v = member(m.name);
        if (!v || !v->asInt32()) return NrbfError::Shape(std::string("missing or mistyped ") + m.name);
        data.*m.field = *v->asInt32();
    }
    const NrbfValue* time = member("timePlayed");
    if (!time || !time->asSingle()) return NrbfError::Shape("missing or mistyped timePlayed");
    data.timePlayed = *time->asSingle();

    auto boolean = [](const NrbfValue& v) { return v.asBoolean(); };
    for (auto [name, field] : {std::pair{"purchasedPrimaryWeapons", &BinaryData::purchasedPrimaryWeapons},
                               std::pair{"purchasedSecondaryWeapons", &BinaryData::purchasedSecondaryWeapons}}) {
        const NrbfValue* v = member(name);
        if (!v) return NrbfError::Shape(std::string("missing ") + name);
        if (auto e = ReadArray(doc, *v, data.*field, boolean))
            return NrbfError::Shape(std::string(name) + ": " + e->message);
    }
    const NrbfValue* levels = member("gunLevels");
    if (!levels) return NrbfError::Shape("missing gunLevels");
    // Turns one inner array into a row. ReadArray returns an error where a converter returns a
    // value, so the result is turned round: an error becomes nullopt, and a null row becomes an
    // empty one. The inner message is dropped, so a bad number surfaces as "gunLevels: array
    // element of the wrong type".
    auto row = [&doc](const NrbfValue& v) -> std::optional<std::vector<std::int32_t>> {
        std::vector<std::int32_t> out;
        if (ReadArray(doc, v, out, [](const NrbfValue& e) { return e.asInt32(); })) return std::nullopt;
        return out;
    };
    if (auto e = ReadArray(doc, *levels, data.gunLevels, row)) return NrbfError::Shape("gunLevels: " + e->message);
    return data;
}

// names, types and values are parallel lists: entry i of each describes the same member, so an
// addition to one needs its match at the same position in the others. With 12 integers and the
// four members below, each ends with 16 entries.
std::string BinaryData::Encode() const {
    engine::NrbfBuilder b;
    std::vector<std::string> names;
    std::vector<NrbfValue> values;
    for (const IntMember& m : intMembers) {
        names.emplace_back(m.name);
        values.push_back(NrbfValue::Int32(this->*m.field));
    }
    // Sized while names holds just the integers; after the insert below it would type the other
    // four as Int32 too.
    std::vector<NrbfMemberType> types(names.size(), NrbfMemberType::Primitive(NrbfPrimitive::Int32));

    names.insert(names.end(), {"timePlayed", "purchasedPrimaryWeapons", "purchasedSecondaryWeapons", "gunLevels"});
    types.push_back(NrbfMemberType::Primitive(NrbfPrimitive::Single));
    types.push_back(NrbfMemberType::PrimitiveArray(NrbfPrimitive::Boolean));
    types.push_back(NrbfMemberType::PrimitiveArray(NrbfPrimitive::Boolean));
    types.push_back(NrbfMemberType::SystemClass("System.Int32[][]"));
    values.push_back(NrbfValue::Single(timePlayed));
    for (const std::vector<bool>* flags : {&purchasedPrimaryWeapons, &purchasedSecondaryWeapons}) {
        std::vector<NrbfValue> elements;
        for (bool flag : *flags) elements.push_back(NrbfValue::Boolean(flag));
        values.push_back(b.PrimitiveArray(NrbfPrimitive::Boolean, std::move(elements)));
    }
    values.push_back(b.Int32JaggedArray(gunLevels));
    b.SetRoot(b.Class("BinaryData", gameLibrary, std::move(names), std::move(types), std::move(values)));
    return engine::WriteNrbf(b.document);
}

}  // namespace kestrune
