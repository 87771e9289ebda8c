#include "src/arena/MatchHud.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace kestrune {

bool MatchHud::ChatFocused() const { return chatInput && chatInput->isFocused(); }

bool MatchHud::ChatEmpty() const { return !chatInput || chatInput->text().empty(); }

void MatchHud::ShowHealth(float fraction) {
    if (healthDisplay) healthDisplay->color = {1, 2, 3, 0.7f * (1 - fraction)};
}

void MatchHud::ShowAim(bool shown) {
    if (crossHair) crossHair->SetActive(shown);
    if (ammoTex) ammoTex->SetEnabled(shown);
}

}  // namespace kestrune
