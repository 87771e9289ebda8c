#include "src/weapons/Gun.h"

namespace kestrune {

void Gun::Awake() {
    magBullets = magSize;
    originalTotalBullets = totalBullets;
}

void Gun::ResetMagazines() {
    magBullets = magSize;
    totalBullets = originalTotalBullets;
}

}  // namespace kestrune
