#include "server/protocol/WeaponCatalogue.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "server/protocol/StateLine.h"

namespace kestrune::server {

Result<std::vector<double>> ReadDamagePerShot(std::string_view text) {
    using nlohmann::json;
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("weapons") || !root["weapons"].is_array())
        return Result<std::vector<double>>::Fail("not a weapon list", 0);
    std::vector<double> ceilings(static_cast<std::size_t>(maxWeaponId) + 1, 0.0);
    try {
        for (const json& weapon : root["weapons"]) {
            if (!weapon.is_object() || !weapon.contains("id") || !weapon["id"].is_number_integer())
                return Result<std::vector<double>>::Fail("a weapon without an id", 0);
            long long id = weapon["id"].get<long long>();
            if (id < 0 || id > maxWeaponId) return Result<std::vector<double>>::Fail("weapon id out of range", 0);
            double damage = weapon.value("damage", 0.0);
            long long extra = weapon.value("extraBurstBullets", 0LL);
            if (!std::isfinite(damage) || damage < 0 || extra < 0 || extra > 64)
                return Result<std::vector<double>>::Fail("weapon " + std::to_string(id) + ": bad damage or pellets", 0);
            ceilings[static_cast<std::size_t>(id)] =
                static_cast<double>(extra + 1) * damage * headFactor * damagePerkFactor * (1 + ceilingSlack);
        }
    } catch (const json::exception& error) {
        return Result<std::vector<double>>::Fail(error.what(), 0);
    }
    return Result<std::vector<double>>{std::move(ceilings), {}, 0};
}

Result<std::vector<double>> LoadDamagePerShot(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Result<std::vector<double>>::Fail("cannot read the weapon catalogue " + path, 0);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = ReadDamagePerShot(text.str());
    if (!parsed) parsed.error = "bad weapon catalogue " + path + ": " + parsed.error;
    return parsed;
}

}  // namespace kestrune::server
