#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
}

namespace kestrune {

class AdMobInitializer;
class PlayerDatas;

// Most adverts one button component asks for in one scene visit.
inline constexpr int advertCallLimit = 10;
inline constexpr int dailyBaseCoins = 75;
inline constexpr int dailyCoinsPerStreakDay = 25;

// The coins of the daily reward: 25 × streak + 75, twice that with the watched-video flag.
int DailyRewardAmount(long long streak, bool watchedVideo);

// An advert button: shows rewarded videos on its click and the due interstitial on its own, and grants
// the video and daily rewards. Rewards go to the profile file and reach the screen through a reload.
class RewardedAdsButton final : public engine::Component {
public:
    engine::Ref<PlayerDatas> localData;
    bool isDailyReward = false;
    engine::Ref<engine::Button> myButton;
    engine::Ref<AdMobInitializer> admobControl;
    int calledThreshold = 0;

    void Start() override;
    void Update() override;

    void ShowRewardedVideo();
    void ShowInterstitial();
    void CheckAdsCount();
    void CreateDailyReward(bool watchedVideo);
    void RewardPlayer();
    void CancelledAd();
    void FinishedRewarded();

private:
    bool RewardedLoaded() const;
    // Counts the request; false (with "over calling") past the limit.
    bool CountCall();
    void ReloadScene();
};

}  // namespace kestrune
