#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serial/Nrbf.h"

namespace kestrune {

// The profile record of earlier versions of the game; only read, to migrate it once.
class BinaryData {
public:
    std::int32_t xp = 0;
    std::int32_t xpLevel = 0;
    std::int32_t money = 0;
    std::int32_t kills = 0;
    std::int32_t headshots = 0;
    std::int32_t damage = 0;
    std::int32_t bulletsUsed = 0;
    std::int32_t tanksDestroyed = 0;
    std::int32_t deaths = 0;
    std::int32_t gunsOwned = 0;
    std::int32_t gamesPlayed = 0;
    std::int32_t moneySpent = 0;
    float timePlayed = 0;
    std::vector<bool> purchasedPrimaryWeapons;
    std::vector<bool> purchasedSecondaryWeapons;
    std::vector<std::vector<std::int32_t>> gunLevels;

    // The Int32 members by name, in their file order.
    struct IntMember {
        const char* name;
        std::int32_t BinaryData::*field;
    };
    static std::span<const IntMember> IntMembers();

    static engine::NrbfResult<BinaryData> Decode(std::string_view bytes);
    static engine::NrbfResult<BinaryData> FromDocument(const engine::NrbfDocument& document);
    std::string Encode() const;

    bool operator==(const BinaryData&) const = default;
};

}  // namespace kestrune
