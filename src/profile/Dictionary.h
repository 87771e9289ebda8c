#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/serial/NrbfCollections.h"

namespace kestrune {

// A map that enumerates in insertion order, as the runtime's Dictionary does when nothing is
// removed: settings and profiles are shown and rewritten in the order they were stored. It also
// keeps that Dictionary's version and bucket count, so a rewritten file says what the runtime
// itself would have written.
template <class K, class V>
class Dictionary {
public:
    using Entry = std::pair<K, V>;

    std::size_t size() const { return entries.size(); }
    std::size_t Count() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    bool ContainsKey(const K& key) const { return index.find(key) != index.end(); }

    const V* Find(const K& key) const {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second].second;
    }
    V* Find(const K& key) {
        auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second].second;
    }

    bool TryGetValue(const K& key, V& value) const {
        const V* found = Find(key);
        if (found) value = *found;
        return found != nullptr;
    }

    // Inserts or overwrites (the indexer's set).
    void Set(const K& key, V value) {
        if (V* found = Find(key)) {
            *found = std::move(value);
            ++version;
            return;
        }
        Insert(key, std::move(value));
    }

    // Inserts; false (and nothing changes) when the key is present.
    bool Add(const K& key, V value) {
        if (ContainsKey(key)) return false;
        Insert(key, std::move(value));
        return true;
    }

    // Rebuilds from a file's content; false on a repeated key, which the runtime refuses too.
    bool Restore(std::int32_t fileVersion, std::int32_t fileHashSize, std::vector<Entry> fileEntries) {
        entries.clear();
        index.clear();
        hashSize = fileHashSize > 0 ? engine::NrbfPrimeAtLeast(fileHashSize) : 0;
        for (auto& [key, value] : fileEntries)
            if (!Add(key, std::move(value))) return false;
        version = fileVersion;
        return true;
    }

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }
    // Values may be changed in place; keys must not be.
    auto begin() { return entries.begin(); }
    auto end() { return entries.end(); }

    std::int32_t Version() const { return version; }
    std::int32_t HashSize() const { return hashSize; }

    // Same entries in the same order; the bookkeeping is not compared.
    bool operator==(const Dictionary& other) const { return entries == other.entries; }

private:
    std::vector<Entry> entries;
    std::unordered_map<K, std::size_t> index;
    std::int32_t version = 0;
    std::int32_t hashSize = 0;

    void Insert(const K& key, V value) {
        hashSize = engine::NrbfHashSizeForAdd(hashSize, entries.size());
        index.emplace(key, entries.size());
        entries.emplace_back(key, std::move(value));
        ++version;
    }
};

}  // namespace kestrune
