// The HUD's explanations on the match scene built from the assets: the death card, the hit marks,
// the damage arc and the health readout, driven by real shots and blasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/match/Map.h"
#include "src/match/MatchFeedback.h"
#include "src/match/MatchSummary.h"
#include "src/match/ResultsCard.h"
#include "src/match/TakenVehicles.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Gun.h"
#include "src/weapons/Hitbox.h"
#include "src/weapons/SoldierWeaponsManager.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

using engine::Vector3;
using Op = uitest::RecordingPainter::Op;

// Gives the world position of the centre of the head or body hitbox, depending on the flag. The
// collider's centre is in the hitbox's own space, hence TransformPoint; a hitbox without a box
// collider gives its origin. With no match the soldier's own position is returned.
Vector3 HeadOf(SoldierAnimator* s, bool head) {
    for (Hitbox* h : s->gameObject().GetComponentsInChildren<Hitbox>()) {
        // For a head any head hitbox will do. For a body it is not enough that the box is no head:
        // it must also be marked as body, so other parts are passed over.
        if (h->isHead != head || (!head && !h->isBody)) continue;
        auto* box = h->GetComponent<engine::BoxCollider>();
        return h->transform().TransformPoint(box ? box->center() : Vector3::zero());
    }
    return s->transform().position();
}

// One shot of the shooter's weapon from a step in front of the victim straight at its head or body.
void Shoot(SoldierAnimator* shooter, SoldierAnimator* victim, bool head) {
    Gun* g = shooter->instantiatedGun.get();
    // These assertions leave this function and not the calling test, which goes on to its own
    // checks.
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->aimAnchor);
    const Vector3 target = HeadOf(victim, head);
    Vector3 towards = shooter->transform().position() - victim->transform().position();
    // Dropping the height difference keeps the shot level, with the muzzle at the target's height.
    // The two soldiers must stand apart horizontally, or there is no direction to shoot from.
    towards.y = 0;
    // Starting 1.2 units from the target means that nothing standing further out between the two
    // soldiers can stop the shot.
    const Vector3 from = target + towards.normalized() * 1.2f;
    // Spread and delay are cleared and at least one bullet is put in the magazine, so the shot
    // leaves now, goes straight and does not depend on what was fired before.
    g->spread = 0;
    g->shootDelay = 0;
    g->magBullets = std::max(g->magBullets, 1);
    g->aimAnchor->transform().SetPosition(from);
    g->aimAnchor->transform().SetRotation(engine::Quaternion::LookRotation(target - from));
    g->ShootAmmo(true);
}

// The match scene with a local player, one chosen enemy and the feedback component at hand. Tests
// call Start once, place the enemy, fire with Shoot and step a frame before reading what was
// painted.
class MatchFeedbackScene : public MatchScene {
protected:
    SoldierAnimator* player = nullptr;
    SoldierAnimator* enemy = nullptr;  // Bot_1, the other team
    MatchFeedback* feedback = nullptr;

