#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Slider;
class Toggle;
}  // namespace engine

namespace kestrune {

// The master volume the player chose (0 … 1); full volume until one is chosen.
float StoredMasterVolume();
// Hands the stored master volume to the audio listener.
void ApplyMasterVolume();

// The settings screen: control and camera options, kept only when the screen is left through ToScene.
class SettingsManager final : public engine::Component {
public:
    bool isMobile = false;
    std::vector<engine::Ref<engine::GameObject>> hideOnMobile;
    engine::Ref<engine::Toggle> aimToggle;
    engine::Ref<engine::Toggle> leanToggle;
    engine::Ref<engine::Toggle> botToggle;
    engine::Ref<engine::Toggle> graphicsToggle;
    engine::Ref<engine::Slider> sensitivitySlider;
    engine::Ref<engine::Slider> volumeSlider;

    void Start() override;
    void ToScene(int index);
    void SetLanguage(const std::string& language);
};

}  // namespace kestrune
