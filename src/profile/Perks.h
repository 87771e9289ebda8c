#pragma once

namespace kestrune {

// What the soldier and the weapon do for each value of the setting "chosenPerk". The values are the
// catalogue's perk ids as stored, so they never change; LessRecoil and the catalogue's id 8 change
// nothing in play, and id 8 has no name here.
enum class Perks : int {
    None = 0,
    FastReload = 1,
    MoreHealthLessSpeed = 2,
    LessRecoil = 3,
    MoreSwift = 4,
    MoreDamageLessHealth = 5,
    MoreGrenadesLessAmmo = 6,
    FasterShooting = 7,
};

}  // namespace kestrune
