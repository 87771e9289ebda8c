#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace kestrune {

class MatchContext;

// Keeps the phone's controls in step with the local player. They follow him into a vehicle and out
// again: the buttons that only make sense on foot go away while he rides, and the get-in button
// says and shows that it now gets him out, or out of a plane bails out, which costs plane and life
// (the joystick, the look area and the fire buttons stay: they drive and fire the vehicle). On foot, the slot of the
// weapon in his hands is lit.
class SoldierAnimator;

class MobileHudState final : public engine::Component {
public:
    engine::Ref<MatchContext> manager;
    std::vector<engine::Ref<engine::GameObject>> onFootOnly;
    engine::Ref<engine::Text> rideLabel;
    engine::Ref<engine::Image> rideIcon;
    engine::Sprite getInIcon, getOutIcon;
    // The faces of the weapon slots: primary, secondary, melee, grenade.
    engine::Ref<engine::Image> weapon1Face, weapon2Face, meleeFace, grenadeFace;
    static constexpr engine::Color heldSlot{1, 0.82f, 0.25f, 1};

    void Start() override;
    // After the soldier's own step, which may just have boarded or left.
    void LateUpdate() override;

    // Whether the layout shows the local player riding.
    bool showsRiding() const { return shownRiding != 0; }

private:
    void LightHeldSlot(const SoldierAnimator* player);
    // The scene is built for a soldier on foot. Showing that again would bring back controls that
    // a desktop match removes in the same frame.
    int shownRiding = 0;
    bool chinese = false;
};

}  // namespace kestrune
