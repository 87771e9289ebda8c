// Where the HUD's explanations and the browser's empty-list line are drawn, measured as a player meets
// them: at 1280 × 720 on a desktop and on 16:9 and 19.5:9 phones, in both languages, each new element
// shown with the longest text it can carry lies inside the screen, its text fits its box, and it
// covers no control, label or picture of the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Font.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "src/arena/MatchHud.h"
#include "src/frontend/SceneIndexes.h"
#include "src/frontend/ServersSelect.h"
#include "src/match/MatchFeedback.h"
#include "src/match/NetworkManager.h"
#include "src/match/ResultsCard.h"
#include "src/match/TakenVehicles.h"
#include "src/profile/CustomFunctions.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

// Climbs from the object itself up through its parents, so a root counts as within itself and
// naming a card also covers all that hangs under it. With no roots the answer is false.
bool Within(const engine::GameObject& o, const std::vector<engine::GameObject*>& roots) {
    for (const engine::GameObject* root : roots)
        for (const engine::Transform* t = &o.transform(); t; t = t->parent())
            if (&t->gameObject() == root) return true;
    return false;
}

// The screen box of a control turned about its own centre by its parent's turn (the damage arc).
engine::Rect TurnedBox(engine::GameObject& o, float degrees) {
    // The turn is worked out on the corners alone and the object is not touched, so one placement
    // can be measured at many angles. Without a parent the box turns about its own centre.
    const engine::Rect r = engine::RectOf(o).pixelRect();
    engine::GameObject* pivot = o.transform().parent() ? &o.transform().parent()->gameObject() : nullptr;
    const engine::Vector2 c = pivot ? engine::RectOf(*pivot).pixelRect().center() : r.center();
    const float a = degrees * engine::Mathf::Deg2Rad;
    // Start values far beyond any screen, so the first corner replaces all four.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (engine::Vector2 p : {engine::Vector2{r.xMin(), r.yMin()}, engine::Vector2{r.xMax(), r.yMin()},
                              engine::Vector2{r.xMin(), r.yMax()}, engine::Vector2{r.xMax(), r.yMax()}}) {
        const float dx = p.x - c.x, dy = p.y - c.y;
        // The usual rotation about c. At 90 degrees a corner 10 to the right of c, dx = 10 and dy
        // = 0, lands at dx = 0 and dy = 10.
        const engine::Vector2 q{c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a)};
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    // The upright box around the turned corners, so at a slant it is larger than the shape itself:
    // a 20 by 20 square turned 45 degrees about its centre gives about 28.3 by 28.3. The check is
    // therefore stricter than the drawing.
    return {x0, y0, x1 - x0, y1 - y0};
}

// What else the screen shows: every shown control, label with text and picture outside `mine`.
std::vector<std::pair<engine::GameObject*, engine::Rect>> Others(engine::GameObject& canvas,
                                                                 const std::vector<engine::GameObject*>& mine) {
    // An object with several of these components, such as a button with a picture, is listed once
    // for each. That only repeats a failure message, it does not change the outcome.
    std::vector<std::pair<engine::GameObject*, engine::Rect>> out;
    auto add = [&](engine::Component* c) {
        // Hidden or disabled components are passed over, so the list holds for the moment of the
        // call: show and hide things first, then collect.
        if (!c->isActiveAndEnabled() || Within(c->gameObject(), mine)) return;
        out.emplace_back(&c->gameObject(), engine::RectOf(c->gameObject()).pixelRect());
    };
    for (engine::Selectable* c : canvas.GetComponentsInChildren<engine::Selectable>()) add(c);
    for (engine::Text* c : canvas.GetComponentsInChildren<engine::Text>())
        if (!c->text.empty()) add(c);
    for (engine::Image* c : canvas.GetComponentsInChildren<engine::Image>())
        if (c->sprite.texture) add(c);
    return out;
}

