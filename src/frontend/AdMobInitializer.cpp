/*
 * Sets up the interstitial and rewarded adverts and passes the rewarded one's outcome to the
 * advert button. Start keeps one object across scenes, while AdmobStart is a separate call that
 * initializes the service with ShowAdvertPanel as its presenter, then creates and requests both
 * adverts. Reward and close events reach the button through Controller. The unit ids and service
 * address are read from the settings when AdmobStart runs, so later changes to them don't affect
 * adverts already created.
 */
#include "src/frontend/AdMobInitializer.h"

#include "engine/log/Log.h"
#include "engine/platform/Adverts.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "src/frontend/AdvertPanel.h"
#include "src/frontend/RewardedAdsButton.h"
#include "src/profile/ConnectUrl.h"
#include "src/profile/MyPlayerPrefs.h"

namespace kestrune {

namespace {

std::string UnitSetting(const char* key, const char* fallback) {
    std::string unit = MyPlayerPrefs::GetString(key);
    return unit.empty() ? fallback : unit;
}

}  // namespace

std::string InterstitialUnitId() { return UnitSetting(interstitialUnitKey, defaultInterstitialUnit); }
std::string RewardedUnitId() { return UnitSetting(rewardedUnitKey, defaultRewardedUnit); }

std::string AdvertServiceUrl() {
    auto address = ParseServerAddress(WebHostSetting());
    if (!address) return {};
    // A port named in the setting wins; the default only fills a gap.
    if (!address->port) address->port = webServicePort;
    return "http://" + address->ToString();
}

// The constructor and destructor are defined here because the header only forward-declares the
// advert types, and unique_ptr needs them complete to delete them.
AdMobInitializer::AdMobInitializer() = default;
AdMobInitializer::~AdMobInitializer() = default;

void AdMobInitializer::Start() {
    engine::DontDestroyOnLoad(&gameObject());
    // The first object to start claims the static handle. A later one finds it taken by another
    // object and destroys itself.
    if (!instance) {
        instance = &gameObject();
    } else if (instance.get() != &gameObject()) {
        engine::Destroy(&gameObject());
    }
    engine::GameObject* button = engine::GameObject::Find("Freecoinsvid");
    controller = button ? button->GetComponent<RewardedAdsButton>() : nullptr;
}

RewardedAdsButton* AdMobInitializer::Controller() {
    // The lookup by name runs only when the cached handle is empty. The result is still null in a
    // scene without the button, so callers must check it.
    if (!controller) {
        engine::GameObject* button = engine::GameObject::Find("Freecoinsvid");
        controller = button ? button->GetComponent<RewardedAdsButton>() : nullptr;
    }
    return controller.get();
}

// False until AdmobStart has created the advert, so it can be asked at any time.
bool AdMobInitializer::RewardedLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }
bool AdMobInitializer::InterstitialLoaded() const { return interstitialAd && interstitialAd->IsLoaded(); }

void AdMobInitializer::AdmobStart() {
    initialized = true;
    engine::AdvertServiceSettings service;
    service.serviceUrl = AdvertServiceUrl();
    service.presenter = ShowAdvertPanel;
    engine::MobileAds::Initialize(std::move(service), [] {});

    interstitialAd = std::make_unique<engine::InterstitialAd>(InterstitialUnitId());
    interstitialAd->LoadAd();

    rewardedAd = std::make_unique<engine::RewardedAd>(RewardedUnitId());
    // The handlers reach this component through a handle: it may be gone when an answer comes.
    engine::Ref<AdMobInitializer> self(this);
    // All handlers are attached before LoadAd at the end, so no answer can arrive without one.
    rewardedAd->OnAdLoaded = [] { engine::Log::Write("HandleRewardedAdLoaded event received"); };
    rewardedAd->OnAdFailedToLoad = [](const std::string& message) {
        engine::Log::Write("HandleRewardedAdFailedToLoad event received with message: " + message);
    };
    rewardedAd->OnAdOpening = [] { engine::Log::Write("HandleRewardedAdOpening event received"); };
    rewardedAd->OnAdFailedToShow = [](const std::string& message) {
        engine::Log::Write("HandleRewardedAdFailedToShow event received with message: " + message);
    };
    rewardedAd->OnUserEarnedReward = [self](const std::string& type, double amount) {
        // Either the component or the button may be gone by now; the event is then only logged and
        // no reward is given here.
        if (self)
            if (RewardedAdsButton* button = self->Controller()) button->RewardPlayer();
        // The amount is cut to a whole number for the log only, 2.9 becoming 2; RewardPlayer isn't
        // given it.
        engine::Log::Write("HandleRewardedAdRewarded event received for " + std::to_string(static_cast<int>(amount)) +
                           " " + type);
    };
    rewardedAd->OnAdClosed = [self] {
        engine::Log::Write("HandleRewardedAdClosed event received");
        if (self)
            if (RewardedAdsButton* button = self->Controller()) button->CancelledAd();
    };
    rewardedAd->LoadAd();
}

}  // namespace kestrune
