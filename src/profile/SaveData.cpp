/*
 * Converts the player's profile to and from one serialised record. Decode parses the bytes and
 * FromDocument rebuilds the object: first the weapon dictionary, each entry through ReadWeapon,
 * then the perk list and the eight numbers. Members are found by name, and a missing or wrongly
 * typed one ends the read with an error that names it, so the caller gets a whole profile or none.
 * Encode builds the nested weapon objects and lists before the root that refers to them; the
 * member names there must match those read here.
 */
#include "src/profile/SaveData.h"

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

// A short name for the factory of primitive member types, which the type lists in Encode call for
// each plain number.
constexpr auto Primitive = NrbfMemberType::Primitive;

// A null list is what a record built without its lists would hold: it reads as empty.
std::optional<NrbfError> ReadIntList(const NrbfDocument& doc, const NrbfNode& owner, const char* name,
                                     std::vector<std::int32_t>& out) {
    const NrbfValue* member = doc.Member(owner, name);
    if (!member) return NrbfError::Shape(std::string("missing ") + name);
    if (member->isNull()) return std::nullopt;
    auto items = engine::NrbfReadList(doc, *member);
    if (!items) return NrbfError::Shape(std::string(name) + ": " + items.error().message);
    // Items are appended, so out has to arrive empty, as the lists of a fresh object do.
    out.reserve(items->size());
    for (const NrbfValue& item : *items) {
        auto v = item.asInt32();
        // One item of another type rejects the whole list. The items before it are already in out
        // by then, but the callers return the error and drop the object they were filling.
        if (!v) return NrbfError::Shape(std::string(name) + ": not a list of Int32");
        out.push_back(*v);
    }
    return std::nullopt;
}

// Reads a 32-bit or 64-bit integer, chosen by the size of the field it fills, so changing a
// field's width in the class also changes the stored type that is accepted. out is written only on
// success.
template <class T>
std::optional<NrbfError> ReadNumber(const NrbfDocument& doc, const NrbfNode& owner, const char* name, T& out) {
    const NrbfValue* member = doc.Member(owner, name);
    if (!member) return NrbfError::Shape(std::string("missing ") + name);
    std::optional<T> v;
    // A 64-bit field accepts only a member stored as Int64: its type is compared before the value
    // is taken, so a stored Int32 is an error and is not widened.
    if constexpr (sizeof(T) == 8)
        v = member->type == NrbfPrimitive::Int64 ? member->asInt64() : std::nullopt;
    else
        v = member->asInt32();
    if (!v) return NrbfError::Shape(std::string(name) + " of the wrong type");
    out = *v;
    return std::nullopt;
}

// Builds one weapon from its node. The class name is checked before any member is read, and a null
// or foreign entry fails the whole profile instead of being skipped.
NrbfResult<ShopWeapon> ReadWeapon(const NrbfDocument& doc, const NrbfValue& value) {
    const NrbfNode* node = doc.ClassNode(value);
    if (!node || doc.Info(*node)->name != "ShopWeapon") return NrbfError::Shape("weapon entry is not a ShopWeapon");
    ShopWeapon weapon;
    if (auto e = ReadNumber(doc, *node, "gunId", weapon.gunId)) return *e;
    if (auto e = ReadIntList(doc, *node, "attachments", weapon.attachments)) return *e;
    if (auto e = ReadIntList(doc, *node, "gunSkins", weapon.gunSkins)) return *e;
    return weapon;
}

}  // namespace

NrbfResult<SaveData> SaveData::Decode(std::string_view bytes) {
    auto doc = engine::ReadNrbf(bytes);
    if (!doc) return doc.error();
    return FromDocument(*doc);
}