// The box is passed in apart from the object because the turned arc has another box than its own
// rectangle. The text check below still uses the object's own rectangle.
void ExpectClear(const std::string& where, engine::GameObject& o, const engine::Rect& box,
                 const std::vector<std::pair<engine::GameObject*, engine::Rect>>& others, int width, int height) {
    // Half a pixel of slack on each side absorbs rounding in the scaled layout.
    EXPECT_GE(box.xMin(), -0.5f) << where << ": " << o.name;
    EXPECT_GE(box.yMin(), -0.5f) << where << ": " << o.name;
    EXPECT_LE(box.xMax(), width + 0.5f) << where << ": " << o.name;
    EXPECT_LE(box.yMax(), height + 0.5f) << where << ": " << o.name;
    if (auto* text = o.GetComponent<engine::Text>(); text && text->font) {
        // The text is laid out at its font size, which is in the canvas's units, so it is held
        // against the unscaled rectangle and not against screen pixels.
        const engine::Rect units = engine::RectOf(o).rect();
        const engine::Vector2 need = text->font->LayOut(text->text, static_cast<float>(text->fontSize), false).size;
        EXPECT_LE(need.x, units.width) << where << ": \"" << text->text << "\"";
        EXPECT_LE(need.y, units.height) << where << ": \"" << text->text << "\"";
    }
    for (const auto& [other, rect] : others) {
        // Both sides of the shared area must exceed one pixel to count as covering. Neighbours
        // that touch, or share a strip 0.8 wide and 40 high, pass.
        const engine::Rect both = box.Intersect(rect);
        EXPECT_FALSE(both.width > 1 && both.height > 1) << where << ": " << o.name << " covers " << other->name;
    }
}

class FeedbackLayout : public MatchScene {
protected:
    struct Screen {
        int width, height;
        bool handheld;
    };
    // The first two differ only in the device, which tells a fault of the touch layout from one of
    // the screen's size.
    static constexpr Screen screens[] = {{1280, 720, false}, {1280, 720, true}, {2340, 1080, true}};
};

