/*
 * Builds and reads the serialised layout of lists and dictionaries on top of NrbfDocument. When
 * building, each call yields a value holding a node index in the builder's document, so inner
 * objects are made first and then passed in as members or elements of outer ones. The builder's
 * caches hand out nodes that earlier calls made, which ties a value to the document of the builder
 * it came from. The two read functions take a finished document, look members up by name and
 * report a graph of the wrong structure as a shape error. The bucket count functions work on
 * numbers alone and touch no document.
 */
#include "engine/serial/NrbfCollections.h"

#include <algorithm>
#include <bit>

namespace engine {
namespace {

// Compared with the result of GenericName, so one constant matches every choice of type arguments.
// Dictionary also puts its own type arguments after this name.
constexpr std::string_view dictionaryName = "System.Collections.Generic.Dictionary`2";
constexpr std::string_view listName = "System.Collections.Generic.List`1";

// Short names for the factories, used in the member lists below. PrimitiveArray has no such alias
// because inside NrbfBuilder the plain name finds the builder's own method.
constexpr auto Primitive = NrbfMemberType::Primitive;
constexpr auto SystemClass = NrbfMemberType::SystemClass;

// Trial division by odd numbers up to the square root. Expects n of at least 2, which holds
// because the search below only starts above the end of the table.
bool IsPrime(std::int64_t n) {
    if (n % 2 == 0) return n == 2;
    for (std::int64_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

// The table is in ascending order, so the first entry that is large enough is the smallest one: 0
// gives 3, 8 gives 11 and 7 gives 7 itself.
std::int32_t NrbfPrimeAtLeast(std::int64_t min) {
    static constexpr std::int32_t primes[] = {
        3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (std::int32_t p : primes)
        if (p >= min) return p;
    // Reached only when min exceeds 7199369. Setting the low bit makes the start odd, and steps of
    // two keep it odd. A prime whose predecessor is a multiple of 101 is passed over.
    for (std::int64_t n = min | 1; n < INT32_MAX; n += 2)
        if (IsPrime(n) && (n - 1) % 101 != 0) return static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(min);
}

NrbfType NrbfType::Int32() {
    return {"System.Int32, " + std::string(nrbfCoreLibrary), Primitive(NrbfPrimitive::Int32)};
}
NrbfType NrbfType::Single() {
    return {"System.Single, " + std::string(nrbfCoreLibrary), Primitive(NrbfPrimitive::Single)};
}
// Strings have a binary type of their own, so the member needs neither a primitive type nor a
// class name.
NrbfType NrbfType::String() {
    NrbfMemberType m;
    m.binaryType = NrbfBinaryType::String;
    return {"System.String, " + std::string(nrbfCoreLibrary), m};
}
NrbfType NrbfType::Class(std::string_view name, std::string_view library) {
    NrbfMemberType m;
    m.binaryType = NrbfBinaryType::Class;
    m.className = name;
    m.library = library;
    return {std::string(name) + ", " + std::string(library), m};
}

// The count is that of the entries held before the addition. With size 3, a count of 2 keeps 3,
// while a count of 3 asks for at least 6 and gets 7; a full 7 asks for 14 and gets 17.
std::int32_t NrbfHashSizeForAdd(std::int32_t hashSize, std::size_t count) {
    if (hashSize <= 0) return NrbfPrimeAtLeast(0);
    if (count >= static_cast<std::size_t>(hashSize)) return NrbfPrimeAtLeast(2 * static_cast<std::int64_t>(count));
    return hashSize;
}

// Equal texts return the same node, so a caller that edits a string node in the document changes
// it for every holder.
NrbfValue NrbfBuilder::String(std::string_view text) {
    std::string key(text);
    auto found = strings.find(key);
    if (found != strings.end()) return found->second;
    NrbfValue v = NrbfValue::Object(document.AddString(key));
    strings.emplace(std::move(key), v);
    return v;
}

// The three lists run in parallel: entry i of each describes the same member. Nothing here checks
// that their lengths agree.
NrbfValue NrbfBuilder::Class(std::string_view name, std::string_view library, std::vector<std::string> memberNames,
                             std::vector<NrbfMemberType> memberTypes, std::vector<NrbfValue> members) {
    NrbfClassInfo info;
    info.name = name;
    info.library = library;
    info.memberNames = std::move(memberNames);
    info.memberTypes = std::move(memberTypes);
    return NrbfValue::Object(document.AddClass(std::move(info), std::move(members)));
}

NrbfValue NrbfBuilder::PrimitiveArray(NrbfPrimitive type, std::vector<NrbfValue> elements) {
    return NrbfValue::Object(document.AddPrimitiveArray(type, std::move(elements)));
}

// Each row gets an array node of its own, made before the outer array that refers to it. An empty
// row becomes a separate empty array, not null and not the one shared by empty lists.
NrbfValue NrbfBuilder::Int32JaggedArray(const std::vector<std::vector<std::int32_t>>& rows) {
    std::vector<NrbfValue> elements;
    elements.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<NrbfValue> items;
        items.reserve(row.size());
        for (std::int32_t v : row) items.push_back(NrbfValue::Int32(v));
        elements.push_back(PrimitiveArray(NrbfPrimitive::Int32, std::move(items)));
    }
    std::uint32_t node = document.AddArray(NrbfMemberType::PrimitiveArray(NrbfPrimitive::Int32), std::move(elements));
    document.nodes[node].binaryArrayType = 1;  // jagged
    return NrbfValue::Object(node);
}

NrbfValue NrbfBuilder::Int32List(const std::vector<std::int32_t>& items) {
    NrbfValue array;
    if (items.empty()) {
        // A new list shares the runtime's one empty array until its first item.
        if (!emptyInt32Items) emptyInt32Items = PrimitiveArray(NrbfPrimitive::Int32, {});
        array = *emptyInt32Items;
    } else {
        // Capacity starts at 4 and doubles, so 3 items give 4, 5 give 8 and 9 give 16.
        std::size_t capacity = std::max<std::size_t>(4, std::bit_ceil(items.size()));
        std::vector<NrbfValue> elements;
        elements.reserve(capacity);
        for (std::int32_t v : items) elements.push_back(NrbfValue::Int32(v));
        // The unused tail is filled with zeros, and only _size tells a reader where the real items
        // end.
        elements.resize(capacity, NrbfValue::Int32(0));
        array = PrimitiveArray(NrbfPrimitive::Int32, std::move(elements));
    }
    // Each added item raises both size and version by one, so five additions leave both at 5.
    const auto count = static_cast<std::int32_t>(items.size());
    return Class("System.Collections.Generic.List`1[[" + NrbfType::Int32().qualifiedName + "]]", "",
                 {"_items", "_size", "_version"},
                 {NrbfMemberType::PrimitiveArray(NrbfPrimitive::Int32), Primitive(NrbfPrimitive::Int32),
                  Primitive(NrbfPrimitive::Int32)},
                 {array, NrbfValue::Int32(count), NrbfValue::Int32(count)});
}

NrbfValue NrbfBuilder::Dictionary(const NrbfType& key, const NrbfType& value, std::int32_t version,
                                  std::int32_t hashSize, const std::vector<std::pair<NrbfValue, NrbfValue>>& pairs) {
    const std::string keyArg = "[" + key.qualifiedName + "]";
    const std::string comparerName = "System.Collections.Generic.GenericEqualityComparer`1[" + keyArg + "]";
    // The comparer's name contains the key type, so dictionaries with equal key types refer to one
    // comparer node whatever their value types are.
    auto comparer = comparers.find(comparerName);
    if (comparer == comparers.end())
        comparer = comparers.emplace(comparerName, Class(comparerName, "", {}, {}, {})).first;

    const std::string pairName =
        "System.Collections.Generic.KeyValuePair`2[" + keyArg + ",[" + value.qualifiedName + "]]";
    const std::string name = std::string(dictionaryName) + "[" + keyArg + ",[" + value.qualifiedName + "]]";
    // Both conditions matter: a dictionary with buckets but no entries still gets an empty pair
    // array, because NrbfReadDictionary refuses a non-zero HashSize without one.
    if (hashSize == 0 && pairs.empty()) {
        return Class(name, "", {"Version", "Comparer", "HashSize"},
                     {Primitive(NrbfPrimitive::Int32), SystemClass(comparerName), Primitive(NrbfPrimitive::Int32)},
                     {NrbfValue::Int32(version), comparer->second, NrbfValue::Int32(0)});
    }
    NrbfClassInfo pairInfo;
    pairInfo.name = pairName;
    pairInfo.memberNames = {"key", "value"};
    pairInfo.memberTypes = {key.member, value.member};
    // The pair layout is added once and shared by all entries, which carry only their values.
    std::uint32_t pairClass = document.AddClassInfo(std::move(pairInfo));
    std::vector<NrbfValue> elements;
    elements.reserve(pairs.size());
    // Pairs are value types, hence the inline flag. Entries keep the order given, and duplicate
    // keys are not looked for.
    for (const auto& [k, v] : pairs)
        elements.push_back(NrbfValue::Object(document.AddClassWithInfo(pairClass, {k, v}, true)));
    NrbfValue array = NrbfValue::Object(document.AddArray(SystemClass(pairName), std::move(elements)));
    return Class(name, "", {"Version", "Comparer", "HashSize", "KeyValuePairs"},
                 {Primitive(NrbfPrimitive::Int32), SystemClass(comparerName), Primitive(NrbfPrimitive::Int32),
                  SystemClass(pairName + "[]")},
                 {NrbfValue::Int32(version), comparer->second, NrbfValue::Int32(hashSize), array});
}

// The pointer leads into the document's own node, so it is valid only while that node stays in
// place; adding nodes can move it.
const std::vector<NrbfValue>* NrbfArrayElements(const NrbfDocument& document, const NrbfValue& value) {
    const NrbfNode* node = document.ArrayNode(value);
    if (!node || document.Shape(*node).lengths.size() != 1) return nullptr;
    return &node->values;
}

NrbfResult<NrbfDictionaryContent> NrbfReadDictionary(const NrbfDocument& document, const NrbfValue& value) {
    const NrbfNode* node = document.ClassNode(value);
    if (!node || NrbfDocument::GenericName(document.Info(*node)->name) != dictionaryName)
        return NrbfError::Shape("not a dictionary");
    NrbfDictionaryContent content;
    // A missing version or hash size, or one that does not read as an Int32, counts as 0.
    if (const NrbfValue* v = document.Member(*node, "Version")) content.version = v->asInt32().value_or(0);
    if (const NrbfValue* v = document.Member(*node, "HashSize")) content.hashSize = v->asInt32().value_or(0);
    const NrbfValue* pairs = document.Member(*node, "KeyValuePairs");
    if (!pairs || pairs->isNull()) {
        // With HashSize 0 a missing or null pair array means an empty dictionary; with any other
        // size it is an error.
        if (content.hashSize != 0) return NrbfError::Shape("dictionary without its entries");
        return content;
    }
    const std::vector<NrbfValue>* elements = NrbfArrayElements(document, *pairs);
    if (!elements) return NrbfError::Shape("dictionary entries are not an array");
    content.pairs.reserve(elements->size());
    // One malformed entry fails the whole read. Keys and values are not checked against the type
    // arguments, so that is left to the caller.
    for (const NrbfValue& element : *elements) {
        const NrbfNode* pair = document.ClassNode(element);
        const NrbfValue* k = pair ? document.Member(*pair, "key") : nullptr;
        const NrbfValue* v = pair ? document.Member(*pair, "value") : nullptr;
        if (!k || !v) return NrbfError::Shape("dictionary entry without key and value");
        content.pairs.emplace_back(*k, *v);
    }
    return content;
}

// Returns copies of the values; those that are objects still hold node indices into the same
// document.
NrbfResult<std::vector<NrbfValue>> NrbfReadList(const NrbfDocument& document, const NrbfValue& value) {
    const NrbfNode* node = document.ClassNode(value);
    if (!node || NrbfDocument::GenericName(document.Info(*node)->name) != listName)
        return NrbfError::Shape("not a list");
    const NrbfValue* items = document.Member(*node, "_items");
    const NrbfValue* size = document.Member(*node, "_size");
    if (!items || !size || !size->asInt32()) return NrbfError::Shape("list without items or size");
    const std::vector<NrbfValue>* elements = NrbfArrayElements(document, *items);
    const std::int32_t count = *size->asInt32();
    // The array may be longer than the list but not shorter: _size 5 over 8 elements returns the
    // first 5, while _size 9 is refused.
    if (!elements || count < 0 || static_cast<std::size_t>(count) > elements->size())
        return NrbfError::Shape("list size outside its item array");
    return std::vector<NrbfValue>(elements->begin(), elements->begin() + count);
}

}  // namespace engine
