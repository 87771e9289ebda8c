/*
 * Switches the phone's controls between their on-foot and riding layouts, and does so only in a
 * frame where the local player's state differs from the one last shown.
 */
#include "src/soldier/MobileRideLayout.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/frontend/CustomFunctions.h"
#include "src/match/NetworkManager.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

void MobileRideLayout::Start() { chinese = CustomFunctions::IsChinese(); }

void MobileRideLayout::LateUpdate() {
    NetworkManager* m = manager.get();
    // Without a manager or a player this counts as on foot, so a player who vanishes while riding
    // brings the on-foot buttons back.
    const SoldierAnimator* player = m ? m->player.get() : nullptr;
    const int riding = player && player->isVehicle ? 1 : 0;
    if (riding == shownRiding) return;
    shownRiding = riding;
    for (const auto& o : onFootOnly)
        if (engine::GameObject* g = o.get()) g->SetActive(!riding);
    if (engine::Text* label = rideLabel.get())
        label->text = riding ? (chinese ? "下车" : "Get out") : (chinese ? "上车" : "Get in");
    if (engine::Image* icon = rideIcon.get()) icon->sprite = riding ? getOutIcon : getInIcon;
}

}  // namespace kestrune