// Builds a fresh match for each of the 3 screens, 2 languages and 2 modes, 12 in all. In each it
// forces every new element on with long texts, then measures them against the rest of the screen
// and against one another.
TEST_F(FeedbackLayout, TheHudsNewElementsStayOnScreenAndClearOfEveryControl) {
    // W is among the widest letters of a proportional font, so a name of them takes about as much
    // room as a name can.
    const std::string longest = "WWWWWWWWWWWWWWWWWWWWWWWW";  // a name cut to 24 bytes
    // Online the HUD also has the timer and the chat; a snapshot brings the match in.
    const std::string snapshot = "2=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0+Bob killed Cid|Ann: hi+-1=4|-2=6|2=4+95";
    for (const Screen& s : screens)
        for (const char* language : {"English", "Chinese"})
            for (bool online : {false, true}) {
                const std::string where = std::string(language) + " " + std::to_string(s.width) + "x" +
                                          std::to_string(s.height) + (s.handheld ? " phone" : " desktop") +
                                          (online ? " online" : " offline");
                SCOPED_TRACE(where);
                engine::World w;
                // Device, screen size and language are set before LoadInto, so that the scene is
                // built for them from the start.
                engine::Platform::SetDeviceType(s.handheld ? engine::DeviceType::Handheld
                                                           : engine::DeviceType::Desktop);
                engine::Screen::SetSize(s.width, s.height);
                MyPlayerPrefs::SetString("language", language);
                LaunchOptions options = Offline(2);
                if (online) {
                    options.offline = false;
                    // Not a usable address: no server is to answer, and the calls below hand the
                    // manager its data directly.
                    options.connect = "no server/here";
                    options.name = "Ann";
                }
                RecordingDevice* recording = LoadInto(w, options);
                ASSERT_NE(recording, nullptr);
                StepWorld(w, 1);
                if (online) {
                    NetworkManager* manager = FindNetworkManager(w);
                    ASSERT_NE(manager, nullptr);
                    // The id comes first and the snapshot second, the order in which this test
                    // brings the match in.
                    manager->ReceivedId(2, 0, 0);
                    manager->UpdatePlayers(snapshot);
                }
                // A few frames for the HUD to take in the match before its texts are overwritten.
                // The world is not stepped again after this, so what is set below stays as it is
                // until measured.
                StepWorld(w, 3);
                auto found = w.FindObjectsOfType<MatchFeedback>();
                ASSERT_EQ(found.size(), 1u);
                MatchFeedback& f = *found[0];
                const bool chinese = std::string(language) == "Chinese";
                // Every element at once, with the widest texts it shows.
                DamageSource source;
                source.kind = DamageSource::Kind::Shot;
                source.attackerName = longest;
                source.weapon = "Mounted Gun";
                f.deathText->text = MatchFeedback::DeathLine(source, true, chinese);
                // Has to come after the text is assigned, since it fits the text it finds there.
                MatchFeedback::FitText(*f.deathText, 28);
                f.deathCountdown->text = MatchFeedback::CountdownLine(3.7f, chinese);
                // The label goes through the translation and the number does not, so the width
                // differs by language.
                f.healthText->text = CustomFunctions::TranslateText("Plane") + " 1000";
                f.teamTotals->text = CustomFunctions::TranslateText("Team 1") + "  999 : 999  " +
                                     CustomFunctions::TranslateText("Team 2");
                f.planeReadout->text = chinese ? "速度 90   高度 999" : "Speed 90   Height 999";
                for (engine::Component* c : std::initializer_list<engine::Component*>{
                         f.deathCard.get(), f.deathText.get(), f.deathCountdown.get(), f.hitConfirm.get(),
                         f.healthText.get(), f.healthBar.get(), f.healthFill.get(), f.teamTotals.get(),
                         f.planeReadout.get(), f.damageArc.get()})
                    c->SetEnabled(true);
                f.SetEnabled(false);  // holds what was set for the measure
                // Gives the hit mark a set size, so that the measure does not depend on the state
                // the frames above left it in.
                engine::RectOf(f.hitConfirm->gameObject()).sizeDelta = {44, 44};
                auto* taken = w.FindObjectsOfType<TakenVehicles>()[0];
                // Switched off like the feedback above, so that the component does not decide for
                // itself whether the notice shows.
                taken->SetEnabled(false);
                ASSERT_TRUE(taken->takenNotice);
                taken->takenNotice->SetActive(true);  // where the get-in button, hidden now, would be
                // The results with the widest lines they carry, and online the banner over them.
                auto* results = w.FindObjectsOfType<ResultsCard>()[0];
                results->SetEnabled(false);
                results->title->text = CustomFunctions::TranslateText("Draw match") + "   999 : 999";
                std::string standings;
                // Counts from 1 because the number is printed as the rank. The last line gets no
                // line break, which could otherwise add an empty line to the measured height.
                for (int i = 1; i <= ResultsCard::standingsShown; ++i)
                    standings += std::to_string(i) + ".  (" + CustomFunctions::TranslateText("You") + ") " + longest +
                                 "   999" + (i < ResultsCard::standingsShown ? "\n" : "");
                results->standings->text = standings;
                results->own->text = ResultsCard::OwnLine(99, 99, 999, 9999, !online, chinese);
                // Called once title, standings and own line all hold their final text, since
                // fitting depends on what they say.
                results->FitTexts();
                for (engine::Component* c : std::initializer_list<engine::Component*>{
                         results->card.get(), results->title.get(), results->standings.get(), results->own.get()})
                    c->SetEnabled(true);
                // Shown offline only; the checks below measure it only in that case.
                results->continueButton->gameObject().SetActive(!online);
                if (online) {
                    NetworkManager* manager = FindNetworkManager(w);
                    // Below zero the match is over and the countdown with the result banner is on.
                    manager->gameTimer = -10;
                    // With no more frames to move it, the banner is placed by hand at the middle
                    // of the screen: (1170, 540) on the 2340 by 1080 phone.
                    manager->Hud().gameFinishedImage->transform().SetPosition(
                        {static_cast<float>(s.width) / 2, static_cast<float>(s.height) / 2, 0});
                    if (auto* label = manager->Hud()
                                          .gameFinishedImage->transform()
                                          .GetChild(0)
                                          ->gameObject()
                                          .GetComponent<engine::Text>())
                        label->text = CustomFunctions::TranslateText("Draw match");
                }

                engine::GameObject* canvas = engine::GameObject::Find("Canvas");
                ASSERT_NE(canvas, nullptr);
                // Only the outermost objects are listed, as Within takes in their children. A
                // measured element that is neither here nor under one of these would land in the
                // others and be reported as covering itself.
                const std::vector<engine::GameObject*> mine = {
                    &f.deathCard->gameObject(),    &f.hitConfirm->gameObject(), f.damageArcPivot.get(),
                    &f.healthText->gameObject(),   &f.healthBar->gameObject(),  &f.teamTotals->gameObject(),
                    &f.planeReadout->gameObject(), taken->takenNotice.get(),    &results->card->gameObject()};
                // Collected after everything above was shown, hidden or moved, so the online list
                // includes the result banner.
                const auto others = Others(*canvas, mine);
                // Shots and harm do nothing in the countdown, when the result banner is up: the hit
                // mark and the arc never meet it.
                auto inPlay = others;
                // Matches names that begin with "GameResult". Only the copy loses them: the cards
                // and readouts are still held against the banner.
                std::erase_if(inPlay, [](const auto& o) { return o.first->name.rfind("GameResult", 0) == 0; });
                // The texts inside the cards are measured one by one as well, because ExpectClear
                // checks the fit of a text only on the object that carries it.
                for (engine::GameObject* o :
                     {&f.deathCard->gameObject(), &f.deathText->gameObject(), &f.deathCountdown->gameObject(),
                      &f.healthText->gameObject(), &f.healthBar->gameObject(), &f.teamTotals->gameObject(),
                      &f.planeReadout->gameObject(), taken->takenNotice.get(),
                      &taken->takenNotice->transform().GetChild(0)->gameObject(), &results->card->gameObject(),
                      &results->title->gameObject(), &results->standings->gameObject(), &results->own->gameObject()})
                    ExpectClear(where, *o, engine::RectOf(*o).pixelRect(), others, s.width, s.height);
                if (!online)
                    ExpectClear(where, results->continueButton->gameObject(),
                                engine::RectOf(results->continueButton->gameObject()).pixelRect(), others, s.width,
                                s.height);
                ExpectClear(where, f.hitConfirm->gameObject(), engine::RectOf(f.hitConfirm->gameObject()).pixelRect(),
                            inPlay, s.width, s.height);
                // The arc turns all the way round the sight.
                for (float degrees = 0; degrees < 360; degrees += 22.5f)
                    ExpectClear(where + " arc at " + std::to_string(static_cast<int>(degrees)),
                                f.damageArc->gameObject(), TurnedBox(f.damageArc->gameObject(), degrees), inPlay,
                                s.width, s.height);
                // Nor do they cover one another; the arc is left out: it goes when the card comes.
                for (std::size_t i = 0; i < mine.size(); ++i)
                    for (std::size_t j = i + 1; j < mine.size(); ++j) {
                        // The list of others leaves out all of `mine`, so overlaps among them show
                        // only here. Nine elements make 36 pairs, and skipping the 8 with the arc
                        // leaves 28.
                        if (mine[i] == f.damageArcPivot.get() || mine[j] == f.damageArcPivot.get()) continue;
                        const engine::Rect both =
                            engine::RectOf(*mine[i]).pixelRect().Intersect(engine::RectOf(*mine[j]).pixelRect());
                        EXPECT_FALSE(both.width > 1 && both.height > 1) << mine[i]->name << " and " << mine[j]->name;
                    }
            }
}

