#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrune {

// One owned weapon of the profile.
class ShopWeapon {
public:
    std::int32_t gunId = 0;
    std::vector<std::int32_t> attachments;  // owned attachment ids, in the order of gain
    std::vector<std::int32_t> gunSkins;     // nothing adds to it; kept for the file's shape

    ShopWeapon() = default;
    explicit ShopWeapon(std::int32_t gunId) : gunId(gunId) {}
    ShopWeapon(std::int32_t gunId, std::vector<std::int32_t> attachments, std::vector<std::int32_t> gunSkins)
        : gunId(gunId), attachments(std::move(attachments)), gunSkins(std::move(gunSkins)) {}

    bool operator==(const ShopWeapon&) const = default;
};

}  // namespace kestrune
