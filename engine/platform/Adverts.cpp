/*
 * Keeps one process-wide set of service settings and takes each advert from request to close.
 * LoadAd sends a GET, and the answer must pass ParseAdvertAnswer before the advert counts as
 * loaded; Show then hands the content to the presenter, whose callback reports the end. The
 * working data sits in a shared State that callbacks hold weakly, so late ones find nothing once
 * the advert is gone. MobileAds::Initialize has to come before LoadAd, or the load fails.
 */
#include "engine/platform/Adverts.h"

#include <optional>

#include "engine/net/Http.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

struct ServiceState {
    std::optional<AdvertServiceSettings> settings;
};

ServiceState& Service() {
    static ServiceState state;
    return state;
}

}  // namespace

void MobileAds::Initialize(AdvertServiceSettings settings, const std::function<void()>& onInitComplete) {
    // Stored before the completion runs, so the completion can already load adverts.
    Service().settings = std::move(settings);
    if (onInitComplete) onInitComplete();
}

const AdvertServiceSettings& MobileAds::settings() {
    static const AdvertServiceSettings none;
    // The reference points into the stored settings, so it must not be kept past a Reset.
    return Service().settings ? *Service().settings : none;
}

bool MobileAds::initialized() { return Service().settings.has_value(); }

void MobileAds::Reset() { Service().settings.reset(); }

// Held by shared_ptr so that a method can keep it alive while a handler destroys the advert. Idle
// covers both a new advert and a failed load; Done follows the close. Either can be loaded again.
struct AdvertUnit::State {
    enum class Phase { Idle, Loading, Loaded, Showing, Done };
    AdvertUnit* owner = nullptr;  // null once the advert is destroyed: its events are dropped
    AdvertKind kind;
    std::string unitId;
    Phase phase = Phase::Idle;
    AdvertContent content;
    HttpRequest request;

    void FailToLoad(const std::string& message) {
        // Set before the handler runs, so the handler may call LoadAd again at once.
        phase = Phase::Idle;
        if (owner && owner->OnAdFailedToLoad) owner->OnAdFailedToLoad(message);
    }

    void Answer(const HttpResponse& response) {
        if (!response.ok()) return FailToLoad(response.error);
        if (response.statusCode != 200)
            return FailToLoad("no advert (status " + std::to_string(response.statusCode) + ")");
        auto parsed = ParseAdvertAnswer(response.body);
        if (!parsed) return FailToLoad("bad answer: " + parsed.error());
        // A rewarded unit answered with an interstitial fails here, so content never disagrees
        // with the kind asked for.
        if (parsed->kind != kind) return FailToLoad("bad answer: an advert of the other kind");
        // Replaced only after every check has passed; a failed load leaves the earlier content in
        // place, though no longer marked as loaded.
        content = std::move(*parsed);
        phase = Phase::Loaded;
        if (owner && owner->OnAdLoaded) owner->OnAdLoaded();
    }
};

AdvertUnit::AdvertUnit(AdvertKind kind, std::string unitId) : state(std::make_shared<State>()) {
    state->owner = this;
    state->kind = kind;
    state->unitId = std::move(unitId);
}

AdvertUnit::~AdvertUnit() {
    // Cleared before the cancel, so an event raised from here on finds no owner to call.
    state->owner = nullptr;
    state->request.Cancel();
}

void AdvertUnit::LoadAd() {
    // A request under way or an advert on screen makes this call do nothing. A loaded advert may
    // be requested anew and stops being loaded meanwhile.
    if (state->phase == State::Phase::Loading || state->phase == State::Phase::Showing) return;
    state->request.Cancel();
    state->phase = State::Phase::Loading;
    // Hold the state: a handler may destroy this advert.
    std::shared_ptr<State> s = state;
    World* world = World::current();
    const AdvertServiceSettings& service = MobileAds::settings();
    if (!world || !MobileAds::initialized() || service.serviceUrl.empty())
        return s->FailToLoad("no advertising service");
    // Must precede building the address, as the id is pasted into its path unescaped.
    if (!IsAdvertUnitId(s->unitId)) return s->FailToLoad("invalid unit id");
    HttpOptions options;
    options.timeout = service.timeout;
    options.maxBodyBytes = longestAdvertAnswer;
    // The state owns the request, so a callback holding it strongly could keep both alive after
    // the advert is destroyed.
    std::weak_ptr<State> weak = s;
    s->request = HttpGet(
        *world, service.serviceUrl + "/ads/" + s->unitId,
        [weak](const HttpResponse& response) {
            if (auto locked = weak.lock()) locked->Answer(response);
        },
        options);
}

bool AdvertUnit::IsLoaded() const { return state->phase == State::Phase::Loaded; }
bool AdvertUnit::IsShowing() const { return state->phase == State::Phase::Showing; }
AdvertKind AdvertUnit::kind() const { return state->kind; }
const std::string& AdvertUnit::unitId() const { return state->unitId; }
const AdvertContent& AdvertUnit::content() const { return state->content; }

void AdvertUnit::Show() {
    std::shared_ptr<State> s = state;
    World* world = World::current();
    const AdvertPresenter& presenter = MobileAds::settings().presenter;
    if (s->phase != State::Phase::Loaded || !world || !presenter) {
        if (OnAdFailedToShow) OnAdFailedToShow(s->phase != State::Phase::Loaded ? "not loaded" : "nothing can show it");
        return;
    }
    // Set before OnAdOpening, so a handler that calls Show again gets "not loaded" and one that
    // calls LoadAd changes nothing.
    s->phase = State::Phase::Showing;
    if (OnAdOpening) OnAdOpening();
    // The opening handler destroyed the advert: no panel is shown, and no member of this object
    // may be touched.
    if (!s->owner) return;
    std::weak_ptr<State> weak = s;
    presenter(*world, s->content, [weak](bool ranToEnd) {
        auto locked = weak.lock();
        // A repeated call finds Done, or a later phase, and is ignored, so one show cannot pay its
        // reward twice.
        if (!locked || locked->phase != State::Phase::Showing) return;
        // Changed before the events, so their handlers can load the next advert. The owner is
        // tested again for the close because the reward handler may destroy the advert.
        locked->phase = State::Phase::Done;
        // Only a rewarded advert that ran to its end earns its reward; the close always follows.
        if (ranToEnd && locked->kind == AdvertKind::Rewarded && locked->owner && locked->owner->OnUserEarnedReward)
            locked->owner->OnUserEarnedReward(locked->content.rewardType, locked->content.rewardAmount);
        if (locked->owner && locked->owner->OnAdClosed) locked->owner->OnAdClosed();
    });
}

}  // namespace engine