    // Loads an offline match and brings it to a still state. The language is stored before
    // loading, so the scene's texts are built in it.
    void Start(const char* language = "English") {
        MyPlayerPrefs::SetString("language", language);
        Load(Offline(2));
        player = nm->player.get();
        ASSERT_NE(player, nullptr);
        Step();
        enemy = nm->FindRecord(1) ? nm->FindRecord(1)->player.get() : nullptr;
        ASSERT_NE(enemy, nullptr);
        feedback =
            world.FindObjectsOfType<MatchFeedback>().empty() ? nullptr : world.FindObjectsOfType<MatchFeedback>()[0];
        ASSERT_NE(feedback, nullptr);
        // The bots stand still (and out of vehicles): the test places and fires them.
        for (const auto& [id, record] : nm->playerInformation)
            if (SoldierAnimator* s = record.player.get()) s->useBotControls = false;
        Step(240);  // past the spawn protection of everyone
        // With no rotation the player's right and ahead are the world's x and z, which PlaceEnemy
        // relies on.
        player->transform().SetRotation(engine::Quaternion::identity());
        Step();
    }
    // Puts the enemy `distance` units from the player in the player's own frame (x right, z ahead).
    void PlaceEnemy(Vector3 offset) {
        // The offset is added along the world axes, so it matches the player's frame only while
        // the player keeps the rotation given in Start.
        const Vector3 at = player->transform().position() + offset;
        enemy->transform().SetPosition(at);
        // The rigidbody holds a position of its own, so it is moved along with the transform to
        // keep the two in agreement.
        if (enemy->rb) enemy->rb->SetPosition(at);
        // Placing the enemy also heals it. A test that wants a weak or a very tough enemy has to
        // set its health after this call.
        enemy->health = enemy->maxHealth;
        Step();
    }
    // Looks for the exact text among the visible text operations of the painted frame, so a text
    // that is set but not painted does not count.
    bool Drawn(const std::string& text) const {
        return std::any_of(Frame().ops.begin(), Frame().ops.end(),
                           [&](const Op& op) { return op.kind == Op::Text && Visible(op) && op.text == text; });
    }
    // The result points at a paint operation of the current frame, or is null when the image was
    // not painted. Callers copy the colour and size they want to compare before stepping on.
    const Op* DrawnTexture(const engine::Image* image) const { return Painted(image); }
    void Blasts(const char* language, const std::string& enemyLine, const std::string& ownLine);
    void ScoreboardOverMap(int width, int height, bool bigMap);
    std::string Countdown() const { return feedback->deathCountdown ? feedback->deathCountdown->text : ""; }
};

TEST_F(MatchFeedbackScene, AShotThatKillsShowsTheKillerItsWeaponAndTheCountdownUntilTheRespawn) {
    Start();
    PlaceEnemy({0, 0, 4});
    ASSERT_TRUE(SightPainted() && AmmoPainted()) << "no crosshair or ammunition to begin with";
    const std::string weapon = enemy->instantiatedGun->gunName;
    // With 1 health left a single body hit kills, and clearing the immunity timer lets the hit
    // count.
    player->health = 1;
    player->immuneTimer = 0;
    Shoot(enemy, player, false);
    Step();
    ASSERT_TRUE(player->dying);
    const std::string line = "Killed by Bot_1 (" + weapon + ")";
    EXPECT_TRUE(Drawn(line)) << feedback->deathText->text;
    EXPECT_FALSE(SightPainted()) << "the crosshair is drawn over the death card";
    EXPECT_FALSE(AmmoPainted()) << "the ammunition is drawn over the death card";
    // The countdown rounds up, and the time left can be just above or just below 3 seconds when it
    // is first read: 3.1 shows 4 and 2.9 shows 3.
    const std::string first = Countdown();
    EXPECT_TRUE(first == "Back in 3" || first == "Back in 4") << first;
    EXPECT_TRUE(Drawn(first));
    Step(60);
    EXPECT_NE(Countdown(), first) << "the countdown does not count";
    // Bounded: the respawn comes within 3.7 s of the death.
    for (int i = 0; i < 400 && player->dying; ++i) Step();
    ASSERT_FALSE(player->dying);
    Step();
    EXPECT_FALSE(Drawn(line)) << "the card outlives the death";
    EXPECT_TRUE(SightPainted()) << "the crosshair stays away after the respawn";
    EXPECT_TRUE(AmmoPainted()) << "the ammunition stays away after the respawn";
    EXPECT_EQ(player->counters.killers, std::vector<std::string>{"Bot_1"});

    // The run's summary lists the killer of each death for the local player only.
    MatchTracker tracker;
    // The tracker and the run facts are fresh, since the killers' names are looked up in the
    // world's soldiers.
    const auto summary = nlohmann::json::parse(MatchSummaryJson(world, tracker, RunFacts{}));
    for (const auto& p : summary["match"]["players"]) {
        // For other players the key must be missing altogether; an empty list would fail too.
        if (p["id"] == 0)
            EXPECT_EQ(p["killers"], nlohmann::json::array({"Bot_1"}));
        else
            EXPECT_FALSE(p.contains("killers")) << p.dump();
    }
}

