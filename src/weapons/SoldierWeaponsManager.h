#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

namespace kestrune {

// The soldier's weapon list: the template at index i is the weapon with id i.
class SoldierWeaponsManager final : public engine::Component {
public:
    std::vector<engine::Template> weapons;
};

// What a weapon template is made from (assets/soldier.json, "weapons").
struct WeaponSpec {
    int id = 0;
    std::string name;
    bool isAuto = false;
    bool isMelee = false;
    bool isGrenade = false;
    bool scoped = false;
    int magSize = 0;
    int totalBullets = 0;
};

// One template per weapon: a weapon object carrying a Gun with its catalogue values, index = id.
std::vector<engine::Template> MakeWeaponTemplates(const std::vector<WeaponSpec>& specs);

}  // namespace kestrune
