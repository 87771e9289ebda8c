// Server snapshots carried out on the match scene built from the assets, without a server: the
// address is refused, so no transport runs and the test hands the snapshots in itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/Game.h"
#include "src/match/NetworkManager.h"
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

    // The second snapshot fills the record; the damage counts once the spawn protection is over (the
    // first snapshot's start respawned the player at full health).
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

}  // namespace
}  // namespace kestrune
