#pragma once

// The runtime's generic collections in their serialised form: building them the way the runtime
// writes them, and reading them by member name so that files of other serialisers (other member
// orders, other capacities, other library versions) read as well.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/serial/Nrbf.h"

namespace engine {

inline constexpr std::string_view nrbfCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// A type used as a generic argument and as a declared member.
struct NrbfType {
    std::string qualifiedName;  // "System.Int32, mscorlib, Version=4.0.0.0, ..."
    NrbfMemberType member;

    static NrbfType Int32();
    static NrbfType Single();
    static NrbfType String();
    static NrbfType Class(std::string_view name, std::string_view library);
};

// Builds a graph for WriteNrbf with the sharing the runtime has: one default comparer per key
// type, one empty item array for every list that never held an item, and equal strings written
// once (strings are immutable, so sharing is invisible to any reader).
class NrbfBuilder {
public:
    NrbfDocument document;

    NrbfValue String(std::string_view text);
    // A class of the runtime (empty library) or of the given library.
    NrbfValue Class(std::string_view name, std::string_view library, std::vector<std::string> memberNames,
                    std::vector<NrbfMemberType> memberTypes, std::vector<NrbfValue> members);
    NrbfValue PrimitiveArray(NrbfPrimitive type, std::vector<NrbfValue> elements);
    // An array of arrays of Int32 (jagged), elements referring to Int32 arrays or null.
    NrbfValue Int32JaggedArray(const std::vector<std::vector<std::int32_t>>& rows);
    // A List<int> whose items were added one by one: capacity and version as the runtime has them.
    NrbfValue Int32List(const std::vector<std::int32_t>& items);
    // A Dictionary<K, V>. A dictionary that never held an entry (hashSize 0) has no pair array.
    NrbfValue Dictionary(const NrbfType& key, const NrbfType& value, std::int32_t version, std::int32_t hashSize,
                         const std::vector<std::pair<NrbfValue, NrbfValue>>& pairs);

    // How a member holding this runtime class (a list or a dictionary made here) is declared.
    NrbfMemberType DeclaredType(const NrbfValue& value) const {
        return NrbfMemberType::SystemClass(document.Info(document.nodes[value.node])->name);
    }

    void SetRoot(const NrbfValue& value) { document.root = value.node; }

private:
    std::unordered_map<std::string, NrbfValue> strings;
    std::unordered_map<std::string, NrbfValue> comparers;
    std::optional<NrbfValue> emptyInt32Items;
};

struct NrbfDictionaryContent {
    std::int32_t version = 0;
    std::int32_t hashSize = 0;
    std::vector<std::pair<NrbfValue, NrbfValue>> pairs;  // in the stored order
};

NrbfResult<NrbfDictionaryContent> NrbfReadDictionary(const NrbfDocument& document, const NrbfValue& value);
// The list's items (its first _size array elements).
NrbfResult<std::vector<NrbfValue>> NrbfReadList(const NrbfDocument& document, const NrbfValue& value);
// The elements of a one-dimensional array; nothing for anything else.
const std::vector<NrbfValue>* NrbfArrayElements(const NrbfDocument& document, const NrbfValue& value);

// The bucket count the runtime's Dictionary has after one more entry is added (it grows through a
// fixed table of primes), so dictionaries we write carry the HashSize the runtime would write.
std::int32_t NrbfHashSizeForAdd(std::int32_t hashSize, std::size_t count);
// The smallest bucket count of that table (or beyond it, the next such prime) not below min.
std::int32_t NrbfPrimeAtLeast(std::int64_t min);

}  // namespace engine