// A blast at the player's feet from the enemy, then, once it is back, from its own grenade.
void MatchFeedbackScene::Blasts(const char* language, const std::string& enemyLine, const std::string& ownLine) {
    // The name is stored before the match loads, because a death by one's own grenade is checked
    // against it in the list of killers.
    MyPlayerPrefs::SetString("playerName", "Player");
    Start(language);
    // Both blasts run in one match, so the list of killers grows from one death to the next and
    // its last entry is the one to check.
    for (SoldierAnimator* owner : {enemy, player}) {
        SCOPED_TRACE(owner == player ? "own blast" : "enemy blast");
        // Waits out the respawn and the protection after it. The limit of 600 steps lets a player
        // who never comes back fail the test instead of hanging it.
        for (int i = 0; i < 600 && (player->dying || player->immuneTimer > 0); ++i) Step();
        player->health = 5;
        player->immuneTimer = 0;
        engine::GameObject* o = world.Instantiate(MakeExplosionTemplate(100), player->transform().position(),
                                                  engine::Quaternion::identity());
        // Owner and sender are filled in after the object is made but before the next step, so the
        // explosion knows who threw it when it goes off in that step.
        o->GetComponent<Explosion>()->owner = owner;
        o->GetComponent<Explosion>()->sender = owner->playerId;
        Step(2);
        ASSERT_TRUE(player->dying);
        EXPECT_TRUE(Drawn(owner == player ? ownLine : enemyLine)) << feedback->deathText->text;
        EXPECT_EQ(player->counters.killers.back(), owner == player ? "Player" : "Bot_1");
        if (owner == player) {
            EXPECT_FALSE(feedback->damageArc->isActiveAndEnabled()) << "an arc points at oneself";
        }
    }
}

TEST_F(MatchFeedbackScene, BlastsNameTheirThrowerOrTheSoldierItself) {
    Blasts("English", "Blown up by Bot_1", "You blew yourself up");
}

TEST_F(MatchFeedbackScene, BlastsReadInChineseToo) { Blasts("Chinese", "被Bot_1炸死", "你炸死了自己"); }

TEST_F(MatchFeedbackScene, TheLocalPlayersHitsMarkTheSightOneWayForABodyAnotherForAHeadAndAKill) {
    Start();
    PlaceEnemy({0, 0, 6});
    enemy->immuneTimer = 0;
    // So much health keeps the first two hits from killing, so their marks are not taken for the
    // mark of a kill.
    enemy->health = 1000;
    Shoot(player, enemy, false);
    Step();
    const Op* body = DrawnTexture(feedback->hitConfirm.get());
    ASSERT_NE(body, nullptr) << "a body hit leaves no mark";
    // Colour and width are copied because later frames are painted before they are compared.
    const engine::Color bodyColour = body->color;
    const float bodySize = body->rect.width;
    // The old mark must be gone before the next shot, or it could pass for the new one.
    Step(30);
    EXPECT_EQ(DrawnTexture(feedback->hitConfirm.get()), nullptr) << "the mark stays";

    Shoot(player, enemy, true);
    Step();
    const Op* headMark = DrawnTexture(feedback->hitConfirm.get());
    ASSERT_NE(headMark, nullptr);
    const engine::Color headColour = headMark->color;
    EXPECT_NE(headColour.b, bodyColour.b) << "a head hit looks like a body hit";
    Step(30);

    // Now a body shot kills. Its mark has to be wider than that of the plain body hit and differ
    // in green from that of the head hit.
    enemy->health = 1;
    Shoot(player, enemy, false);
    Step();
    const Op* kill = DrawnTexture(feedback->hitConfirm.get());
    ASSERT_NE(kill, nullptr);
    EXPECT_GT(kill->rect.width, bodySize) << "a kill's mark is no larger";
    EXPECT_NE(kill->color.g, headColour.g);
    EXPECT_EQ(player->counters.kills, 1);
}