// Holds the notice to the same rules as the HUD's elements, on each screen and in both languages,
// with two different lines in the same loaded scene.
TEST_F(FeedbackLayout, TheBrowsersEmptyListLineFitsTheListArea) {
    for (const Screen& s : screens)
        for (const char* language : {"English", "Chinese"}) {
            const std::string where = std::string(language) + " " + std::to_string(s.width) + "x" +
                                      std::to_string(s.height) + (s.handheld ? " phone" : " desktop");
            SCOPED_TRACE(where);
            engine::World w;
            engine::Platform::SetDeviceType(s.handheld ? engine::DeviceType::Handheld : engine::DeviceType::Desktop);
            engine::Screen::SetSize(s.width, s.height);
            MyPlayerPrefs::SetString("language", language);
            // The preferences are written before the scene loads, so the browser finds them when
            // it starts.
            MyPlayerPrefs::SetInt("watchedTutorial", 1);
            MyPlayerPrefs::SetString("savedServers", "");
            RegisterGame(w);
            ASSERT_TRUE(w.LoadSceneNow(serverBrowserSceneIndex));
            // One frame for the browser to start, before its notice is looked up.
            w.Step(0.02f);
            auto* browser = engine::GameObject::Find("ServerBrowser")->GetComponent<ServersSelect>();
            ASSERT_TRUE(browser->listNotice);
            for (const char* line :
                 {"No answer from the server list at 255.255.255.255:65535", "No servers in this region"}) {
                std::string text = CustomFunctions::TranslateText(line);
                // The translation is looked up by the line with {host} in it, so the address goes
                // in afterwards. The 6 is the length of "{host}", and the address is the longest
                // an IPv4 address with a port can be, 21 characters.
                if (std::string(line).find("255") != std::string::npos) {
                    text = CustomFunctions::TranslateText("No answer from the server list at {host}");
                    text.replace(text.find("{host}"), 6, "255.255.255.255:65535");
                }
                browser->listNotice->text = text;
                browser->listNotice->SetEnabled(true);
                // Unlike the HUD test, this one lets a frame pass after the text is set and
                // measures what is there then.
                w.Step(0.02f);
                engine::GameObject& o = browser->listNotice->gameObject();
                // The notice itself is left out of the others, or it would be found to cover
                // itself.
                ExpectClear(where, o, engine::RectOf(o).pixelRect(), Others(*engine::GameObject::Find("Canvas"), {&o}),
                            s.width, s.height);
            }
        }
}

}  // namespace
}  // namespace kestrune::test
