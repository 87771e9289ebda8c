#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Image;
class Text;
class Button;
}  // namespace engine

namespace kestrune {

class NetworkManager;

// The results of a game: the final standings and what the local player did in it. Online it shows
// from the end of a game (the timer turning to the countdown) until the next one starts; offline,
// leaving through the pause popup shows it before the menu, with the experience and coins earned,
// until Continue.
class ResultsCard final : public engine::Component {
public:
    engine::Ref<NetworkManager> manager;
    engine::Ref<engine::Image> card;
    engine::Ref<engine::Text> title, standings, own;
    engine::Ref<engine::Button> continueButton;

    // Players listed in the standings, best first.
    static constexpr int standingsShown = 5;

    void Start() override;
    void LateUpdate() override;

    // Offline: shows the match's results and runs `leave` on Continue. False when there is no card.
    bool ShowBeforeLeaving(std::function<void()> leave);
    bool shown() const { return showing; }
    // Shrinks each line's font until it fits its box: names come from players and may be long.
    void FitTexts();

    struct Standing {
        std::string name;
        int score = 0;
        bool own = false;
    };
    // The players of the score blocks, best first (ties keep their order), with their names.
    static std::vector<Standing> Standings(const NetworkManager& m);
    // The lines of the card, in the language given.
    static std::string OwnLine(int kills, int deaths, int experience, int coins, bool withCoins, bool chinese);

private:
    bool chinese = false;
    bool showing = false;
    int lastTimer = 0;
    // The counters and profile values at the start of the game the card reports.
    int killsAtStart = 0, deathsAtStart = 0, experienceAtStart = 0, moneyAtStart = 0;
    std::function<void()> leave;

    void Fill(bool offline);
    void Show(bool shown, bool withButton);
    void MarkGameStart();
};

}  // namespace kestrune