TEST_F(MatchFeedbackScene, TheDamageArcTurnsTowardTheShooterAndFades) {
    Start();
    struct Case {
        const char* where;
        Vector3 offset;
        float angle;  // counter-clockwise from the top of the screen
    };
    // The angles grow counter-clockwise, so a shooter on the left turns the arc by +90 and one on
    // the right by -90.
    const Case cases[] = {
        {"ahead", {0, 0, 6}, 0}, {"left", {-6, 0, 0}, 90}, {"right", {6, 0, 0}, -90}, {"behind", {0, 0, -6}, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Step(120);  // the last arc is gone
        PlaceEnemy(c.offset);
        // Full health for each direction keeps the damage of the four shots from adding up to a
        // death.
        player->health = player->maxHealth;
        player->immuneTimer = 0;
        Shoot(enemy, player, false);
        Step();
        ASSERT_TRUE(feedback->damageArc->isActiveAndEnabled());
        float z = feedback->damageArcPivot->transform().localEulerAngles().z;
        if (z > 180) z -= 360;
        // The difference is taken around the circle. For a shooter behind, 185 degrees becomes
        // -175 above; against 180 that is 355 apart, plus 360 makes 715, and the remainder by 360
        // is 355. The smaller of 355 and 360 - 355 = 5 is the real error, which is below 12.
        const float off = std::fmod(std::abs(z - c.angle) + 360.0f, 360.0f);
        EXPECT_LT(std::min(off, 360 - off), 12) << z;
        const float alpha = feedback->damageArc->color.a;
        Step(30);
        EXPECT_LT(feedback->damageArc->color.a, alpha) << "the arc does not fade";
    }
    Step(120);
    EXPECT_FALSE(feedback->damageArc->isActiveAndEnabled());
}

TEST_F(MatchFeedbackScene, HealthShowsAsANumberAndABarAndTheTeamTotalsAtTheTop) {
    Start();
    // The number is rounded up, so 0.4 health reads as 1 and a living soldier is not shown with 0.
    EXPECT_TRUE(Drawn(std::to_string(static_cast<int>(std::ceil(player->health)))));
    PlaceEnemy({0, 0, 5});
    player->immuneTimer = 0;
    Shoot(enemy, player, false);
    Step();
    const int shown = static_cast<int>(std::ceil(player->health));
    EXPECT_LT(shown, static_cast<int>(player->maxHealth));
    EXPECT_TRUE(Drawn(std::to_string(shown))) << feedback->healthText->text;
    // The bar uses the exact share of health, not the rounded number beside it.
    EXPECT_NEAR(feedback->healthFill->fillAmount, player->health / player->maxHealth, 0.01f);
    EXPECT_TRUE(
        Drawn("Team 1  " + std::to_string(nm->totalScore1) + " : " + std::to_string(nm->totalScore2) + "  Team 2"))
        << feedback->teamTotals->text;
}

// Splits a text at its line breaks and keeps empty lines, so line numbers stay comparable between
// columns. An empty text gives one empty line, and a break at the end gives an empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

TEST_F(MatchFeedbackScene, TheScoreboardListsKillsAndDeathsBesideEveryName) {
    Start();
    PlaceEnemy({0, 0, 6});
    enemy->immuneTimer = 0;
    enemy->health = 1;
    Shoot(player, enemy, false);
    Step();
    ASSERT_EQ(player->counters.kills, 1);
    // The key is held down rather than tapped, because the board goes away again once it is
    // released.
    input.Press(engine::KeyCode::Tab);
    Step(2);
    ASSERT_TRUE(feedback->scoreKills->isActiveAndEnabled());
    EXPECT_FALSE(feedback->scorePing->isActiveAndEnabled()) << "offline there is no round trip";
    const auto names = Lines(nm->Hud().score1->text);
    const auto kills = Lines(feedback->scoreKills->text);
    const auto deaths = Lines(feedback->scoreDeaths->text);
    // Names, kills and deaths are separate texts that line up by line number alone. A missing or
    // extra line in one of them would put counts beside the wrong name.
    ASSERT_EQ(kills.size(), names.size());
    ASSERT_EQ(deaths.size(), names.size());
    EXPECT_EQ(kills[0], "Kills");
    int checked = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        for (const auto& [id, record] : nm->playerInformation) {
            // The local player's line carries the "(You) " mark and the score label; the others
            // are listed by their plain names.
            const std::string name = id == nm->playerId ? "(You) " + nm->ScoreLabel(id) : record.playerName;
            // Lines that belong to nobody, such as a heading, match no record and are passed over.
            if (names[i] != name || !record.player) continue;
            EXPECT_EQ(kills[i], std::to_string(record.player->counters.kills));
            EXPECT_EQ(deaths[i], std::to_string(record.player->counters.deaths));
            ++checked;
        }
    }
    // Shows that three rows were really compared, as a board whose names match no record would get
    // through the loop unchecked.
    EXPECT_EQ(checked, 3);
    EXPECT_NE(std::find(kills.begin(), kills.end(), "1"), kills.end());
    input.Release(engine::KeyCode::Tab);
    Step(2);
    EXPECT_FALSE(feedback->scoreKills->isActiveAndEnabled());
}

