// The advertising service's answers and unit ids: plain text checks, fuzzed on their own.
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/platform/Adverts.h"

namespace engine {

namespace {

constexpr float shortestAdvert = 1;
constexpr float longestAdvert = 60;
constexpr std::size_t longestTitle = 200;
constexpr std::size_t longestText = 1000;
constexpr std::size_t longestPicture = 64;
constexpr std::size_t longestUnitId = 64;

using nlohmann::json;

// A string member no longer than `limit`; absent is allowed only when not required.
std::optional<std::string> Text(const json& root, const char* key, std::size_t limit, bool required,
                                std::string& error) {
    // Callers pass a value already known to be a JSON object, so the lookup is by member name.
    auto it = root.find(key);
    if (it == root.end()) {
        if (required) error = std::string("no ") + key;
        // An absent optional member becomes an empty string, so it looks the same as one sent
        // empty; nullopt is kept for errors, and then error is filled.
        return required ? std::nullopt : std::optional<std::string>(std::string());
    }
    if (!it->is_string()) {
        error = std::string(key) + " is not a text";
        return std::nullopt;
    }
    std::string value = it->get<std::string>();
    // The size counts UTF-8 bytes, not characters: a title limit of 200 holds 66 Chinese
    // characters of three bytes each.
    if (value.size() > limit) {
        error = std::string(key) + " is too long";
        return std::nullopt;
    }
    return value;
}

// An empty name passes because the loop has nothing to refuse, which is how an answer without a
// picture gets through.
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
    // The length is tested before parsing, so an overlong body costs no parsing work.
    if (body.size() > longestAdvertAnswer) return std::string("answer too long");
    // The last argument turns exceptions off; broken JSON comes back as a discarded value, caught
    // by the next test.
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
    // Each member is read only if the one before it succeeded, so error keeps the first failure
    // and one test of picture covers all five. Without a text, for example, the rest stay nullopt
    // and the answer is "no text".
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
    // The range was checked on the double, before narrowing: 60.00000001 is refused, though as a
    // float it would round to 60.
    content.duration = static_cast<float>(seconds);

    // Without a reward, or with an empty type, the defaults of AdvertContent stand. The reward is
    // read for both kinds of advert.
    if (auto reward = root.find("reward"); reward != root.end()) {
        if (!reward->is_object()) return std::string("reward is not an object");
        auto type = Text(*reward, "type", 32, false, error);
        if (!type) return error;
        if (!type->empty()) content.rewardType = *type;
        if (auto amount = reward->find("amount"); amount != reward->end()) {
            // The type test must come first, since get<double> throws on a text. Zero is an
            // allowed amount.
            if (!amount->is_number() || !std::isfinite(amount->get<double>()) || amount->get<double>() < 0)
                return std::string("reward amount is not a number");
            content.rewardAmount = amount->get<double>();
        }
    }
    return content;
}

bool IsAdvertUnitId(std::string_view unitId) {
    if (unitId.empty() || unitId.size() > longestUnitId) return false;
    // Cleared by the first character that is not a dot: ".." is refused, while "a.." passes.
    bool onlyDots = true;
    for (char c : unitId) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '_' || c == '.';
        if (!allowed) return false;
        onlyDots = onlyDots && c == '.';
    }
    return !onlyDots;
}

}  // namespace engine
