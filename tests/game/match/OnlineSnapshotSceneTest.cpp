// Server snapshots carried out on the match scene built from the assets, without a server: the
// address is refused, so no transport runs and the test hands the snapshots in itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/log/ControlText.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Screen.h"
#include "engine/render/Font.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/match/NetworkManager.h"
#include "src/match/ResultsCard.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "tests/game/scenes/MatchSceneFixture.h"
#include "tests/protocol/WireFixtures.h"

namespace kestrune {
namespace {

class OnlineSnapshot : public test::MatchScene {
protected:
    void SetUp() override {
        MatchScene::SetUp();
        LaunchOptions o;
        o.headless = true;
        o.connect = "no server/here";
        o.name = "Ann";
        Load(o);
        Step();
        nm->ReceivedId(2, 0, 0);
        nm->player->health = 100;
        nm->player->immuneTimer = 0;
    }
    std::size_t Soldiers() { return world.FindObjectsOfType<SoldierAnimator>().size(); }
};

// The documented example: Bob (id 10, "a" in a record) is replicated, the receiver takes 25 from him.
const std::string example = ReadFixture("wire/example-snapshot.txt");
const std::string withoutBob = "2=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0+|+-1=4|-2=6|2=4+94";

TEST_F(OnlineSnapshot, TheFirstSnapshotStartsThePlayerAndCreatesRemoteSoldiers) {
    EXPECT_TRUE(engine::Log::Contains("refused server address"));
    ASSERT_TRUE(nm->Hud().loadingScreen);
    const std::size_t before = Soldiers();
    nm->UpdatePlayers(example);
    EXPECT_FALSE(nm->firstTime);
    EXPECT_EQ(nm->player->playerId, 2);
    EXPECT_TRUE(engine::Log::Contains("damaged: 25 by Bob"));
    EXPECT_EQ(nm->Hud().timerText->text, "01:35");
    EXPECT_EQ(nm->Hud().messageBox->text, "Bob killed Cid\nAnn: hi");
    EXPECT_EQ(nm->totalScore1, 4);
    EXPECT_EQ(nm->totalScore2, 6);
    ASSERT_NE(nm->FindRecord(10), nullptr);
    SoldierAnimator* bob = nm->FindRecord(10)->player.get();
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(Soldiers(), before + 1);
    EXPECT_EQ(bob->playerId, 10);
    EXPECT_EQ(bob->playerTeam, 0);
    EXPECT_EQ(bob->masterController.get(), nm);
    // Far from the template's place, so it jumps there.
    EXPECT_NEAR((bob->transform().position() - engine::Vector3{5.5f, 0.2f, 7.125f}).magnitude(), 0, 1e-3f);
    Step();
    EXPECT_FALSE(nm->Hud().loadingScreen);

    // The first snapshot's damage waited for the start, whose respawn would have healed it (a
    // frame's healing since).
    EXPECT_NEAR(nm->player->health, 75, 0.5f);
    // The second snapshot fills the record; the damage counts once the spawn protection is over.
    nm->player->immuneTimer = 0;
    nm->player->health = 100;
    nm->UpdatePlayers(example);
    EXPECT_FLOAT_EQ(nm->player->health, 75);
    EXPECT_EQ(nm->FindRecord(10)->playerName, "Bob");
    EXPECT_EQ(bob->attachmentPrefabId, 1);
    EXPECT_TRUE(bob->running);
    // The scoreboard is drawn before the records: the name shows from the next snapshot on.
    nm->UpdatePlayers(example);
    EXPECT_NE(nm->Hud().score1->text.find("Bob"), std::string::npos) << nm->Hud().score1->text;
    // The printed scoreboard follows the server's score list, the own row included.
    const std::string board = ScoreboardText(world);
    EXPECT_NE(board.find("(You) Ann"), std::string::npos) << board;
    EXPECT_NE(board.find("Bob"), std::string::npos) << board;
}

// A kill that arrives before the player has started, in the first snapshot or in a new game's first
// moments, is one death: reported once, played on the victim's own screen, and followed by a respawn.
// The countdown before the game reads on one line at the top, in both languages: wrapped, its clock
// fell onto the team totals below it.
TEST_F(OnlineSnapshot, TheCountdownBeforeTheGameFitsOnTheTimersLine) {
    std::string countdown = example;
    countdown.replace(countdown.rfind("+95"), 3, "+-15");
    for (const char* language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        MyPlayerPrefs::SetString("language", language);
        nm->UpdatePlayers(countdown);
        Step();
        const std::string line = nm->Hud().timerText->text;
        ASSERT_NE(line.find("00:15"), std::string::npos) << line;
        const engine::Text& timer = *nm->Hud().timerText;
        ASSERT_TRUE(timer.font);
        const float width = timer.font->LayOut(line, static_cast<float>(timer.fontSize), timer.bold()).size.x;
        EXPECT_LE(width, engine::RectOf(timer.gameObject()).rect().width) << "\"" << line << "\" is broken over lines";
    }
}

TEST_F(OnlineSnapshot, AKillBeforeTheStartIsOneDeathReportedOnceAndPlayed) {
    const std::string bobKillsAnn =
        "a=5.5=0.2=7.125=-3.5=90=0=1=2|41=1=17=1=0|Ann|2=0=0=0=Bob=0=0+"
        "2=0=0=0=0=0=0=0=0=0=00=0=150|Bob|10=0=0=0=Ann=0=0+|+-1=4|-2=6|2=4|10=6+";
    const std::string quiet =
        "a=5.5=0.2=7.125=-3.5=90=0=1=2|41=1=17=1=0|Ann|2=0=0=0=Bob=0=0+"
        "2=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=Ann=0=0+|+-1=4|-2=6|2=4|10=6+";
    for (const bool newGame : {false, true}) {
        SCOPED_TRACE(newGame ? "at a new game" : "in the first snapshot");
        if (newGame) {
            nm->UpdatePlayers(quiet + "90");
            Step(400);                        // past the spawn protection
            nm->UpdatePlayers(quiet + "-5");  // the countdown to the next game
            Step(10);
        }
        const int deaths = nm->player->counters.deaths;
        nm->UpdatePlayers(bobKillsAnn + "95");
        EXPECT_EQ(nm->latestMessage, "Bob killed Ann");
        EXPECT_EQ(nm->killerId, 10);
        nm->ResetTriggers();  // sent with this tick's state line
        int linesWithTheKill = 0, framesDying = 0;
        bool respawned = false;
        for (int frame = 0; frame < 60 * 7 && !respawned; ++frame) {
            if (frame % 4 == 0) {
                nm->UpdatePlayers(quiet + "94");
                if (nm->killerId == 10 || nm->latestMessage.find("killed") != std::string::npos) ++linesWithTheKill;
                nm->ResetTriggers();
            }
            Step();
            if (nm->player->dying) ++framesDying;
            respawned = framesDying > 0 && !nm->player->dying;
        }
        EXPECT_EQ(linesWithTheKill, 0) << "the kill is reported again";
        EXPECT_GT(framesDying, 60) << "the death did not play";
        EXPECT_TRUE(respawned);
        EXPECT_EQ(nm->player->counters.deaths, deaths + 1);
        EXPECT_FLOAT_EQ(nm->player->health, nm->player->maxHealth);
    }
}

TEST_F(OnlineSnapshot, APlayerMissingFromASnapshotIsRemovedAndComesBackAnew) {
    nm->UpdatePlayers(example);
    Step();
    const engine::Ref<SoldierAnimator> first = nm->FindRecord(10)->player;
    nm->UpdatePlayers(withoutBob);
    EXPECT_NE(nm->FindRecord(10), nullptr);  // the record goes one frame later
    Step(2);
    EXPECT_FALSE(first);
    EXPECT_EQ(nm->FindRecord(10), nullptr);
    EXPECT_TRUE(engine::Log::Contains("remote soldier 10 left"));

    nm->UpdatePlayers(example);
    ASSERT_NE(nm->FindRecord(10), nullptr);
    EXPECT_TRUE(nm->FindRecord(10)->player);
}

TEST_F(OnlineSnapshot, ABrokenSnapshotKeepsWhatCameBeforeTheError) {
    nm->UpdatePlayers(example);
    Step();
    // Bob's record holds weapon 99, which the soldier's list does not have: the record and all after it are dropped.
    nm->UpdatePlayers("a=9=0.2=7=0=0=0=0=0=0=199=1=0=0=0=0=Bob=0=0+|+-1=8|-2=6+60");
    EXPECT_EQ(nm->gameTimer, 60);
    EXPECT_EQ(nm->totalScore1, 8);
    EXPECT_FLOAT_EQ(nm->FindRecord(10)->deltaPosition.x, 5.5f);
    EXPECT_TRUE(engine::Log::Contains("dropped snapshot"));
    Step(2);
    EXPECT_NE(nm->FindRecord(10), nullptr);  // an unfinished pass removes nobody
}

// Online the snapshot names the attacker but not its weapon: the card says who, the summary keeps it.
TEST_F(OnlineSnapshot, ADeathReportedByTheServerNamesTheAttackerWithoutAWeapon) {
    nm->UpdatePlayers(example);
    Step(90);  // the start's respawn is over
    nm->player->immuneTimer = 0;
    nm->player->health = 20;
    nm->UpdatePlayers(example);
    Step();
    ASSERT_TRUE(nm->player->dying);
    auto* card = engine::GameObject::Find("DeathCardText");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetComponent<engine::Text>()->text, "Killed by Bob");
    EXPECT_TRUE(card->GetComponent<engine::Text>()->isActiveAndEnabled());
    EXPECT_EQ(nm->player->counters.killers, std::vector<std::string>{"Bob"});
    EXPECT_EQ(nm->player->lastDamage.attackerId, 10);
}

// When a game ends (the timer turns to the countdown) the results show until the next game starts.
TEST_F(OnlineSnapshot, TheResultsOfAGameShowDuringTheCountdownThatFollowsIt) {
    const std::string game = withoutBob;  // ends in +94: 94 seconds left
    const std::string countdown = withoutBob.substr(0, withoutBob.rfind('+')) + "+-14";
    const std::string next = withoutBob.substr(0, withoutBob.rfind('+')) + "+300";
    nm->UpdatePlayers(game);
    Step(2);
    auto* results = world.FindObjectsOfType<ResultsCard>()[0];
    EXPECT_FALSE(results->shown());
    EXPECT_TRUE(SightPainted() && AmmoPainted()) << "no crosshair or ammunition in the game";
    nm->UpdatePlayers(countdown);
    Step(2);
    ASSERT_TRUE(results->shown()) << "the end of the game shows no results";
    EXPECT_FALSE(SightPainted()) << "the crosshair is drawn over the results";
    EXPECT_FALSE(AmmoPainted()) << "the ammunition is drawn over the results";
    EXPECT_EQ(results->title->text, "Defeat   4 : 6");  // the own team 1 has 4, the other 6
    EXPECT_NE(results->standings->text.find("(You) Ann   4"), std::string::npos) << results->standings->text;
    EXPECT_EQ(results->own->text.find("Coins"), std::string::npos) << "online earns no coins in a game";
    EXPECT_EQ(results->own->text.rfind("Kills ", 0), 0u) << results->own->text;
    EXPECT_FALSE(engine::GameObject::Find("ResultsContinue")) << "online the next game ends the card";
    nm->UpdatePlayers(next);
    Step(2);
    EXPECT_FALSE(results->shown());
    EXPECT_TRUE(SightPainted() && AmmoPainted()) << "the next game has no crosshair or ammunition";
}

// Joining a server in its countdown (a fresh server starts with one) shows no result: the game before
// it was not this player's. The countdown after a game the player took part in shows both the banner
// and the card.
TEST_F(OnlineSnapshot, TheCountdownOnJoiningShowsNoResultOnlyTheOneAfterAPlayedGameDoes) {
    const std::string head = withoutBob.substr(0, withoutBob.rfind('+'));
    auto* results = world.FindObjectsOfType<ResultsCard>()[0];
    engine::Transform& banner = nm->Hud().gameFinishedImage->transform();
    const auto bannerShown = [&] { return banner.position().x < engine::Screen::width(); };
    for (const char* timer : {"+-8", "+-7", "+-1"}) {
        nm->UpdatePlayers(head + timer);
        Step(2);
        EXPECT_FALSE(results->shown()) << timer;
        EXPECT_FALSE(bannerShown()) << timer << ": a result for a game this player never saw";
    }
    nm->UpdatePlayers(head + "+30");
    Step(2);
    EXPECT_FALSE(bannerShown());
    nm->UpdatePlayers(head + "+-14");
    Step(2);
    EXPECT_TRUE(results->shown());
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(results->title->text, "Defeat   4 : 6");
}

// A hostile server's names and feed lines: drawn without their controls (NUL, BEL, ESC, backspace,
// a right-to-left override), written to the log with them escaped, so no line forges another.
TEST_F(OnlineSnapshot, ControlCharactersFromTheServerAreNeitherDrawnNorLoggedRaw) {
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    std::string hostile = replaced(example, "2=0=0=0=Bob=0=0+", "2=0=0=0=B\x07o\x1b[2Jb\xe2\x80\xae=0=0+");
    hostile = replaced(hostile, "Bob killed Cid|Ann: hi", "Bob\x08 killed Cid|Ann: \x1b]0;x\x07hi\nforged");
    nm->UpdatePlayers(hostile);
    Step();
    nm->UpdatePlayers(hostile);
    Step();
    ASSERT_NE(nm->FindRecord(10), nullptr);
    EXPECT_EQ(nm->FindRecord(10)->playerName, "Bo[2Jb");
    EXPECT_EQ(nm->Hud().messageBox->text, "Bob killed Cid\nAnn: ]0;xhiforged") << "one line per entry";
    nm->UpdatePlayers(hostile);
    EXPECT_NE(nm->Hud().score1->text.find("Bo[2Jb"), std::string::npos) << nm->Hud().score1->text;
    // Weapon 99 breaks the record; the whole message goes to the log as it came.
    nm->UpdatePlayers("a=9=0.2=7=0=0=0=0=0=0=199=1=0=0=0=0=B\x07ob\x1b[2J=0=0+|+-1=8|-2=6+60");
    EXPECT_TRUE(engine::Log::Contains("dropped snapshot"));
    for (const std::string& line : engine::Log::Lines())
        EXPECT_FALSE(engine::HasControls(line)) << engine::EscapeControls(line);
}

// Two clients of one side (ids 2 and 4) as a new game starts: each respawns at the same moment and
// sees the other at its old place, the enemy (id 3) where he stands; they must not take one point.
class OnlineNewGame : public test::MatchScene {
protected:
    static std::string Record(int key, engine::Vector3 at, const std::string& name) {
        return std::to_string(key) + "=" + std::to_string(at.x) + "=" + std::to_string(at.y) + "=" +
               std::to_string(at.z) + "=0=90=0=0=0|41=1=17=1=0|" + name + "|2=0=0=0=" + name + "=0=0";
    }
    static std::string Own(int key, const std::string& name) {
        return std::to_string(key) + "=0=0=0=0=0=0=0=0=0=00=0=0=0=0=0=" + name + "=0=0";
    }
    // Plays one client through the start, the end of the game and the next one's start; where its own
    // soldier stands then.
    engine::Vector3 NewGameSpawnOf(int id, engine::Vector3 oldPlace, int mateId, engine::Vector3 mateOldPlace) {
        engine::World w;
        LaunchOptions o;
        o.headless = true;
        o.connect = "no server/here";
        o.name = "Ann";
        o.seed = 5u;
        if (!LoadInto(w, o)) return {};
        NetworkManager* m = FindNetworkManager(w);
        if (!m || !m->player) return {};
        StepWorld(w);
        m->ReceivedId(id, 0, 0);
        const std::string records = Record(mateId, mateOldPlace, "Mate") + "+" + Record(3, {0, 0.05f, 19}, "Foe") +
                                    "+" + Own(id, "Ann") + "+|+-1=4|-2=6|3=4+";
        m->UpdatePlayers(records + "90");
        StepWorld(w, 240);
        m->player->rb->SetPosition(oldPlace);
        m->player->transform().SetPosition(oldPlace);
        m->UpdatePlayers(records + "-5");  // the countdown between games
        StepWorld(w, 10);
        m->UpdatePlayers(records + "95");  // the new game: everyone respawns now
        StepWorld(w, 30);
        return m->player->transform().position();
    }
};

TEST_F(OnlineNewGame, TeamMatesRespawningAtOnceStandApart) {
    const engine::Vector3 annOld{-18, 0.05f, 10}, bobOld{-6, 0.05f, 10};
    const engine::Vector3 ann = NewGameSpawnOf(2, annOld, 4, bobOld);
    const engine::Vector3 bob = NewGameSpawnOf(4, bobOld, 2, annOld);
    EXPECT_GE(engine::Vector3::Distance(ann, bob), 1.5f) << ann << " and " << bob;
    // Both took spawn points away from their old places: it was a respawn.
    EXPECT_GT(engine::Vector3::Distance(ann, annOld), 1.0f);
    EXPECT_GT(engine::Vector3::Distance(bob, bobOld), 1.0f);
}

}  // namespace
}  // namespace kestrune
