/*
 * Each late frame looks up the local player through the match and tints the four weapon slots,
 * then compares his riding state with the one last shown. Only when that state has changed are the
 * on-foot buttons, the ride label and the ride icon rewritten. Without a match or a player it
 * counts as on foot with nothing held, so the slots turn white.
 */
#include "src/soldier/MobileHudState.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchContext.h"
#include "src/profile/CustomFunctions.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/weapons/Gun.h"

namespace kestrune {

void MobileHudState::Start() { chinese = CustomFunctions::IsChinese(); }

void MobileHudState::LightHeldSlot(const SoldierAnimator* player) {
    const Gun* gun = player ? player->instantiatedGun.get() : nullptr;
    const bool melee = gun && gun->isMelee, grenade = gun && gun->isGrenade;
    const bool first = gun && !melee && !grenade && gun->gunId == player->gunPrefab;
    // The first slot wins when both prefab ids are equal, so such a gun lights only that one.
    const bool second = gun && !melee && !grenade && !first && gun->gunId == player->gun2Prefab;
    const std::pair<engine::Image*, bool> slots[] = {{weapon1Face.get(), first},
                                                     {weapon2Face.get(), second},
                                                     {meleeFace.get(), melee},
                                                     {grenadeFace.get(), grenade}};
    for (const auto& [face, held] : slots)
        if (face) face->color = held ? heldSlot : engine::Color::white();
}

void MobileHudState::LateUpdate() {
    MatchContext* m = manager.get();
    const SoldierAnimator* player = m ? m->player.get() : nullptr;
    // 0 on foot, 1 in a tank, 2 in a plane.
    const int riding = player && player->isVehicle ? (player->isPlane ? 2 : 1) : 0;
    // Runs before the early return, because the weapon in hand can change while the riding state
    // stays the same.
    LightHeldSlot(player);
    if (riding == shownRiding) return;
    shownRiding = riding;
    for (const auto& o : onFootOnly)
        if (engine::GameObject* g = o.get()) g->SetActive(!riding);
    // A plane cannot land: leaving it gives it up, and the rider goes down with it.
    if (engine::Text* label = rideLabel.get())
        label->text = riding == 2   ? (chinese ? "弃机" : "Bail out")
                      : riding == 1 ? (chinese ? "下车" : "Get out")
                                    : (chinese ? "上车" : "Get in");
    if (engine::Image* icon = rideIcon.get()) icon->sprite = riding ? getOutIcon : getInIcon;
}

}  // namespace kestrune
