/*
 * Decides when the end-of-game card appears, what it says and when it goes. The own line is made
 * of differences: MarkGameStart stores the running counters and Fill subtracts them from the
 * current ones, so the mark must be taken before play and not again until the card is filled.
 * Online, LateUpdate compares the timer with the previous frame's to find the start and end of a
 * game. Offline, ShowBeforeLeaving stores a callback that the button or Return takes out and runs.
 * Both paths fill the texts first and then switch the card on through Show.
 */
#include "src/match/ResultsCard.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchHud.h"
#include "src/match/MatchFeedback.h"
#include "src/match/NetworkManager.h"
#include "src/match/Scoreboard.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierAnimator.h"

namespace kestrune {

namespace {

std::string Say(const std::string& english, bool chinese) {
    return chinese ? CustomFunctions::TranslateText(english) : english;
}

}  // namespace

std::vector<ResultsCard::Standing> ResultsCard::Standings(const NetworkManager& m) {
    const ScoreBlocks blocks = m.isSinglePlayer ? TeamBlocks(m.playerInformation) : m.onlineScores;
    std::vector<Standing> out;
    for (const auto& block : blocks)
        for (const auto& [key, value] : block) {
            // The header entries carry team totals; left in, a total would be ranked as if it were
            // a player.
            if (key == teamOneKey || key == teamTwoKey) continue;
            const bool own = key == m.playerId;
            const std::string name = m.ScoreLabel(key);
            // An id without a name is dropped, except the local player's, which keeps its place in
            // the list with an empty name.
            if (name.empty() && !own) continue;
            out.push_back({name, value, own});
        }
    std::stable_sort(out.begin(), out.end(), [](const Standing& a, const Standing& b) { return a.score > b.score; });
    return out;
}

// With 3, 1, 120, 40, coins on and English this gives "Kills 3   Deaths 1   Experience +120
// Coins +40".
std::string ResultsCard::OwnLine(int kills, int deaths, int experience, int coins, bool withCoins, bool chinese) {
    // Appended piece by piece: g++ 12 warns falsely on a chain of + here.
    std::string line = Say("Kills", chinese);
    line.append(" ").append(std::to_string(kills)).append("   ").append(Say("Deaths", chinese));
    line.append(" ").append(std::to_string(deaths)).append("   ").append(Say("Experience", chinese));
    line.append(" +").append(std::to_string(experience));
    if (withCoins) line.append("   ").append(Say("Coins", chinese)).append(" +").append(std::to_string(coins));
    return line;
}

void ResultsCard::Start() {
    chinese = CustomFunctions::IsChinese();
    Show(false, false);
    if (continueButton) {
        ResultsCard* self = this;
        continueButton->onClick.AddListener([self] {
            // The callback is moved out and the member emptied before the call, so a second click
            // finds nothing to run, and a new callback stored during the call is not wiped
            // afterwards.
            if (self->leave) {
                auto go = std::move(self->leave);
                self->leave = {};
                go();
            }
        });
    }
    MarkGameStart();
}

// A counter at 12 here and at 15 when the card is filled is reported as 3.
void ResultsCard::MarkGameStart() {
    NetworkManager* m = manager.get();
    SoldierAnimator* p = m ? m->player.get() : nullptr;
    killsAtStart = p ? p->counters.kills : 0;
    deathsAtStart = p ? p->counters.deaths : 0;
    experienceAtStart = m && m->localData ? m->localData->matchExperience : 0;
    moneyAtStart = m && m->localData ? m->localData->myData.money : 0;
}

void ResultsCard::Show(bool shown, bool withButton) {
    showing = shown;
    // The sight and the ammunition would be drawn through the card.
    if (NetworkManager* m = manager.get()) m->Hud().CoverView(MatchHud::Cover::ResultsCard, shown);
    for (engine::Component* c :
         std::initializer_list<engine::Component*>{card.get(), title.get(), standings.get(), own.get()})
        if (c) c->SetEnabled(shown);
    // The button needs both flags, so online the card comes up without it.
    if (continueButton) continueButton->gameObject().SetActive(shown && withButton);
}

void ResultsCard::Fill(bool offline) {
    NetworkManager* m = manager.get();
    if (!m) return;
    SoldierAnimator* p = m->player.get();
    // Even ids are team one. The verdict is seen from the own side, but the totals stay in team
    // order: with 10 and 20 an odd id reads "Victory!   10 : 20".
    const bool ownTeamOne = m->playerId % 2 == 0;
    const int mine = ownTeamOne ? m->totalScore1 : m->totalScore2;
    const int theirs = ownTeamOne ? m->totalScore2 : m->totalScore1;
    if (title) {
        std::string text = Say(mine > theirs ? "Victory!" : mine < theirs ? "Defeat" : "Draw match", chinese);
        text.append("   ").append(std::to_string(m->totalScore1)).append(" : ").append(std::to_string(m->totalScore2));
        title->text = std::move(text);
    }
    if (standings) {
        std::string text;
        const auto list = Standings(*m);
        for (std::size_t i = 0; i < list.size() && i < standingsShown; ++i) {
            if (i > 0) text += '\n';
            text.append(std::to_string(i + 1)).append(".  ");
            if (list[i].own) text.append("(").append(Say("You", chinese)).append(") ");
            text.append(list[i].name).append("   ").append(std::to_string(list[i].score));
        }
        standings->text = std::move(text);
    }
    if (own) {
        // Without a soldier or profile the figure is 0; subtracting the mark from nothing could
        // show a negative one.
        const int kills = p ? p->counters.kills - killsAtStart : 0;
        const int deaths = p ? p->counters.deaths - deathsAtStart : 0;
        const int experience = m->localData ? m->localData->matchExperience - experienceAtStart : 0;
        const int coins = m->localData ? m->localData->myData.money - moneyAtStart : 0;
        own->text = OwnLine(kills, deaths, experience, coins, offline, chinese);
    }
    // Fitting depends on the text, so it comes after the texts are set.
    FitTexts();
}

void ResultsCard::FitTexts() {
    if (title) MatchFeedback::FitText(*title, 24);
    if (standings) MatchFeedback::FitText(*standings, 15);
    if (own) MatchFeedback::FitText(*own, 16);
}

bool ResultsCard::ShowBeforeLeaving(std::function<void()> then) {
    // Here `then` is neither kept nor run: on false the caller has to leave by itself.
    if (!card || !continueButton) return false;
    leave = std::move(then);
    Fill(true);
    Show(true, true);
    return true;
}

void ResultsCard::LateUpdate() {
    NetworkManager* m = manager.get();
    // Return goes on as Continue does: the keyboard reaches it wherever the window puts the button.
    if (showing && leave && engine::Input::GetKeyDown(engine::KeyCode::Return)) {
        auto go = std::move(leave);
        leave = {};
        go();
        return;
    }
    if (!m || m->isSinglePlayer) return;
    const int timer = m->gameTimer;
    // A game runs while the timer counts down from its length; the countdown to the next is negative.
    if (timer > 0 && lastTimer <= 0) {
        if (showing) Show(false, false);
        MarkGameStart();
    }
    // Zero belongs to neither state: timers 1, 0, -10 on successive frames open the card at -10.
    // As lastTimer starts at 0, a first timer that is already negative passes the first two tests
    // and is left to playedAGame.
    if (timer < 0 && lastTimer >= 0 && m->playedAGame && !m->gameStopped) {
        Fill(false);
        Show(true, false);
    }
    if (m->gameStopped && showing) Show(false, false);
    // Stored last, since both transitions above need the previous frame's value.
    lastTimer = timer;
}

}  // namespace kestrune
