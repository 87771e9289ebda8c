#include "src/weapons/SoldierWeaponsManager.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/models/WeaponModels.h"
#include "src/weapons/Gun.h"

namespace kestrune {

std::vector<engine::Template> MakeWeaponTemplates(const std::vector<WeaponSpec>& specs) {
    int count = 0;
    for (const WeaponSpec& s : specs) count = std::max(count, s.id + 1);
    std::vector<engine::Template> out(static_cast<std::size_t>(count));
    for (const WeaponSpec& s : specs) {
        if (s.id < 0) continue;
        out[static_cast<std::size_t>(s.id)] = {s.name, [s](engine::World& world) {
                                                   engine::GameObject* o = world.CreateObject(s.name);
                                                   o->tag = "Gun";
                                                   Gun* g = o->AddComponent<Gun>();
                                                   g->gunName = s.name;
                                                   g->gunId = s.id;
                                                   g->isAuto = s.isAuto;
                                                   g->isMelee = s.isMelee;
                                                   g->isGrenade = s.isGrenade;
                                                   g->scoped = s.scoped;
                                                   g->magSize = s.magSize;
                                                   g->totalBullets = s.totalBullets;
                                                   // One look for every firearm until each has its own.
                                                   if (!s.isMelee && !s.isGrenade)
                                                       BuildRifleModel(world, &o->transform());
                                                   return o;
                                               }};
    }
    return out;
}

}  // namespace kestrune
