#pragma once

#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace kestrune {

class NetworkManager;

// The phone's controls follow the local player into a vehicle and out again: the buttons that only
// make sense on foot go away while he rides, and the get-in button says and shows that it now gets
// him out. The joystick, the look area and the fire buttons stay: they drive and fire the vehicle.
class MobileRideLayout final : public engine::Component {
public:
    engine::Ref<NetworkManager> manager;
    std::vector<engine::Ref<engine::GameObject>> onFootOnly;
    engine::Ref<engine::Text> rideLabel;
    engine::Ref<engine::Image> rideIcon;
    engine::Sprite getInIcon, getOutIcon;

    void Start() override;
    // After the soldier's own step, which may just have boarded or left.
    void LateUpdate() override;

    // Whether the layout shows the local player riding.
    bool showsRiding() const { return shownRiding == 1; }

private:
    // The scene is built for a soldier on foot. Showing that again would bring back controls that
    // a desktop match removes in the same frame.
    int shownRiding = 0;
    bool chinese = false;
};

}  // namespace kestrune