// Tab over an overhead map: every line of the scoreboard that crosses the map is painted after it,
// so the map never hides a name or a count.
void MatchFeedbackScene::ScoreboardOverMap(int width, int height, bool bigMap) {
    // The size is set before the match loads, so the HUD is laid out for this window from the
    // start.
    engine::Screen::SetSize(width, height);
    Start();
    if (bigMap) Tap(engine::KeyCode::M);
    input.Press(engine::KeyCode::Tab);
    Step(2);
    const engine::RawImage* map = (bigMap ? nm->Hud().bigMap : nm->Hud().smallMap).get();
    ASSERT_TRUE(map && map->isActiveAndEnabled());
    ASSERT_TRUE(nm->Hud().score1->isActiveAndEnabled());
    const engine::Rect mapRect = engine::RectOf(map->gameObject()).pixelRect();
    const engine::Rect board = engine::RectOf(nm->Hud().scoreBackground->gameObject()).pixelRect();
    const auto& ops = Frame().ops;
    // Finds the map's paint operation by its place on the screen, allowing less than one pixel of
    // difference in x, y and width.
    const auto mapOp = std::find_if(ops.begin(), ops.end(), [&](const Op& op) {
        return op.kind == Op::Texture && std::abs(op.rect.x - mapRect.x) < 1 && std::abs(op.rect.y - mapRect.y) < 1 &&
               std::abs(op.rect.width - mapRect.width) < 1;
    });
    ASSERT_NE(mapOp, ops.end()) << "the map is not painted";
    int crossing = 0;
    for (auto op = ops.begin(); op != ops.end(); ++op) {
        // Keeps the visible, non-empty texts that overlap both the board and the map. Others
        // cannot show which of the two is on top.
        if (op->kind != Op::Text || !Visible(*op) || op->text.empty() || !board.Overlaps(op->rect) ||
            !mapRect.Overlaps(op->rect))
            continue;
        ++crossing;
        // The operations are in painting order, so a higher index means painted later and
        // therefore on top.
        EXPECT_GT(op - ops.begin(), mapOp - ops.begin()) << "\"" << op->text << "\" is under the map";
    }
    // If no line crossed the map the loop would have checked nothing, so the window size has to
    // make them overlap.
    EXPECT_GT(crossing, 0) << "no scoreboard line crosses the map here";
}

