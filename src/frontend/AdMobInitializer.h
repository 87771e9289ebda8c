#pragma once

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class RewardedAd;
class InterstitialAd;
}  // namespace engine

namespace kestrune {

class RewardedAdsButton;

// The advertising unit ids are settings; an empty setting means the game's own house units, which
// kestrune-server serves.
inline constexpr const char* interstitialUnitKey = "interstitialAdUnit";
inline constexpr const char* rewardedUnitKey = "rewardedAdUnit";
inline constexpr const char* defaultInterstitialUnit = "kestrune-interstitial";
inline constexpr const char* defaultRewardedUnit = "kestrune-rewarded";
std::string InterstitialUnitId();
std::string RewardedUnitId();
// "http://" + the web host (port 8001 unless it names one); empty when the setting is no host.
std::string AdvertServiceUrl();

// Drives the advertising service: creates and requests the interstitial and the rewarded advert and
// hands the rewarded advert's events to the advert button named "Freecoinsvid". One object survives
// every scene change; the copies later scenes bring remove themselves.
class AdMobInitializer final : public engine::Component {
public:
    engine::Ref<RewardedAdsButton> controller;
    static inline engine::Ref<engine::GameObject> instance;
    std::unique_ptr<engine::RewardedAd> rewardedAd;
    std::unique_ptr<engine::InterstitialAd> interstitialAd;
    bool initialized = false;

    AdMobInitializer();
    ~AdMobInitializer() override;

    void Start() override;
    void AdmobStart();

    bool RewardedLoaded() const;
    bool InterstitialLoaded() const;
    // The button of the scene on screen: the surviving object outlives the scene whose button it found
    // at its start, so a button gone with its scene is looked up again in the current one.
    RewardedAdsButton* Controller();
};

}  // namespace kestrune
