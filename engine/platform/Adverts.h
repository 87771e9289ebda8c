#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/util/Result.h"

namespace engine {

class World;

enum class AdvertKind { Rewarded, Interstitial };

// One advert as the advertising service answers it for a unit id.
struct AdvertContent {
    AdvertKind kind = AdvertKind::Rewarded;
    std::string title;
    std::string text;
    // Optional wordings for a Chinese-speaking player; empty: the English ones.
    std::string titleChinese;
    std::string textChinese;
    float duration = 0;   // seconds the advert runs
    std::string picture;  // which of the game's pictures it shows, named by the game
    std::string rewardType = "coins";
    double rewardAmount = 1;
};

// The service's answer: a JSON object {"kind": "rewarded" | "interstitial", "title", "text",
// "duration" (1 to 60 seconds), "picture", and optionally "titleChinese", "textChinese" and
// "reward": {"type", "amount"}}. Anything else is an error that says what was wrong.
Result<AdvertContent, std::string> ParseAdvertAnswer(std::string_view body);

// The longest answer read; a longer one is refused.
inline constexpr std::size_t longestAdvertAnswer = 16 * 1024;

// A unit id goes into the request's path: 1 to 64 letters, digits, '-', '_' and '.', never only dots,
// so that no id can step up the path, add a query or break the request line.
bool IsAdvertUnitId(std::string_view unitId);

// Shows a loaded advert full screen; calls finished exactly once, with true when it ran to its end and
// false when the player closed it early. Supplied by the program (the game draws its own panel).
using AdvertPresenter =
    std::function<void(World& world, const AdvertContent& content, std::function<void(bool ranToEnd)> finished)>;

// The advertising service of this platform: house adverts from the game's web service, one GET of
// serviceUrl + "/ads/" + unit id per request.
struct AdvertServiceSettings {
    std::string serviceUrl;  // "http://host:port"
    std::chrono::milliseconds timeout{5000};
    AdvertPresenter presenter;
};

class MobileAds {
public:
    // Takes the settings for the adverts created from now on; the completion runs before returning.
    static void Initialize(AdvertServiceSettings settings, const std::function<void()>& onInitComplete);
    static const AdvertServiceSettings& settings();
    static bool initialized();
    // Forgets the settings (tests).
    static void Reset();
};

// One advert of a unit: requested, then shown once. Events run on the main thread, in the order they
// happen: loaded or failed to load after a request; opening, then earned reward (a rewarded advert
// that ran to its end) and closed after a show, or failed to show. Destroying the advert drops its
// request and its events; a panel on screen stays and closes by itself.
class AdvertUnit {
public:
    AdvertUnit(AdvertKind kind, std::string unitId);
    ~AdvertUnit();
    AdvertUnit(const AdvertUnit&) = delete;
    AdvertUnit& operator=(const AdvertUnit&) = delete;

    std::function<void()> OnAdLoaded;
    std::function<void(const std::string& message)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void(const std::string& message)> OnAdFailedToShow;
    std::function<void(const std::string& type, double amount)> OnUserEarnedReward;
    std::function<void()> OnAdClosed;

    // Requests an advert from the service of the current world (a default request).
    void LoadAd();
    bool IsLoaded() const;
    bool IsShowing() const;
    void Show();

    AdvertKind kind() const;
    const std::string& unitId() const;
    // The loaded advert's content (meaningful while IsLoaded or IsShowing).
    const AdvertContent& content() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

class RewardedAd final : public AdvertUnit {
public:
    explicit RewardedAd(std::string unitId) : AdvertUnit(AdvertKind::Rewarded, std::move(unitId)) {}
};

class InterstitialAd final : public AdvertUnit {
public:
    explicit InterstitialAd(std::string unitId) : AdvertUnit(AdvertKind::Interstitial, std::move(unitId)) {}
};

}  // namespace engine
