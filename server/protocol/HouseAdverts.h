#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The web service's house adverts: the game's own modes and maps, served for the advertising unit ids
// that the configuration names, at GET /ads/<unit id>.
namespace kestrune::server {

struct HouseAdvert {
    std::string title;
    std::string text;
    std::string titleChinese;
    std::string textChinese;
    std::string picture;  // a picture of the game: "map0" … "map4", "mode0", "mode1"
};

struct AdvertUnit {
    std::string id;
    std::string kind;  // "rewarded" or "interstitial"
    double duration = 5;
};

struct AdvertConfig {
    std::vector<AdvertUnit> units;
    std::vector<HouseAdvert> adverts;
};

// The game's two units and one advert per map and per mode.
AdvertConfig DefaultAdverts();
// {"units": [{"id", "kind", "duration"}], "adverts": [{"title", "text", "titleChinese", "textChinese",
// "picture"}]}; a key left out keeps the value in `config`. Throws std::exception with the reason.
void ReadAdverts(const nlohmann::json& object, AdvertConfig& config);
// The JSON answer for a unit id, the advert taken in turn by `pick`; nothing for a unit not configured
// or with no adverts.
std::optional<std::string> AdvertAnswer(const AdvertConfig& config, std::string_view unitId, std::uint64_t pick);

}  // namespace kestrune::server
