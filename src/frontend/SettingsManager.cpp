#include "src/frontend/SettingsManager.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/platform/Platform.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {
// A fresh store reads 0 for every key: "volumeSet" tells a chosen silence from no choice at all.
constexpr const char* volumeKey = "masterVolume";
constexpr const char* volumeSetKey = "volumeSet";

int On(const engine::Ref<engine::Toggle>& toggle) { return toggle && toggle->isOn() ? 1 : 0; }
void Show(const engine::Ref<engine::Toggle>& toggle, const char* key) {
    if (toggle) toggle->SetIsOnWithoutNotify(MyPlayerPrefs::GetInt(key) == 1);
}
}  // namespace

float StoredMasterVolume() {
    if (MyPlayerPrefs::GetInt(volumeSetKey) != 1) return 1;
    return std::clamp(MyPlayerPrefs::GetFloat(volumeKey), 0.0f, 1.0f);
}

void ApplyMasterVolume() { engine::AudioListener::volume = StoredMasterVolume(); }

void SettingsManager::Start() {
    // The desktop player of one platform turned every later match over to the bot logic from here;
    // this build never changes "bot" or "rejoin" behind the player's back.
    isMobile = engine::Platform::deviceType() == engine::DeviceType::Handheld;
    if (sensitivitySlider) sensitivitySlider->SetValueWithoutNotify(MyPlayerPrefs::GetFloat("sensitivity"));
    Show(aimToggle, "aiming");
    Show(botToggle, "thirdPerson");
    Show(graphicsToggle, "hidecam");
    Show(leanToggle, "leaning");
    if (volumeSlider) volumeSlider->SetValueWithoutNotify(StoredMasterVolume());
    if (isMobile)
        for (auto& object : hideOnMobile)
            if (object) engine::Destroy(object.get());
}

void SettingsManager::ToScene(int index) {
    MyPlayerPrefs::SetInt("aiming", On(aimToggle));
    MyPlayerPrefs::SetInt("leaning", On(leanToggle));
    MyPlayerPrefs::SetInt("thirdPerson", On(botToggle));
    if (sensitivitySlider) MyPlayerPrefs::SetFloat("sensitivity", sensitivitySlider->value());
    if (isMobile) {
        MyPlayerPrefs::SetInt("rejoin", 0);
        MyPlayerPrefs::SetInt("hidecam", 0);
    } else {
        MyPlayerPrefs::SetInt("hidecam", On(graphicsToggle));
    }
    if (volumeSlider) {
        MyPlayerPrefs::SetFloat(volumeKey, volumeSlider->value());
        MyPlayerPrefs::SetInt(volumeSetKey, 1);
    }
    ApplyMasterVolume();
    gameObject().world().LoadScene(index);
}

void SettingsManager::SetLanguage(const std::string& language) { MyPlayerPrefs::SetString("language", language); }

}  // namespace kestrune
