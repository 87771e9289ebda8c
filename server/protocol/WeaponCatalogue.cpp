/*
 * Turns the JSON weapon list into a table of damage ceilings indexed by weapon id, or into an
 * error text. The loader reads the file whole and hands its text to the parser. The parser refuses
 * the entire list at the first bad weapon, so a caller gets a full table or a reason, not a partly
 * filled table.
 */
#include "server/protocol/WeaponCatalogue.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "protocol/StateLine.h"

namespace kestrune::server {

using protocol::maxWeaponId;

DamageCeilings ReadDamagePerShot(std::string_view text) {
    using nlohmann::json;
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("weapons") || !root["weapons"].is_array())
        return std::string("not a weapon list");
    // Ids run from 0 to maxWeaponId, hence the extra slot; a weapon missing from the list keeps 0.
    std::vector<double> ceilings(static_cast<std::size_t>(maxWeaponId) + 1, 0.0);
    // value() throws when a field has the wrong type, such as a damage given as text.
    try {
        for (const json& weapon : root["weapons"]) {
            if (!weapon.is_object() || !weapon.contains("id") || !weapon["id"].is_number_integer())
                return std::string("a weapon without an id");
            long long id = weapon["id"].get<long long>();
            if (id < 0 || id > maxWeaponId) return std::string("weapon id out of range");
            double damage = weapon.value("damage", 0.0);
            // A fraction or a huge number read as an integer would be undefined.
            if (weapon.contains("extraBurstBullets") && !weapon["extraBurstBullets"].is_number_integer())
                return std::string("weapon " + std::to_string(id) + ": extraBurstBullets must be a whole number");
            long long extra = weapon.value("extraBurstBullets", 0LL);
            if (!std::isfinite(damage) || damage < 0 || extra < 0 || extra > 64)
                return std::string("weapon " + std::to_string(id) + ": bad damage or pellets");
            // 10 damage with 7 extra bullets gives 8 × 10 × 1.97 × 1.12 × 1.0001, about 176.53. A
            // repeated id overwrites the earlier ceiling.
            ceilings[static_cast<std::size_t>(id)] =
                static_cast<double>(extra + 1) * damage * headFactor * damagePerkFactor * (1 + ceilingSlack);
        }
    } catch (const json::exception& error) {
        return std::string(error.what());
    }
    return ceilings;
}

DamageCeilings LoadDamagePerShot(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::string("cannot read the weapon catalogue " + path);
    std::stringstream text;
    text << file.rdbuf();
    DamageCeilings parsed = ReadDamagePerShot(text.str());
    if (!parsed) return "bad weapon catalogue " + path + ": " + parsed.error();
    return parsed;
}

}  // namespace kestrune::server
