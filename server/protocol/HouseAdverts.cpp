/*
 * Supplies the house adverts and answers requests for them as JSON text. An AdvertConfig starts
 * from the built-in lists, ReadAdverts can replace either list from a JSON object, and
 * AdvertAnswer then combines a unit, which gives the kind and duration, with an advert, which
 * gives the texts and picture. Nothing is remembered between answers, so the rotation rests on the
 * caller changing the pick.
 */
#include "server/protocol/HouseAdverts.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune::server {

AdvertConfig DefaultAdverts() {
    AdvertConfig config;
    config.units = {{"kestrune-rewarded", "rewarded", 6}, {"kestrune-interstitial", "interstitial", 4}};
    config.adverts = {
        {"Fight in Shipment!", "Close quarters between the containers. Keep your head down!", "在集装箱开战！",
         "集装箱之间的近距离战斗。小心脑袋！", "map0"},
        {"Fight in Warehouse!", "Fight through the aisles and over the crates.", "在仓库开战！",
         "穿过货架，越过木箱作战。", "map1"},
        {"Fight in Town!", "Streets, roofs and a tank around every corner.", "在小城开战！",
         "街道、屋顶，每个拐角都有坦克。", "map2"},
        {"Fight in Desert!", "Open sand, long sight lines: bring a scope.", "在沙漠开战！",
         "开阔的沙地，视野很远：带上瞄准镜。", "map3"},
        {"Fight in Village!", "Planes overhead, fields and farmhouses below.", "在村庄开战！",
         "头顶有飞机，脚下是田野和农舍。", "map4"},
        {"Team deathmatch tonight", "Two teams, one score. Play online or against bots.", "今晚团战",
         "两支队伍，一个比分。在线或与电脑对战。", "mode0"},
        {"Try TDM (Hard)", "The same fight with less health. Only for the brave.", "挑战团战（困难）",
         "同样的战斗，更少的生命值。勇者专属。", "mode1"},
    };
    return config;
}

// Each list present in the object replaces the old one whole rather than adding to it. The config
// is changed in place, so an exception partway leaves it holding just the entries read so far.
void ReadAdverts(const nlohmann::json& object, AdvertConfig& config) {
    if (!object.is_object()) throw std::invalid_argument("adverts must be an object");
    if (object.contains("units")) {
        config.units.clear();
        for (const nlohmann::json& entry : object.at("units")) {
            AdvertUnit unit;
            // at() throws when the key is missing and get() when the value has another type, so id
            // and kind are required.
            unit.id = entry.at("id").get<std::string>();
            unit.kind = entry.at("kind").get<std::string>();
            if (entry.contains("duration")) unit.duration = entry.at("duration").get<double>();
            if (unit.id.empty()) throw std::out_of_range("every advert unit needs an id");
            if (unit.kind != "rewarded" && unit.kind != "interstitial")
                throw std::out_of_range("an advert unit's kind is rewarded or interstitial");
            // Written as a negated range so that a NaN, which fails both comparisons, is rejected
            // too. A unit without a duration keeps the default of 5 and passes.
            if (!(unit.duration >= 1 && unit.duration <= 60))
                throw std::out_of_range("an advert's duration must be 1-60 seconds");
            config.units.push_back(unit);
        }
    }
    if (object.contains("adverts")) {
        config.adverts.clear();
        for (const nlohmann::json& entry : object.at("adverts")) {
            HouseAdvert advert;
            advert.title = entry.at("title").get<std::string>();
            advert.text = entry.at("text").get<std::string>();
            if (entry.contains("titleChinese")) advert.titleChinese = entry.at("titleChinese").get<std::string>();
            if (entry.contains("textChinese")) advert.textChinese = entry.at("textChinese").get<std::string>();
            if (entry.contains("picture")) advert.picture = entry.at("picture").get<std::string>();
            config.adverts.push_back(advert);
        }
    }
}

std::optional<std::string> AdvertAnswer(const AdvertConfig& config, std::string_view unitId, std::uint64_t pick) {
    const AdvertUnit* unit = nullptr;
    // The loop runs to the end, so when two units share an id the later one is used.
    for (const AdvertUnit& u : config.units)
        if (u.id == unitId) unit = &u;
    // The empty check must come before the remainder below, which would otherwise divide by zero.
    // With the seven default adverts, pick 9 gives index 2, the Town advert.
    if (!unit || config.adverts.empty()) return std::nullopt;
    const HouseAdvert& advert = config.adverts[pick % config.adverts.size()];
    nlohmann::json answer = {
        {"kind", unit->kind},
        {"title", advert.title},
        {"text", advert.text},
        {"titleChinese", advert.titleChinese},
        {"textChinese", advert.textChinese},
        {"duration", unit->duration},
        {"picture", advert.picture},
    };
    // An interstitial answer has no "reward" key at all, so a reader has to test for it.
    if (unit->kind == "rewarded") answer["reward"] = {{"type", "coins"}, {"amount", 1}};
    return answer.dump();
}

}  // namespace kestrune::server