NrbfResult<SaveData> SaveData::FromDocument(const NrbfDocument& doc) {
    const NrbfNode* root = doc.ClassNode(NrbfValue::Object(doc.root));
    if (!root || doc.Info(*root)->name != "SaveData") return NrbfError::Shape("not a profile file");
    SaveData data;
    const NrbfValue* weapons = doc.Member(*root, "weaponsUnlocked");
    if (!weapons) return NrbfError::Shape("missing weaponsUnlocked");
    // A null dictionary leaves weaponsUnlocked empty, just as a fresh profile has it.
    if (!weapons->isNull()) {
        auto content = engine::NrbfReadDictionary(doc, *weapons);
        if (!content) return NrbfError::Shape("weaponsUnlocked: " + content.error().message);
        std::vector<std::pair<std::int32_t, ShopWeapon>> entries;
        entries.reserve(content->pairs.size());
        for (const auto& [key, value] : content->pairs) {
            // The key and the weapon's own gunId are read separately and not compared; lookups by
            // weapon id go by the key.
            auto id = key.asInt32();
            if (!id) return NrbfError::Shape("weaponsUnlocked: key is not an Int32");
            auto weapon = ReadWeapon(doc, value);
            if (!weapon) return weapon.error();
            entries.emplace_back(*id, std::move(*weapon));
        }
        // Version and hash size are restored with the entries, so that Encode can write the same
        // values back.
        if (!data.weaponsUnlocked.Restore(content->version, content->hashSize, std::move(entries)))
            return NrbfError::Shape("weaponsUnlocked: repeated key");
    }
    if (auto e = ReadIntList(doc, *root, "perksUnlocked", data.perksUnlocked)) return *e;
    if (auto e = ReadNumber(doc, *root, "lastVideoWatchTime", data.lastVideoWatchTime)) return *e;
    if (auto e = ReadNumber(doc, *root, "lastDailySignin", data.lastDailySignin)) return *e;
    if (auto e = ReadNumber(doc, *root, "consecutiveSigninDays", data.consecutiveSigninDays)) return *e;
    if (auto e = ReadNumber(doc, *root, "availableVideos", data.availableVideos)) return *e;
    if (auto e = ReadNumber(doc, *root, "money", data.money)) return *e;
    if (auto e = ReadNumber(doc, *root, "xp", data.xp)) return *e;
    if (auto e = ReadNumber(doc, *root, "upgradeXp", data.upgradeXp)) return *e;
    if (auto e = ReadNumber(doc, *root, "xpLevel", data.xpLevel)) return *e;
    return data;
}

std::string SaveData::Encode() const {
    engine::NrbfBuilder b;
    const engine::NrbfType weaponType = engine::NrbfType::Class("ShopWeapon", gameLibrary);
    std::vector<std::pair<NrbfValue, NrbfValue>> pairs;
    pairs.reserve(weaponsUnlocked.size());
    // Each weapon gets list objects of its own, and these must exist before the weapon, because
    // its member types are derived from them.
    for (const auto& [id, weapon] : weaponsUnlocked) {
        NrbfValue attachments = b.Int32List(weapon.attachments);
        NrbfValue skins = b.Int32List(weapon.gunSkins);
        NrbfValue shopWeapon =
            b.Class("ShopWeapon", gameLibrary, {"gunId", "attachments", "gunSkins"},
                    {Primitive(NrbfPrimitive::Int32), b.DeclaredType(attachments), b.DeclaredType(skins)},
                    {NrbfValue::Int32(weapon.gunId), attachments, skins});
        pairs.emplace_back(NrbfValue::Int32(id), shopWeapon);
    }
    NrbfValue weapons = b.Dictionary(engine::NrbfType::Int32(), weaponType, weaponsUnlocked.Version(),
                                     weaponsUnlocked.HashSize(), pairs);
    NrbfValue perks = b.Int32List(perksUnlocked);
    // Names, types and values are three parallel lists of ten. A new member has to be put at the
    // same place in all three, and read by the same name and width in FromDocument, where its
    // absence from older files would be an error.
    b.SetRoot(
        b.Class("SaveData", gameLibrary,
                {"weaponsUnlocked", "perksUnlocked", "lastVideoWatchTime", "lastDailySignin", "consecutiveSigninDays",
                 "availableVideos", "money", "xp", "upgradeXp", "xpLevel"},
                {b.DeclaredType(weapons), b.DeclaredType(perks), Primitive(NrbfPrimitive::Int64),
                 Primitive(NrbfPrimitive::Int64), Primitive(NrbfPrimitive::Int64), Primitive(NrbfPrimitive::Int32),
                 Primitive(NrbfPrimitive::Int32), Primitive(NrbfPrimitive::Int32), Primitive(NrbfPrimitive::Int32),
                 Primitive(NrbfPrimitive::Int32)},
                {weapons, perks, NrbfValue::Int64(lastVideoWatchTime), NrbfValue::Int64(lastDailySignin),
                 NrbfValue::Int64(consecutiveSigninDays), NrbfValue::Int32(availableVideos), NrbfValue::Int32(money),
                 NrbfValue::Int32(xp), NrbfValue::Int32(upgradeXp), NrbfValue::Int32(xpLevel)}));
    return engine::WriteNrbf(b.document);
}

}  // namespace kestrune
