#include "engine/platform/Adverts.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/net/Http.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

constexpr float shortestAdvert = 1;
constexpr float longestAdvert = 60;
constexpr std::size_t longestTitle = 200;
constexpr std::size_t longestText = 1000;
constexpr std::size_t longestPicture = 64;
constexpr std::size_t longestUnitId = 64;
constexpr std::size_t longestAnswer = 16 * 1024;

struct ServiceState {
    std::optional<AdvertServiceSettings> settings;
};

ServiceState& Service() {
    static ServiceState state;
    return state;
}

using nlohmann::json;

// A string member no longer than `limit`; absent is allowed only when not required.
std::optional<std::string> Text(const json& root, const char* key, std::size_t limit, bool required,
                                std::string& error) {
    auto it = root.find(key);
    if (it == root.end()) {
        if (required) error = std::string("no ") + key;
        return required ? std::nullopt : std::optional<std::string>(std::string());
    }
    if (!it->is_string()) {
        error = std::string(key) + " is not a text";
        return std::nullopt;
    }
    std::string value = it->get<std::string>();
    if (value.size() > limit) {
        error = std::string(key) + " is too long";
        return std::nullopt;
    }
    return value;
}

bool IsPictureName(std::string_view name) {
    if (name.size() > longestPicture) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

Result<AdvertContent, std::string> ParseAdvertAnswer(std::string_view body) {
    if (body.size() > longestAnswer) return std::string("answer too long");
    const json root = json::parse(body.begin(), body.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::string("answer is not a JSON object");
    AdvertContent content;
    std::string error;
    auto kind = Text(root, "kind", 32, true, error);
    if (!kind) return error;
    if (*kind == "rewarded")
        content.kind = AdvertKind::Rewarded;
    else if (*kind == "interstitial")
        content.kind = AdvertKind::Interstitial;
    else
        return std::string("unknown kind");
    auto title = Text(root, "title", longestTitle, true, error);
    auto text = title ? Text(root, "text", longestText, true, error) : std::nullopt;
    auto titleChinese = text ? Text(root, "titleChinese", longestTitle, false, error) : std::nullopt;
    auto textChinese = titleChinese ? Text(root, "textChinese", longestText, false, error) : std::nullopt;
    auto picture = textChinese ? Text(root, "picture", longestPicture, false, error) : std::nullopt;
    if (!picture) return error;
    if (!IsPictureName(*picture)) return std::string("picture is not a picture name");
    content.title = std::move(*title);
    content.text = std::move(*text);
    content.titleChinese = std::move(*titleChinese);
    content.textChinese = std::move(*textChinese);
    content.picture = std::move(*picture);

    auto duration = root.find("duration");
    if (duration == root.end() || !duration->is_number()) return std::string("no duration");
    const double seconds = duration->get<double>();
    // NaN fails both comparisons, so it is refused too.
    if (!(seconds >= shortestAdvert && seconds <= longestAdvert)) return std::string("duration out of range");
    content.duration = static_cast<float>(seconds);

    if (auto reward = root.find("reward"); reward != root.end()) {
        if (!reward->is_object()) return std::string("reward is not an object");
        auto type = Text(*reward, "type", 32, false, error);
        if (!type) return error;
        if (!type->empty()) content.rewardType = *type;
        if (auto amount = reward->find("amount"); amount != reward->end()) {
            if (!amount->is_number() || !std::isfinite(amount->get<double>()) || amount->get<double>() < 0)
                return std::string("reward amount is not a number");
            content.rewardAmount = amount->get<double>();
        }
    }
    return content;
}

bool IsAdvertUnitId(std::string_view unitId) {
    if (unitId.empty() || unitId.size() > longestUnitId) return false;
    bool onlyDots = true;
    for (char c : unitId) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed) return false;
        onlyDots = onlyDots && c == '.';
    }
    return !onlyDots;
}

void MobileAds::Initialize(AdvertServiceSettings settings, const std::function<void()>& onInitComplete) {
    Service().settings = std::move(settings);
    if (onInitComplete) onInitComplete();
}

const AdvertServiceSettings& MobileAds::settings() {
    static const AdvertServiceSettings none;
    return Service().settings ? *Service().settings : none;
}

bool MobileAds::initialized() { return Service().settings.has_value(); }

void MobileAds::Reset() { Service().settings.reset(); }

struct AdvertUnit::State {
    enum class Phase { Idle, Loading, Loaded, Showing, Done };
    AdvertUnit* owner = nullptr;  // null once the advert is destroyed: its events are dropped
    AdvertKind kind;
    std::string unitId;
    Phase phase = Phase::Idle;
    AdvertContent content;
    HttpRequest request;

    void FailToLoad(const std::string& message) {
        phase = Phase::Idle;
        if (owner && owner->OnAdFailedToLoad) owner->OnAdFailedToLoad(message);
    }

    void Answer(const HttpResponse& response) {
        if (!response.ok()) return FailToLoad(response.error);
        if (response.statusCode != 200)
            return FailToLoad("no advert (status " + std::to_string(response.statusCode) + ")");
        auto parsed = ParseAdvertAnswer(response.body);
        if (!parsed) return FailToLoad("bad answer: " + parsed.error());
        if (parsed->kind != kind) return FailToLoad("bad answer: an advert of the other kind");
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
    state->owner = nullptr;
    state->request.Cancel();
}

void AdvertUnit::LoadAd() {
    if (state->phase == State::Phase::Loading || state->phase == State::Phase::Showing) return;
    state->request.Cancel();
    state->phase = State::Phase::Loading;
    // Hold the state: a handler may destroy this advert.
    std::shared_ptr<State> s = state;
    World* world = World::current();
    const AdvertServiceSettings& service = MobileAds::settings();
    if (!world || !MobileAds::initialized() || service.serviceUrl.empty())
        return s->FailToLoad("no advertising service");
    if (!IsAdvertUnitId(s->unitId)) return s->FailToLoad("invalid unit id");
    HttpOptions options;
    options.timeout = service.timeout;
    options.maxBodyBytes = longestAnswer;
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
    s->phase = State::Phase::Showing;
    if (OnAdOpening) OnAdOpening();
    if (!s->owner) return;
    std::weak_ptr<State> weak = s;
    presenter(*world, s->content, [weak](bool ranToEnd) {
        auto locked = weak.lock();
        if (!locked || locked->phase != State::Phase::Showing) return;
        locked->phase = State::Phase::Done;
        // Only a rewarded advert that ran to its end earns its reward; the close always follows.
        if (ranToEnd && locked->kind == AdvertKind::Rewarded && locked->owner && locked->owner->OnUserEarnedReward)
            locked->owner->OnUserEarnedReward(locked->content.rewardType, locked->content.rewardAmount);
        if (locked->owner && locked->owner->OnAdClosed) locked->owner->OnAdClosed();
    });
}

}  // namespace engine