// The window a 1280 x 720 display opens is 1024 x 576: the small map reaches into the scoreboard.
TEST_F(MatchFeedbackScene, TheScoreboardIsPaintedOverTheSmallMapInTheDefaultWindow) {
    ScoreboardOverMap(1024, 576, false);
}
TEST_F(MatchFeedbackScene, TheScoreboardIsPaintedOverTheBigMap) { ScoreboardOverMap(1280, 720, true); }

TEST_F(MatchFeedbackScene, ATankSomeoneRidesLooksTakenAndSaysSoWhereGetInWouldBe) {
    Start();
    Map* map = nm->map.get();
    ASSERT_TRUE(map && !map->tanks.empty());
    TankController* tank = map->tanks[0].get();
    auto* taken = world.FindObjectsOfType<TakenVehicles>()[0];
    engine::GameObject* notice = engine::GameObject::Find("TakenNotice");
    // The notice must not exist yet, or finding it later would prove nothing.
    ASSERT_EQ(notice, nullptr) << "shown before anyone rides";
    // The tank is handed to the enemy directly, since its bot controls are off and it will not
    // walk there. RideVehicle needs it set beforehand.
    enemy->nearbyTank = tank;
    enemy->RideVehicle();
    ASSERT_TRUE(enemy->isVehicle);
    // The player walks up to the tank, where "Get in" would be offered.
    const Vector3 beside = tank->transform().position() + tank->transform().right() * 2.0f;
    player->transform().SetPosition(beside);
    if (player->rb) player->rb->SetPosition(beside);
    Step(3);
    EXPECT_EQ(taken->shownMarkers(), 1);
    engine::GameObject* tag = engine::GameObject::Find("TakenTag");
    ASSERT_NE(tag, nullptr) << "no tag over the ridden tank";
    EXPECT_EQ(tag->GetComponent<engine::TextMesh>()->text, "Taken");
    EXPECT_GT(tag->transform().position().y, tank->transform().position().y + 2);
    EXPECT_NE(engine::GameObject::Find("TakenMapMark"), nullptr) << "no mark on the overhead map";
    notice = engine::GameObject::Find("TakenNotice");
    ASSERT_NE(notice, nullptr) << "no Taken where Get in would be";
    EXPECT_TRUE(Drawn("Taken"));
    // The notice takes the place of the riding button, so the two must not show together.
    EXPECT_FALSE(nm->Hud().vehicleRidingButton->gameObject().activeInHierarchy());

    // Once the rider is out the tank is offered again and the marks are gone.
    enemy->ExitVehicle(true);
    // The former rider is moved well away, leaving just the player beside the tank, so the offer
    // checked below is meant for the player.
    const Vector3 away = enemy->transform().position() + Vector3{30, 0, 30};
    enemy->transform().SetPosition(away);
    if (enemy->rb) enemy->rb->SetPosition(away);
    Step(3);
    EXPECT_EQ(taken->shownMarkers(), 0);
    EXPECT_EQ(engine::GameObject::Find("TakenTag"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("TakenNotice"), nullptr);
    EXPECT_TRUE(nm->Hud().vehicleRidingButton->gameObject().activeInHierarchy()) << "the free tank is not offered";
}

TEST_F(MatchFeedbackScene, LeavingAnOfflineMatchShowsItsResultsUntilContinue) {
    Start();
    PlaceEnemy({0, 0, 6});
    enemy->immuneTimer = 0;
    enemy->health = 1;
    Shoot(player, enemy, false);
    Step();
    ASSERT_EQ(player->counters.kills, 1);
    Tap(engine::KeyCode::Escape);
    engine::GameObject* leave = engine::GameObject::Find("Leave");
    ASSERT_NE(leave, nullptr) << "no pause popup";
    // Leaving must first open the results, so the match scene, index 1, is still the active one
    // two frames later.
    leave->GetComponent<engine::Button>()->onClick.Invoke();
    Step(2);
    EXPECT_EQ(world.activeSceneIndex(), 1) << "the match left before its results";
    auto* results = world.FindObjectsOfType<ResultsCard>()[0];
    ASSERT_TRUE(results->shown());
    EXPECT_EQ(engine::GameObject::Find("Leave"), nullptr) << "the pause popup stays over the results";
    EXPECT_FALSE(SightPainted()) << "the crosshair is drawn over the results";
    EXPECT_FALSE(AmmoPainted()) << "the ammunition is drawn over the results";
    const std::string ownLine = results->own->text;
    // A prefix test: the kills and deaths are fixed, while the amounts of experience and coins are
    // left open.
    EXPECT_EQ(ownLine.rfind("Kills 1   Deaths 0   Experience +", 0), 0u) << ownLine;
    EXPECT_NE(ownLine.find("Coins +"), std::string::npos) << ownLine;
    EXPECT_TRUE(Drawn(ownLine));
    EXPECT_NE(results->standings->text.find("1.  "), std::string::npos);
    EXPECT_NE(results->standings->text.find("(You) "), std::string::npos) << results->standings->text;
    engine::GameObject* go = engine::GameObject::Find("ResultsContinue");
    ASSERT_NE(go, nullptr);
    // The button is checked for being usable but not clicked; the test goes on with the key
    // instead, and both are meant to continue.
    EXPECT_TRUE(go->GetComponent<engine::Button>()->isActiveAndEnabled());
    // Return goes on too (the input scripts press it).
    Tap(engine::KeyCode::Return);
    Step(2);
    EXPECT_EQ(world.activeSceneIndex(), 0);
}

// Tests the wording alone, through static functions and without a match scene.
TEST(MatchFeedbackLines, EachCauseOfDeathReadsInBothLanguages) {
    struct Case {
        DamageSource::Kind kind;
        bool self;
        const char* weapon;
        // When this is false the cause is not known and the plain line is expected, even though
        // the source below still carries a name and a weapon.
        bool known;
        const char* english;
        const char* chinese;
    };
    // The rows cover a shot with and without a weapon name, a blast by another and by oneself, and
    // an unknown cause. An empty weapon must leave out the brackets as well.
    const Case cases[] = {
        {DamageSource::Kind::Shot, false, "Deagle", true, "Killed by Bob (Deagle)", "被Bob击杀（沙漠之鹰）"},
        {DamageSource::Kind::Shot, false, "", true, "Killed by Bob", "被Bob击杀"},
        {DamageSource::Kind::Blast, false, "", true, "Blown up by Bob", "被Bob炸死"},
        {DamageSource::Kind::Blast, true, "", true, "You blew yourself up", "你炸死了自己"},
        {DamageSource::Kind::Shot, false, "M4", false, "You died", "你阵亡了"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        DamageSource s;
        s.kind = c.kind;
        s.self = c.self;
        s.attackerName = "Bob";
        s.weapon = c.weapon;
        // The stored language is switched along with the flag given to DeathLine, so the sentence
        // and the weapon's name are asked for in the same language.
        MyPlayerPrefs::SetString("language", "English");
        EXPECT_EQ(MatchFeedback::DeathLine(s, c.known, false), c.english);
        MyPlayerPrefs::SetString("language", "Chinese");
        EXPECT_EQ(MatchFeedback::DeathLine(s, c.known, true), c.chinese);
    }
    // Time left is rounded up to whole seconds, so 2.2 reads as 3.
    EXPECT_EQ(MatchFeedback::CountdownLine(2.2f, false), "Back in 3");
    EXPECT_EQ(MatchFeedback::CountdownLine(2.2f, true), "3 秒后重生");
    // The stored language is put back to English, so tests that run later in this process do not
    // start in Chinese.
    MyPlayerPrefs::SetString("language", "English");
}

}  // namespace
}  // namespace kestrune::test
