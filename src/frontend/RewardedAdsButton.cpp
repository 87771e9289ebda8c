/*
 * Connects an advert button to the advertising object and pays out its rewards. Start finds that
 * object and hooks up the click; Update shows an interstitial when one is due and keeps the button
 * in step with the videos left. FinishedRewarded picks the daily or the video reward, and both
 * load the save, add coins, leave the amount in the preferences, store the save and reload the
 * active scene.
 */
#include "src/frontend/RewardedAdsButton.h"

#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/platform/Adverts.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/frontend/AdMobInitializer.h"
#include "src/profile/BinaryPlayerSave.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/profile/PlayerDatas.h"

namespace kestrune {

namespace {

constexpr int fewestVideoCoins = 125;
constexpr int mostVideoCoins = 189;

}  // namespace

// A streak of 4 gives 25 × 4 + 75 = 175 coins, or 350 with the video. The sum is worked out in
// long long and narrowed to int only at the end.
int DailyRewardAmount(long long streak, bool watchedVideo) {
    const long long amount = dailyCoinsPerStreakDay * streak + dailyBaseCoins;
    return static_cast<int>(watchedVideo ? amount * 2 : amount);
}

void RewardedAdsButton::Start() {
    // The surviving advertising object, when there is one, is the one on "AdMobManager" that stays.
    if (AdMobInitializer::instance) {
        admobControl = AdMobInitializer::instance->GetComponent<AdMobInitializer>();
    } else if (engine::GameObject* manager = engine::GameObject::Find("AdMobManager")) {
        admobControl = manager->GetComponent<AdMobInitializer>();
    }
    // Both Show methods clear initialized, so a button started after an advert calls AdmobStart
    // again if the flag is still down.
    if (admobControl && !admobControl->initialized) admobControl->AdmobStart();
    // FinishedRewarded goes by this stored value, not by the field.
    MyPlayerPrefs::SetInt("daily", isDailyReward ? 1 : 0);
    myButton = gameObject().GetComponent<engine::Button>();
    if (myButton) {
        engine::Ref<RewardedAdsButton> self(this);
        myButton->onClick.AddListener([self] {
            if (self) self->ShowRewardedVideo();
        });
    }
}

bool RewardedAdsButton::RewardedLoaded() const { return admobControl && admobControl->RewardedLoaded(); }

void RewardedAdsButton::Update() {
    if (admobControl && admobControl->InterstitialLoaded() && MyPlayerPrefs::GetInt("blockedAds") == 0 &&
        MyPlayerPrefs::GetInt("playAdsTimer") > 1)
        ShowInterstitial();
    if (!RewardedLoaded()) return;
    if (isDailyReward) {
        CheckAdsCount();
        return;
    }
    if (!myButton || !localData) return;
    const int videos = localData->myData.availableVideos;
    // Acts only when the button disagrees with the count, so the label isn't translated again
    // every frame: enabled with 0 videos left, it gets one call that disables it.
    if ((!myButton->interactable && videos > 0) || (myButton->interactable && videos <= 0)) CheckAdsCount();
}

bool RewardedAdsButton::CountCall() {
    calledThreshold += 1;
    // The count goes up before the test, so calls 1 to 10 pass and the 11th is refused. Videos and
    // interstitials share it.
    if (calledThreshold > advertCallLimit) {
        engine::Log::Write("over calling");
        return false;
    }
    return true;
}

void RewardedAdsButton::ShowRewardedVideo() {
    // The loaded test comes first so that a click with no video ready uses up no call; it also
    // proves admobControl set for the lines below.
    if (!RewardedLoaded() || !CountCall()) return;
    admobControl->initialized = false;
    admobControl->rewardedAd->Show();
}

void RewardedAdsButton::ShowInterstitial() {
    if (!admobControl || !admobControl->InterstitialLoaded() || !CountCall()) return;
    admobControl->initialized = false;
    admobControl->interstitialAd->Show();
    // Update waits for more than 1 and Popup::ChangeScene adds 1 as it leaves, so from -1 it takes
    // three such steps (0, 1, 2) to make the next interstitial due.
    MyPlayerPrefs::SetInt("playAdsTimer", -1);
    engine::Log::Write("interstitial ad shown");
}

void RewardedAdsButton::CheckAdsCount() {
    if (!myButton) return;
    if (isDailyReward) {
        myButton->interactable = true;
        return;
    }
    const bool none = !localData || localData->myData.availableVideos <= 0;
    engine::Transform& self = gameObject().transform();
    if (self.childCount() > 0)
        if (auto* label = self.GetChild(0)->gameObject().GetComponent<engine::Text>())
            label->text = CustomFunctions::TranslateText(none ? "CHECK LATER" : "FREE COINS!");
    myButton->interactable = !none;
}

void RewardedAdsButton::CreateDailyReward(bool watchedVideo) {
    MyPlayerPrefs::SetInt("canRewardDaily", 0);
    SaveData copy = BinaryPlayerSave::LoadData();
    engine::Log::Write("finished and rewarded!");
    const int amount = DailyRewardAmount(copy.consecutiveSigninDays, watchedVideo);
    copy.money += amount;
    MyPlayerPrefs::SetInt("rewardAmount", amount);
    MyPlayerPrefs::SetInt("rewarded", 1);
    BinaryPlayerSave::SaveData(copy);
    ReloadScene();
}

void RewardedAdsButton::RewardPlayer() {
    SaveData copy = BinaryPlayerSave::LoadData();
    engine::Log::Write("finished and rewarded!");
    copy.availableVideos -= 1;
    const int amount = engine::Random::Range(fewestVideoCoins, mostVideoCoins + 1);
    copy.money += amount;
    MyPlayerPrefs::SetInt("rewardAmount", amount);
    MyPlayerPrefs::SetInt("rewarded", 1);
    BinaryPlayerSave::SaveData(copy);
    ReloadScene();
}

void RewardedAdsButton::CancelledAd() { ReloadScene(); }

void RewardedAdsButton::FinishedRewarded() {
    if (MyPlayerPrefs::GetInt("daily") == 1)
        CreateDailyReward(true);
    else
        RewardPlayer();
}

void RewardedAdsButton::ReloadScene() {
    engine::World& world = gameObject().world();
    world.LoadScene(world.activeSceneIndex());
}

}  // namespace kestrune
