#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serial/Nrbf.h"
#include "src/profile/Dictionary.h"
#include "src/profile/ShopWeapon.h"

namespace kestrune {

// The player's progress, the one record of the profile file. A default-constructed SaveData is a
// fresh profile.
class SaveData {
public:
    Dictionary<std::int32_t, ShopWeapon> weaponsUnlocked;  // weapon id → the owned weapon
    std::vector<std::int32_t> perksUnlocked;               // in the order of gain
    std::int64_t lastVideoWatchTime = 0;                   // server clock, seconds
    std::int64_t lastDailySignin = 0;                      // server clock, seconds
    std::int64_t consecutiveSigninDays = 0;
    std::int32_t availableVideos = 3;
    std::int32_t money = 250;
    std::int32_t xp = 0;
    std::int32_t upgradeXp = 0;
    std::int32_t xpLevel = 1;

    static engine::NrbfResult<SaveData> Decode(std::string_view bytes);
    static engine::NrbfResult<SaveData> FromDocument(const engine::NrbfDocument& document);
    std::string Encode() const;

    bool operator==(const SaveData&) const = default;
};

}  // namespace kestrune
