/*
 * Checks firearms, grenades, blasts, recoil and weapon handling by running a simulated match in
 * steps of 0.02 s and comparing health, ammunition, scores and timings with worked figures. Many
 * tests build a Match, which puts the local player and two bots at known places, then aim the held
 * gun with ZoneCentre, Behind and FireAt. A shot resolves inside the ShootAmmo call, so its damage
 * can be read before the next step; reloads, swaps, fuses and blasts need steps to move on.
 * Preferences such as the perk and attachments are stored before the soldiers or guns they affect
 * are created. Loops that wait for an event carry a frame limit, so a missing event ends in a
 * failed expectation and not in a hang.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/ui/RectTransform.h"
#include "src/models/Layers.h"
#include "src/profile/PlayerDatas.h"
#include "src/soldier/SoldierSettings.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "src/weapons/Hitbox.h"
#include "src/weapons/SoldierWeaponsManager.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Vector3;

// Limb has no flag of its own on a hitbox: it stands for any zone that is neither head nor body.
enum class Zone { Head, Body, Limb };

// The centre of one of the soldier's hit zones, in the world.
Vector3 ZoneCentre(SoldierAnimator* s, Zone zone) {
    // The first hitbox of the wanted kind wins, so for limbs it is whichever one the hierarchy
    // lists first. The box centre is local and has to go through the hitbox's transform; a hitbox
    // without a box gives its own origin.
    for (Hitbox* h : s->gameObject().GetComponentsInChildren<Hitbox>()) {
        const bool match = zone == Zone::Head ? h->isHead : zone == Zone::Body ? h->isBody : !h->isHead && !h->isBody;
        if (!match) continue;
        auto* box = h->GetComponent<engine::BoxCollider>();
        return h->transform().TransformPoint(box ? box->center() : Vector3::zero());
    }
    // Reached when no hitbox matches. The caller gets the soldier's own position and no failure is
    // reported here.
    return s->transform().position();
}

// One shot of the held weapon from `from` straight at `at`, with no spread.
void FireAt(SoldierAnimator* shooter, Vector3 from, Vector3 at) {
    // The ASSERT macros leave only this helper, not the test that called it, and they need it to
    // return void. The calling test goes on, and its own expectations then show that no shot was
    // made.
    Gun* g = shooter->instantiatedGun.get();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->aimAnchor);
    // These three lines remove what could stop or bend the shot: spread, a cooldown still running
    // and an empty magazine. A magazine that already holds rounds keeps its count, so a test can
    // still check that one cartridge was used.
    g->spread = 0;
    g->shootDelay = 0;
    g->magBullets = std::max(g->magBullets, 1);
    // The ray starts at the aim anchor, so moving the anchor places the shot wherever the test
    // wants it, whatever the pose of the soldier. The two points must differ, or there is no
    // direction to look along.
    g->aimAnchor->transform().SetPosition(from);
    g->aimAnchor->transform().SetRotation(engine::Quaternion::LookRotation(at - from));
    g->ShootAmmo(true);
}

// A point `distance` behind the soldier, level with `target` on it: a shot from there meets the
// back of the zone, with no held weapon or arm in the way.
Vector3 Behind(SoldierAnimator* s, Vector3 target, float distance) {
    // The height is dropped before normalising, so the full distance is measured along the ground.
    // A soldier facing +Z with a target at (0, 1.2, 5) and distance 2 gives (0, 1.22, 3).
    Vector3 back = s->transform().forward() * -1.0f;
    back.y = 0;
    return target + back.normalized() * distance + Vector3{0, 0.02f, 0};
}

// Holds weapon `id` now, set up as a swap would leave it.
Gun* Hold(SoldierTestWorld& w, SoldierAnimator* s, int id) {
    // The weapon id is also its index in the soldier's weapon list. The two frames let the swap
    // finish, and the gun is read only afterwards: a pointer taken before this call may no longer
    // be the held weapon, so callers use the one returned, which can be null.
    s->SetGun(s->weapons[static_cast<std::size_t>(id)], false);
    w.Step(2);
    return s->instantiatedGun.get();
}

// A ready three-soldier match: the player at the origin, the enemy 5 units ahead and the team-mate
// 3 units to the enemy's side, all turned to +Z. The bots therefore start with their backs to the
// player. They live through 70 more frames after being placed, so tests read positions when they
// need them and do not rely on these numbers.
struct Match {
    SoldierTestWorld w;
    SoldierAnimator* player = nullptr;
    SoldierAnimator* bot1 = nullptr;  // the other team
    SoldierAnimator* bot2 = nullptr;  // the player's team
    explicit Match(const std::function<void()>& settings = {}) {
        // The default loadout is rifle 0 and pistol 4, and tests compare gun ids with these. The
        // caller's settings run after the defaults, so they can replace them, and before any
        // soldier is created, so that the soldiers start out with them.
        MyPlayerPrefs::SetInt(soldier_keys::mainGun, 0);
        MyPlayerPrefs::SetInt(soldier_keys::pistol, 4);
        if (settings) settings();
        w.SetSpawnPoints({{0, 0, -30}});
        player = w.LocalPlayer(0);
        bot1 = w.Bot(1);
        bot2 = w.Bot(2);
        w.Step(3);
        // All three came into the match at the single spawn point, so they are moved apart here.
        // The 70 frames that follow are 1.4 s.
        player->transform().SetPosition({0, 0, 0});
        bot1->transform().SetPosition({0, 0, 5});
        bot2->transform().SetPosition({3, 0, 5});
        for (SoldierAnimator* s : {player, bot1, bot2}) s->transform().SetRotation(engine::Quaternion::identity());
        w.Step(70);  // past the respawn protection
    }
};

// A shot that comes late has its lateness taken off the next cooldown, so the average rate holds
// when frames don't line up with it. With a cooldown of 0.1, a delay of -0.05 leaves 0.05. Beyond
// the limit the lateness is forgotten: -0.2 gives the full 0.1. Perk 7 shortens the cooldown to
// 0.0879, so -0.01 leaves 0.0779 and -0.08 is dropped.
TEST(Gun, CadenceKeepsUpTo70MillisecondsOfLateness) {
    struct Case {
        int perk;
        float delayBefore;
        float expected;
    };
    const Case cases[] = {
        {7, 0.0f, 0.0879f}, {7, -0.01f, 0.0779f}, {7, -0.08f, 0.0879f}, {0, -0.05f, 0.05f}, {0, -0.2f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "perk " << c.perk << ", delay " << c.delayBefore);
        SoldierTestWorld w;
        MyPlayerPrefs::SetInt(soldier_keys::chosenPerk, c.perk);
        // A gun from a bare template, with no soldier holding it, is enough here, since only its
        // own delay is looked at. The cooldown is set before the step and the delay after it, so
        // the frame cannot count the delay down before the shot.
        auto templates = MakeWeaponTemplates(std::vector<WeaponSpec>{SoldierTestWorld::Assets().weapons[0]});
        Gun* g = w.world.Instantiate(templates[0])->GetComponent<Gun>();
        g->shootCooldown = 0.1f;
        w.Step();
        g->shootDelay = c.delayBefore;
        g->ShootAmmo(true);
        EXPECT_NEAR(g->shootDelay, c.expected, 1e-5f);
    }
}

// The loss is the base damage times a factor for who shoots whom or for the perk, times the zone's
// factor. A bot hitting the player's head at difficulty 2 gives 30 * 0.65 * 1.97 = 38.415, while
// hitting another bot's head gives 30 * 0.62 * 1.97 = 36.642. A player's body hit gives 37.5 and a
// limb hit 25.5.
TEST(Gun, DamageByZoneDifficultyPerkAndShooter) {
    struct Case {
        const char* name;
        int perk;
        int shooterId;  // 0 player, 1 enemy bot, 2 team-mate bot
        int victimId;
        Zone zone;
        float expected;  // health lost
    };
    const Case cases[] = {
        {"bot on the player's head, difficulty 2", 0, 1, 0, Zone::Head, 30 * 0.65f * 1.97f},
        {"bot on a bot's head", 0, 1, 2, Zone::Head, 30 * 0.62f * 1.97f},
        {"player on a body", 0, 0, 1, Zone::Body, 30 * 1.25f},
        {"player on a limb", 0, 0, 1, Zone::Limb, 30 * 0.85f},
        {"player with perk 5 on a head", 5, 0, 1, Zone::Head, 30 * 1.12f * 1.97f},
        {"no friendly fire", 0, 0, 2, Zone::Head, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m([&] {
            MyPlayerPrefs::SetInt("difficulty", 2);
            MyPlayerPrefs::SetInt(soldier_keys::chosenPerk, c.perk);
        });
        SoldierAnimator* all[] = {m.player, m.bot1, m.bot2};
        SoldierAnimator* shooter = all[c.shooterId];
        SoldierAnimator* victim = all[c.victimId];
        ASSERT_TRUE(shooter->instantiatedGun);
        shooter->instantiatedGun->damage = 30;
        // Far more health than any case takes, so the victim survives and the whole loss shows. No
        // frame runs between this line and the comparison, so regeneration cannot blur the result.
        victim->health = 1000;
        const Vector3 target = ZoneCentre(victim, c.zone);
        FireAt(shooter, Behind(victim, target, 1.5f), target);
        EXPECT_NEAR(1000 - victim->health, c.expected, 1e-3f);
    }
    EXPECT_NEAR(30 * 0.65f * 1.97f, 38.415f, 1e-4f);
}

TEST(Gun, KillsScoreForTheShooterAndTheCountdownVoidsHits) {
    Match m;
    m.w.master->playerInformation[1].player = m.bot1;
    m.bot1->health = 1;
    // One reading of the head serves all three shots because no frame runs between them, so the
    // bot cannot move away.
    const Vector3 head = ZoneCentre(m.bot1, Zone::Head);
    // A negative match timer is the countdown before play. The same shot is fired with the timer
    // at -3 and then at 100, so the timer alone explains the different outcome.
    m.w.master->gameTimer = -3;
    FireAt(m.player, head + Vector3{0, 0, -2}, head);
    EXPECT_FLOAT_EQ(m.bot1->health, 1);  // the countdown voids the hit
    m.w.master->gameTimer = 100;
    FireAt(m.player, head + Vector3{0, 0, -2}, head);
    EXPECT_LE(m.bot1->health, 0);
    EXPECT_EQ(m.w.master->playerInformation[0].score, 1);
    EXPECT_EQ(m.player->counters.kills, 1);
    const float after = m.bot1->health;
    FireAt(m.player, head + Vector3{0, 0, -2}, head);
    EXPECT_FLOAT_EQ(m.bot1->health, after);  // a dead target takes nothing more
    EXPECT_EQ(m.w.master->playerInformation[0].score, 1);
}

// The shotgun casts its normal ray plus 7 extra ones, yet uses a single cartridge. Each of the 8
// pellets does full damage with the head factor, while the experience for a head hit rises by 1
// and not by 8.
TEST(Gun, ShotgunCastsEightRaysForOneCartridgeAndOnlyPelletZeroEarnsHeadExperience) {
    Match m;
    auto* datas = m.w.master->gameObject().AddComponent<PlayerDatas>();
    m.w.master->localData = datas;
    Gun* g = Hold(m.w, m.player, 9);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->extraBurstBullets, 7);
    // High enough to outlive all eight pellets, so no kill adds its own experience to the one
    // point being checked.
    m.bot1->health = 10000;
    const int xp = datas->myData.xp;
    const int mag = g->magBullets;
    // Read after Hold, because the bot may have moved during the two frames that the swap takes.
    const Vector3 head = ZoneCentre(m.bot1, Zone::Head);
    FireAt(m.player, head + Vector3{0, 0, -2}, head);
    EXPECT_EQ(g->raysCast, 8);
    EXPECT_EQ(g->raysHit, 8);  // no spread: every pellet meets the head
    EXPECT_EQ(g->magBullets, mag - 1);
    EXPECT_EQ(datas->myData.xp, xp + 1);
    EXPECT_NEAR(10000 - m.bot1->health, 8 * g->damage * 1.97f, 0.05f);
}

TEST(Gun, AimedSingleShotGoesThroughTheScreenCentre) {
    Match m;
    Gun* g = m.player->instantiatedGun.get();
    ASSERT_TRUE(g);
    // Looking straight at the enemy's chest from the camera.
    m.player->mainCam->transform().SetPosition({0, 1.45f, 0});
    m.player->mainCam->transform().SetRotation(
        engine::Quaternion::LookRotation(ZoneCentre(m.bot1, Zone::Body) - Vector3{0, 1.45f, 0}));
    g->spread = 60;  // huge: any deflection would miss
    // Set directly, which skips the aiming animation. No frame runs during the ten shots, so the
    // camera stays where it was put. The magazine of 30 covers them without a reload.
    m.player->aiming = true;
    m.bot1->health = 10000;
    for (int i = 0; i < 10; ++i) {
        g->shootDelay = 0;
        g->ShootAmmo(true);
    }
    EXPECT_EQ(g->raysHit, 10);
}

// A bot's shots stray further than its gun's spread, and more so with a weak scope. With spread 2,
// a zoom of 4 allows 2.5 degrees and a zoom of 1 allows 5, while the player stays within 2 at zoom
// 4.
TEST(Gun, BotSpreadWidensByItsScope) {
    struct Case {
        bool bot;
        float zoom;
        float widest;  // degrees of yaw a shot may stray, with spread 2
    };
    for (const Case c : {Case{true, 4, 2.5f}, Case{true, 1, 5.0f}, Case{false, 4, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << "bot " << c.bot << ", zoom " << c.zoom);
        Match m;
        // A wall 10 units ahead of the shooter takes the holes.
        engine::GameObject* wall = m.w.world.CreateObject("Wall");
        wall->transform().SetPosition({0, 1.5f, 60});
        // The wall is 1 thick and centred at z = 60, so its near face is at 59.5, exactly 10 in
        // front of the muzzle at 49.5. Even 5 degrees moves a hole less than 1 unit sideways, far
        // inside the wall's half width of 20.
        wall->AddComponent<engine::BoxCollider>()->SetSize({40, 20, 1});
        SoldierAnimator* shooter = c.bot ? m.bot1 : m.player;
        shooter->transform().SetPosition({0, 0, 49.5f});
        m.w.Step();
        Gun* g = shooter->instantiatedGun.get();
        g->zoomingTimes = c.zoom;
        const Vector3 from{0, 1.5f, 49.5f};
        float widest = 0;
        for (int i = 0; i < 400; ++i) {
            // Anchor, spread, cooldown and magazine are all set again for each shot, so nothing
            // that one shot changes, such as kick or growing spread, reaches the next sample.
            g->aimAnchor->transform().SetPosition(from);
            g->aimAnchor->transform().SetRotation(engine::Quaternion::identity());
            g->spread = 2;
            g->shootDelay = 0;
            g->magBullets = 5;
            g->ShootAmmo(true);
        }
        // Holes carry the default tag, like many other objects, so the name picks them out. The
        // sideways offset and the depth give the yaw: a hole 0.437 to the side at depth 10 lies
        // 2.5 degrees off.
        for (engine::GameObject* hole : m.w.world.FindGameObjectsWithTag("Untagged")) {
            if (hole->name != "BulletHole") continue;
            const Vector3 p = hole->transform().position() - from;
            widest = std::max(widest, std::fabs(std::atan2(p.x, p.z)) * 57.29578f);
        }
        // The upper bound is the firm limit. The lower one proves that the range is really used:
        // among 400 random shots at least one must reach 90 percent of it, so 2.25 degrees where
        // 2.5 is allowed.
        EXPECT_LE(widest, c.widest + 0.05f);
        EXPECT_GE(widest, c.widest * 0.9f);
    }
}

// Online, a hit on another soldier is recorded for sending and not taken from its health here. The
// entry is keyed by the victim's id. One extra pellet makes two rays, which add up to 2 * 10 *
// 1.25 = 25 in one entry, while the shot counter rises by 1, since it counts trigger pulls and not
// rays.
TEST(Gun, OnlinePelletsOnOneVictimSumInOneEntry) {
    Match m;
    m.w.master->isSinglePlayer = false;
    Gun* g = m.player->instantiatedGun.get();
    g->extraBurstBullets = 1;
    g->damage = 10;
    const float health = m.bot1->health;
    const Vector3 body = ZoneCentre(m.bot1, Zone::Body);
    FireAt(m.player, Behind(m.bot1, body, 2), body);
    ASSERT_EQ(m.player->damagedTargets.size(), 1u);
    EXPECT_NEAR(m.player->damagedTargets[1], 2 * 10 * 1.25f, 1e-4f);
    EXPECT_FLOAT_EQ(m.bot1->health, health);  // the server applies it
    EXPECT_EQ(m.player->shootingCumulationDelta, 1);
}

// Shots that arrive as a number in shootingCumulatedStorage are played back one by one. The replay
// is for show: it counts as shots fired, but takes no rounds from the magazine and no health from
// the player.
TEST(Gun, RemoteSoldierReplaysReportedShotsAtItsCadenceAndHurtsNobody) {
    Match m;
    SoldierAnimator* remote = m.bot1;
    remote->isLocalBot = remote->useBotControls = false;  // written by replication from here on
    remote->counters = {};                                // what it shot as a bot before does not count
    Gun* g = remote->instantiatedGun.get();
    ASSERT_TRUE(g);
    // It faces the player, whose health a replayed shot must leave alone.
    remote->transform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
    const int mag = g->magBullets;
    const float health = m.player->health;
    m.player->immuneTimer = 10;
    remote->shootingCumulatedStorage = 3;
    int frames = 0;
    while (remote->shootingCumulatedStorage > 0 && frames < 200) {
        m.w.Step();
        ++frames;
    }
    EXPECT_EQ(remote->shootingCumulatedStorage, 0);
    // Three shots have two gaps between them. The first may come at once, so two cooldowns is the
    // least time the replay can take.
    EXPECT_GE(frames * SoldierTestWorld::dt, 2 * g->shootCooldown - 1e-4f);  // one shot per cooldown
    EXPECT_EQ(g->magBullets, mag);                                           // counts stay with its owner's device
    EXPECT_FLOAT_EQ(m.player->health, health);
    EXPECT_EQ(remote->counters.shotsFired, 3);
}

// Attachment 4 is the silencer and 0 is none. An enemy's plain shot puts an icon on the map and a
// silenced one does not. The shot is also played through the audio source on the match manager, at
// the gun's own pitch or at twice that when silenced.
TEST(Gun, SilencedEnemyLeavesNoMapIconAndSoundsHigher) {
    for (const int attachment : {0, 4}) {
        SCOPED_TRACE(attachment);
        Match m;
        auto* shared = m.w.master->gameObject().AddComponent<engine::AudioSource>();
        // The bot draws its rifle again with the attachment reported for it.
        m.bot1->attachmentPrefabId = attachment;
        // The attachment is fitted when the weapon is drawn, so the id has to be set before this
        // redraw; the gun held until now was built without it.
        Gun* g = Hold(m.w, m.bot1, 0);
        ASSERT_TRUE(g);
        EXPECT_EQ(static_cast<bool>(g->silencer), attachment == 4);
        g->shootDelay = 0;
        g->ShootAmmo(true);
        EXPECT_EQ(static_cast<bool>(g->instantiatedMapIcon), attachment == 0);
        const float own = g->GetComponent<engine::AudioSource>()->pitch;
        EXPECT_FLOAT_EQ(shared->pitch, attachment == 4 ? own * 2 : own);
    }
}

TEST(Gun, AttachmentsAndPerkSixSetTheCounts) {
    {
        SCOPED_TRACE("extended magazine");
        // Attachment 5 enlarges the rifle's magazine from its usual 30 rounds to 40, and the gun
        // starts full.
        Match m([] { MyPlayerPrefs::SetInt("gun0Attachment", 5); });
        Gun* g = m.player->instantiatedGun.get();
        ASSERT_EQ(g->gunId, 0);
        EXPECT_EQ(g->magSize, 40);
        EXPECT_EQ(g->magBullets, 40);
    }
    {
        SCOPED_TRACE("perk 6, applied once");
        // Perk 6 trades ammunition for a second grenade: the rifle's reserve drops from 120 to 96.
        // Swapping to the pistol and back must leave 96, since a second application of the same
        // cut would take it to about 76.
        Match m([] { MyPlayerPrefs::SetInt(soldier_keys::chosenPerk, 6); });
        Gun* g = m.player->instantiatedGun.get();
        EXPECT_EQ(g->totalBullets, 96);
        EXPECT_EQ(g->originalTotalBullets, 96);
        EXPECT_EQ(m.player->grenades, 2);
        Hold(m.w, m.player, m.player->gun2Prefab);
        g = Hold(m.w, m.player, 0);
        EXPECT_EQ(g->totalBullets, 96);
    }
}

TEST(Gun, SightAttachmentsFollowWhatTheRewardWheelGrants) {
    // Weapon id → attachments the catalogue lets the reward wheel grant.
    const std::map<int, std::vector<int>> granted = {
        {0, {1, 2, 4, 5}},  {1, {5}},           {3, {1, 2, 4, 5}}, {4, {4, 5}},
        {6, {1, 2, 4, 5}},  {7, {1, 4, 5}},     {8, {1, 2, 4, 5}}, {9, {}},
        {10, {5}},          {11, {1, 2, 5}},    {12, {4, 5}},      {13, {1, 2, 4, 5}},
        {14, {1, 2, 4, 5}}, {15, {1, 2, 4, 5}},
    };
    SoldierTestWorld w;
    const auto templates = MakeWeaponTemplates(SoldierTestWorld::Assets().weapons);
    for (const auto& [id, list] : granted) {
        // For each gun, the parts built into the template must match the list: 1 is the red dot's
        // aim anchor, 2 the other sight's and 4 the silencer. Attachment 5 is not compared,
        // because every gun must have a magazine part whether or not the larger one can be
        // granted.
        SCOPED_TRACE(id);
        auto has = [&](int a) { return std::find(list.begin(), list.end(), a) != list.end(); };
        Gun* g = w.world.Instantiate(templates[static_cast<std::size_t>(id)])->GetComponent<Gun>();
        EXPECT_EQ(static_cast<bool>(g->redDotAimAnchor), has(1));
        EXPECT_EQ(static_cast<bool>(g->acogAimAnchor), has(2));
        EXPECT_EQ(static_cast<bool>(g->silencer), has(4));
        EXPECT_TRUE(g->magazine);
        EXPECT_TRUE(g->aimAnchor);
        EXPECT_TRUE(g->muzzleAnchor);
        engine::Destroy(&g->gameObject());
    }
}

// Round counts belong to the soldier while a weapon is put away. The rifle goes from 30 to 27, is
// swapped for the pistol and must come back with 27 and an untouched reserve of 120, not refilled.
TEST(SoldierWeaponHandling, SwapRestoresExactCountsAndReloadTakesWhatIsLeft) {
    Match m;
    SoldierTestWorld& w = m.w;
    Gun* g = m.player->instantiatedGun.get();
    for (int i = 0; i < 3; ++i) {
        g->shootDelay = 0;
        g->ShootAmmo(true);
    }
    EXPECT_EQ(g->magBullets, 27);
    w.input.Press(engine::KeyCode::Alpha2);
    w.Step();
    w.input.Release(engine::KeyCode::Alpha2);
    w.Step(2);
    Gun* pistol = m.player->instantiatedGun.get();
    ASSERT_TRUE(pistol);
    EXPECT_EQ(pistol->gunId, m.player->gun2Prefab);
    pistol->shootDelay = 0;
    pistol->ShootAmmo(true);
    const int pistolMag = pistol->magBullets;
    w.input.Press(engine::KeyCode::Alpha1);
    w.Step();
    w.input.Release(engine::KeyCode::Alpha1);
    w.Step(2);
    // The rifle is fetched again because the swap may have made a new object, and the pointer from
    // the start of the test is then no longer the held gun.
    g = m.player->instantiatedGun.get();
    ASSERT_EQ(g->gunId, 0);
    EXPECT_EQ(g->magBullets, 27);
    EXPECT_EQ(g->totalBullets, 120);
    EXPECT_EQ(m.player->gun2Mag, pistolMag);
    w.Step(10);  // the camera is back in the head and the last kick has settled

    // 20 missing, 5 in reserve.
    g->magBullets = 10;
    g->totalBullets = 5;
    const Vector3 camera = m.player->mainCam->transform().localPosition();
    w.input.Press(engine::KeyCode::R);
    w.Step();
    w.input.Release(engine::KeyCode::R);
    EXPECT_TRUE(m.player->reloading);
    // A reload moves the smaller of what is missing and what is in reserve. Here 20 rounds are
    // missing and 5 are left, so the magazine ends at 15 and the reserve at 0. The weapon's tilt
    // and the camera must also return to where they were.
    for (int i = 0; i < 300 && m.player->reloading; ++i) w.Step();
    EXPECT_EQ(g->magBullets, 15);
    EXPECT_EQ(g->totalBullets, 0);
    EXPECT_FLOAT_EQ(m.player->reloadRotation, 0);
    EXPECT_NEAR(Vector3::Distance(m.player->mainCam->transform().localPosition(), camera), 0, 1e-4f);
    // Nothing to take: the request does nothing.
    w.input.Press(engine::KeyCode::R);
    w.Step();
    EXPECT_FALSE(m.player->reloading);
}

// A swap may cut a reload short, but it may not cut an aim short. During a reload the pistol comes
// up and the rifle keeps its 10 rounds. When aiming, the request first starts the aim-out, and the
// rifle appears once that has ended.
TEST(SoldierWeaponHandling, SwapAbortsAReloadAndWaitsForAnAimOut) {
    Match m;
    Gun* g = m.player->instantiatedGun.get();
    g->magBullets = 10;
    m.player->RequestReload();
    m.w.Step(10);
    ASSERT_TRUE(m.player->reloading);
    m.player->SetWeapon2();
    m.w.Step(4);
    EXPECT_FALSE(m.player->reloading);
    ASSERT_TRUE(m.player->instantiatedGun);
    EXPECT_EQ(m.player->instantiatedGun->gunId, 4);
    EXPECT_EQ(m.player->gun1Mag, 10);  // the aborted reload filled nothing
    EXPECT_FLOAT_EQ(m.player->reloadRotation, 0);

    m.player->SetAiming();
    for (int i = 0; i < 30 && !m.player->aiming; ++i) m.w.Step();
    ASSERT_TRUE(m.player->aiming);
    m.player->SetWeapon1();
    // Checked with no frame in between: the request itself starts the aim-out, and the pistol is
    // still in hand at this point.
    EXPECT_TRUE(m.player->aimingAnimating);  // aiming out first
    for (int i = 0; i < 30 && !(m.player->instantiatedGun && m.player->instantiatedGun->gunId == 0); ++i) m.w.Step();
    EXPECT_FALSE(m.player->aiming);
    ASSERT_TRUE(m.player->instantiatedGun);
    EXPECT_EQ(m.player->instantiatedGun->gunId, 0);
    EXPECT_EQ(m.player->instantiatedGun->magBullets, 10);
}

// Reversing an aim must not make the view jump. Three frames are 0.06 s, which is 0.3 of an aim
// time of 0.2. The way back then starts at 1 - 0.3 = 0.7 of its course, which is the same pose
// seen from the other end.
TEST(SoldierWeaponHandling, AimReversedAt30PercentStartsBackAt70) {
    Match m;
    Gun* g = m.player->instantiatedGun.get();
    g->aimTime = 0.2f;
    m.player->SetAiming();
    m.w.Step(3);
    EXPECT_NEAR(m.player->aimingClamped, 0.3f, 1e-4f);
    m.player->SetAiming();
    EXPECT_TRUE(m.player->aiming);  // flipped: the reversal aims out
    EXPECT_NEAR(m.player->aimingClamped, 0.7f, 1e-4f);
    for (int i = 0; i < 30 && m.player->aimingAnimating; ++i) m.w.Step();
    EXPECT_FALSE(m.player->aiming);
    EXPECT_FLOAT_EQ(m.player->mainCam->GetComponent<engine::Camera>()->fieldOfView, 62);

    // A full aim with the sniper's scope: the view zooms and hides the player's own weapon.
    auto* scope = m.w.world.CreateObject("Scope")->AddComponent<engine::Image>();
    scope->SetEnabled(false);
    m.w.master->Hud().scopeDisplay = scope;
    Gun* sniper = Hold(m.w, m.player, 13);
    ASSERT_TRUE(sniper->scoped);
    m.player->SetAiming();
    for (int i = 0; i < 60 && !m.player->aiming; ++i) m.w.Step();
    // One more frame after the aim is complete lets the camera and the overlay take on the scoped
    // state. The field of view is then the resting 62 divided by the scope's zoom.
    m.w.Step();
    auto* cam = m.player->mainCam->GetComponent<engine::Camera>();
    EXPECT_NEAR(cam->fieldOfView, 62 / sniper->zoomingTimes, 1e-3f);
    EXPECT_TRUE(scope->enabled());
    EXPECT_FALSE(cam->SeesLayer(kOwnWeaponLayer));
}

// Refilling a soldier's weapons leaves the mounted gun's large count alone, so ResetAllBullets
// must not cut it down to an ordinary magazine.
TEST(SoldierWeaponHandling, MountedGunKeepsItsBelt) {
    Match m;
    Gun* g = Hold(m.w, m.player, 16);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->magBullets, 7500);
    m.player->ResetAllBullets();
    EXPECT_EQ(g->magBullets, 7500);
}

// Pressing G draws and raises the grenade, holding it keeps it in the hand and releasing it
// throws. The 33 frames before the release are 0.66 s, well short of the 3.5 s fuse, so it cannot
// go off before it is thrown.
TEST(SoldierWeaponHandling, GrenadeIsCookedThrownAndGoesOff) {
    Match m;
    SoldierTestWorld& w = m.w;
    w.input.Press(engine::KeyCode::G);
    w.Step();
    w.Step(2);
    Gun* g = m.player->instantiatedGun.get();
    ASSERT_TRUE(g);
    ASSERT_TRUE(g->isGrenade);
    EXPECT_TRUE(m.player->grenading);
    w.Step(30);  // raised, still cooking while G is held
    EXPECT_FALSE(g->thrown);
    w.input.Release(engine::KeyCode::G);
    w.Step();
    EXPECT_TRUE(g->thrown);
    EXPECT_EQ(m.player->grenades, 0);
    // The thrown grenade hangs under the match manager, which these tests keep inactive.
    g->transform().SetParent(nullptr, true);
    bool exploded = false;
    // 200 frames are 4 s, longer than the whole fuse. The search is repeated every frame because
    // the blast removes itself after a while and a single late look could miss it.
    for (int i = 0; i < 200 && !exploded; ++i) {
        w.Step();
        exploded = w.world.Find("Explosion") != nullptr;
    }
    EXPECT_TRUE(exploded);
    w.Step(100);
    EXPECT_EQ(w.world.Find("Explosion"), nullptr);  // its timer removed it
    ASSERT_TRUE(m.player->instantiatedGun);
    EXPECT_EQ(m.player->instantiatedGun->gunId, m.player->gunPrefab);  // the primary is back
}

// A grenade never thrown burns its whole fuse in the hand and goes off there, 3.5 s after it was
// drawn, hurting the soldier who holds it.
TEST(SoldierWeaponHandling, AGrenadeHeldTooLongGoesOffInTheHand) {
    Match m;
    // A bot held still, without its controls, is nothing that throws; nor does anyone shoot at it.
    SoldierAnimator* holder = m.bot2;
    for (SoldierAnimator* bot : {m.bot1, m.bot2}) {
        bot->useBotControls = false;
        bot->stopMovements = true;
    }
    ASSERT_FALSE(holder->dying);
    holder->SetGun(holder->weapons[static_cast<std::size_t>(m.player->grenadePrefab)], false);
    Gun* g = nullptr;
    // Stops on the first frame that the grenade is in the hand, so the frame count below starts at
    // the draw.
    for (int i = 0; i < 100 && !(g && g->isGrenade); ++i) {
        m.w.Step();
        g = holder->instantiatedGun.get();
    }
    ASSERT_TRUE(g && g->isGrenade) << "the grenade never came into the hand";
    // This reference turns null when the grenade is destroyed, which ends the loop below. The raw
    // pointer must not be used after that, so the hand's position is stored before each step and
    // the last stored value is where it went off.
    const engine::Ref<engine::GameObject> grenade = &g->gameObject();
    const float health = holder->health;
    Vector3 hand;
    int frames = 0;
    while (grenade && frames < 300) {
        hand = g->transform().position();
        m.w.Step();
        ++frames;
    }
    ASSERT_FALSE(grenade) << "the grenade never went off";
    EXPECT_NEAR(frames * SoldierTestWorld::dt, 3.5f, 2 * SoldierTestWorld::dt) << "the fuse burns from the draw";
    engine::GameObject* blast = m.w.world.Find("Explosion");
    ASSERT_NE(blast, nullptr);
    EXPECT_LT(Vector3::Distance(blast->transform().position(), hand), 0.5f) << "it went off where it was held";
    EXPECT_LT(Vector3::Distance(hand, holder->transform().position()), 2.0f) << "it was held in the hand";
    // The blast object appears in the frame in which the grenade vanishes, and its damage is dealt
    // in the step after that.
    m.w.Step();
    EXPECT_LT(holder->health, health) << "the holder is caught in its own blast";
}

TEST(Explosion, FallOffVictimsAndCredit) {
    EXPECT_NEAR(Explosion::LossAt(100, 2), 37.45f, 1e-4f);
    EXPECT_NEAR(Explosion::LossAt(100, 8), 16.45f, 1e-4f);
    // The owner and sender are filled in between creating the blast and the step in which it deals
    // its damage; set any later, the kill would have nobody to credit.
    auto blast = [](Match& m, Vector3 at, SoldierAnimator* owner) {
        engine::GameObject* o = m.w.world.Instantiate(MakeExplosionTemplate(100), at, engine::Quaternion::identity());
        auto* e = o->GetComponent<Explosion>();
        e->owner = owner;
        e->sender = owner->playerId;
        m.w.Step();
    };
    {
        SCOPED_TRACE("fall-off, enemy kill credited");
        Match m;
        m.w.master->playerInformation[1].player = m.bot1;
        const float before = m.bot2->health;
        m.bot1->health = 5;
        // The team-mate stands 2 units from the blast and loses 37.45: unlike bullets, a blast
        // does hurt the shooter's own side. The enemy, placed 3 units to the side, is about 3.6
        // away and has 5 health, so it dies and gives the player the point.
        blast(m, m.bot2->transform().position() + Vector3{0, 0, 2}, m.player);
        EXPECT_NEAR(before - m.bot2->health, 37.45f, 0.2f);  // regeneration of one frame aside
        EXPECT_EQ(m.w.master->playerInformation[0].score, 1);
    }
    {
        SCOPED_TRACE("self-kill gives no score");
        Match m;
        m.player->health = 5;
        blast(m, m.player->transform().position(), m.player);
        EXPECT_LE(m.player->health, 0.1f);
        EXPECT_EQ(m.w.master->playerInformation[0].score, 0);
    }
    {
        SCOPED_TRACE("online, remote soldiers untouched");
        Match m;
        m.w.master->isSinglePlayer = false;
        m.bot1->isLocalBot = false;  // stands in for a remote soldier here
        const float remote = m.bot1->health;
        // The player stands about 5 units away, where the loss lies between 37.45 and 16.45, so 5
        // health is not enough. Its death is settled on this device and names soldier 1 as the
        // killer, while the remote soldier at the very centre loses nothing.
        m.player->health = 5;
        blast(m, m.bot1->transform().position(), m.bot1);
        EXPECT_FLOAT_EQ(m.bot1->health, remote);
        EXPECT_EQ(m.w.master->killerId, 1);
        EXPECT_TRUE(m.w.master->cannotChangeLatest);
    }
}

TEST(Bullets, FirstImpactSpawnsTheEffectOrJustEnds) {
    for (const bool particles : {false, true}) {
        SCOPED_TRACE(particles);
        Match m;
        engine::GameObject* shell = m.w.world.CreateObject("Shell");
        shell->transform().SetPosition({20, 2, 20});
        shell->AddComponent<engine::SphereCollider>()->SetRadius(0.1f);
        shell->AddComponent<engine::Rigidbody>();
        auto* b = shell->AddComponent<Bullets>();
        b->instantiateParticles = particles;
        b->particles = b->particles2 = MakeExplosionTemplate(100);
        b->owner = m.player;
        // The reference becomes null once the shell is destroyed. The shell falls from a height of
        // 2 and has 120 frames, or 2.4 s, to land. Both effect slots hold the explosion template,
        // so whichever is used can be found by name.
        engine::Ref<engine::GameObject> alive = shell;
        bool exploded = false;
        for (int i = 0; i < 120 && alive; ++i) {
            m.w.Step();
            exploded = exploded || m.w.world.Find("Explosion") != nullptr;
        }
        EXPECT_FALSE(alive);  // gone at the impact, long before its 6 s
        EXPECT_EQ(exploded, particles);
    }
}

TEST(Effects, SelfDestroyTimersRemoveTheirObjects) {
    SoldierTestWorld w;
    engine::GameObject* timed = w.world.CreateObject("Timed");
    timed->AddComponent<TimedDestruction>()->delay = 0.5f;
    engine::GameObject* counted = w.world.CreateObject("Counted");
    counted->AddComponent<DestroyTime>()->timer = 0.29f;
    engine::Ref<engine::GameObject> a = timed, b = counted;
    // Both are still there at 0.28 s. At 0.32 s the timer of 0.29 has run out, and at 0.56 s the
    // delay of 0.5 has too.
    w.Step(14);  // 0.28 s
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    w.Step(2);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    w.Step(12);
    EXPECT_FALSE(a);
}

TEST(StaticHelperClass, RemapIsLinearAndUnclamped) {
    // Halfway through 0 to 10 is halfway through 0.1 to 2: 0.1 + 0.5 * 1.9 = 1.05. An input of 15
    // lies past the end and gives 1.5, so a caller that needs a limit must clamp the result
    // itself.
    EXPECT_NEAR(StaticHelperClass::Remap(5, 0, 10, 0.1f, 2), 1.05f, 1e-5f);
    EXPECT_NEAR(StaticHelperClass::Remap(15, 0, 10, 0, 1), 1.5f, 1e-5f);
}

TEST(Recoil, LiftsFastAndSinksBackSlowly) {
    Match m;
    SoldierAnimator* s = m.bot1;
    s->stopMovements = true;  // its bot step would aim it at the player
    s->gunRotation = 0;
    s->recoil = 3;
    s->recoilDelta = 8;
    m.w.Step();
    EXPECT_NEAR(s->gunRotation, -1.8f, 1e-4f);
    m.w.Step();  // the rest of the kick
    EXPECT_NEAR(s->gunRotation, -3, 1e-4f);
    m.w.Step();
    EXPECT_NEAR(s->recoilDelta, 6 - 7.5f * 0.02f, 1e-4f);  // cut to 6, then the slow return
    EXPECT_NEAR(s->gunRotation, -3 + 7.5f * 0.02f, 1e-4f);
}

// Running lowers the weapon 12 degrees at 52 a second; walking again raises it at the same rate.
TEST(Recoil, RunningLowersTheWeaponAndWalkingRaisesIt) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step(65);
    ASSERT_FLOAT_EQ(s->pickupGunRotation, 0);
    w.input.Press(engine::KeyCode::W);
    w.input.Press(engine::KeyCode::LeftShift);
    w.Step();
    ASSERT_TRUE(s->running);
    // The reading starts after the frame in which running began, so the next frame is a full one:
    // 52 * 0.02 = 1.04 degrees. At that rate 12 degrees take 12 frames, and the 20 frames below
    // are enough to reach the stop.
    const float lowered = s->pickupGunRotation;
    w.Step();
    EXPECT_NEAR(s->pickupGunRotation - lowered, 52 * SoldierTestWorld::dt, 1e-4f);
    w.Step(20);
    EXPECT_FLOAT_EQ(s->pickupGunRotation, 12) << "lowered no further than 12";
    w.input.Release(engine::KeyCode::LeftShift);
    w.Step();
    ASSERT_FALSE(s->running);
    const float raised = s->pickupGunRotation;
    w.Step();
    EXPECT_NEAR(raised - s->pickupGunRotation, 52 * SoldierTestWorld::dt, 1e-4f);
    w.Step(20);
    EXPECT_FLOAT_EQ(s->pickupGunRotation, 0);
}

TEST(Recoil, CrosshairShrinksAndSnapsToItsTarget) {
    SoldierTestWorld w;
    engine::GameObject* crosshair = w.world.CreateObject("Crosshair");
    auto* rect = crosshair->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {100, 100};
    w.master->Hud().crossHair = crosshair;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step(80);
    s->instantiatedGun->spread = 0.5f;  // target 40
    // The 80 frames above have already changed the size, so it is put back to 100. The first frame
    // then covers 34 of the 60 units down to the target. Only 26 are left for the second, which
    // lands exactly on 40 and does not overshoot.
    rect->sizeDelta = {100, 100};
    w.Step();
    EXPECT_NEAR(rect->sizeDelta.x, 66, 1e-3f);
    EXPECT_NEAR(rect->sizeDelta.y, 65.98f, 1e-3f);
    w.Step();
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 40);
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 40);
}

// The shipped weapons carry the catalogue's names and feel like what they name: an assault rifle
// kills a soldier at full health in four to six body hits, the sniper rifle in one head hit; every
// firearm has a muzzle flash and a shot sound of its own, built into the template a soldier holds.
TEST(Gun, ShippedWeaponsHaveTheirNamesTheirFeelTheirFlashAndTheirOwnSound) {
    SoldierTestWorld w;
    const auto& specs = SoldierTestWorld::Assets().weapons;
    const float health = SoldierTestWorld::Assets().maxHealth;
    const auto templates = MakeWeaponTemplates(specs);
    struct Case {
        int id;
        const char* name;
        const char* kind;  // the model's family
    };
    const Case cases[] = {
        {0, "M4", "rifle"},       {1, "M1911", "pistol"}, {3, "Akm", "rifle"},    {4, "M9", "pistol"},
        {6, "SKS", "rifle"},      {7, "Uzi", "smg"},      {8, "Mp5", "smg"},      {9, "S686", "shotgun"},
        {10, "Deagle", "pistol"}, {11, "VSS", "sniper"},  {12, "P17C", "pistol"}, {13, "M107", "sniper"},
        {14, "G36C", "rifle"},    {15, "G3A4", "rifle"},
    };
    // An unknown id is reported as a failure but still returns an empty spec, because ASSERT
    // cannot be used in a function that returns a value.
    auto specOf = [&](int id) {
        const auto it = std::find_if(specs.begin(), specs.end(), [&](const WeaponSpec& s) { return s.id == id; });
        EXPECT_NE(it, specs.end()) << "no weapon " << id;
        return it == specs.end() ? WeaponSpec{} : *it;
    };
    // Rounds up, since a part of a hit still takes a whole one: 100 health at 30 a hit needs 4.
    // The small subtraction keeps an exact division from being pushed up to one hit more by
    // rounding.
    auto hitsToKill = [&](int id, float factor) {
        return static_cast<int>(std::ceil(health / (specOf(id).damage * factor) - 1e-4f));
    };
    std::vector<const engine::AudioClip*> clips;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeaponSpec spec = specOf(c.id);
        EXPECT_EQ(spec.name, c.name);
        EXPECT_EQ(spec.model.kind, c.kind);
        EXPECT_FALSE(spec.isMelee || spec.isGrenade);

        Gun* g = w.world.Instantiate(templates[static_cast<std::size_t>(c.id)])->GetComponent<Gun>();
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->muzzles.empty()) << "no muzzle flash";
        EXPECT_TRUE(g->muzzleAnchor) << "no place for the flash";
        auto* sound = g->GetComponent<engine::AudioSource>();
        ASSERT_TRUE(sound && sound->clip) << "no shot sound";
        // Compared by the clip object itself with those of all guns seen before, so two weapons
        // that share one clip fail at the second.
        EXPECT_EQ(std::count(clips.begin(), clips.end(), sound->clip.get()), 0) << "a sound shared with another gun";
        clips.push_back(sound->clip.get());
    }
    for (int rifle : {0, 3, 14}) {
        SCOPED_TRACE(rifle);
        const int hits = hitsToKill(rifle, kBodyFactor);
        EXPECT_GE(hits, 4);
        EXPECT_LE(hits, 6);
    }
    EXPECT_EQ(hitsToKill(13, kHeadFactor), 1) << "the M107 kills with one head hit";
}

// Each weapon key draws its weapon, the number keys and their letters alike (a grenade key held
// raises the grenade to cook it).
TEST(SoldierWeaponHandling, EveryWeaponKeyDrawsItsWeapon) {
    struct Case {
        engine::KeyCode key;
        const char* what;
        int SoldierAnimator::*prefab;  // null: the primary
    };
    const Case cases[] = {
        {engine::KeyCode::Alpha2, "2: pistol", &SoldierAnimator::gun2Prefab},
        {engine::KeyCode::Alpha3, "3: knife", &SoldierAnimator::meleePrefab},
        {engine::KeyCode::V, "V: knife", &SoldierAnimator::meleePrefab},
        {engine::KeyCode::Alpha4, "4: grenade", &SoldierAnimator::grenadePrefab},
        {engine::KeyCode::G, "G: grenade", &SoldierAnimator::grenadePrefab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match m;
        ASSERT_EQ(m.player->instantiatedGun->gunId, 0);
        m.w.input.Press(c.key);
        m.w.Step(3);
        Gun* held = m.player->instantiatedGun.get();
        ASSERT_NE(held, nullptr);
        // The expected id is read through the member pointer from this player, so it follows the
        // loadout and is not a fixed number.
        EXPECT_EQ(held->gunId, m.player->*c.prefab);
        m.w.input.Release(c.key);
        m.w.Step(40);
        // By now 43 frames, or 0.86 s, have passed since the key went down, so a thrown grenade
        // has not yet burnt its fuse and can still be asked what it is.
        if (held->isGrenade) continue;  // released, the grenade is thrown
        m.w.input.Press(engine::KeyCode::Alpha1);
        m.w.Step(3);
        m.w.input.Release(engine::KeyCode::Alpha1);
        ASSERT_NE(m.player->instantiatedGun.get(), nullptr);
        EXPECT_EQ(m.player->instantiatedGun->gunId, 0) << "1 draws the primary back";
    }
}

// Respawned while looking through the scope, after a death or alive as a new game starts, the
// player comes back out of it: no overlay, the resting field of view, its own weapon in sight again.
TEST(SoldierWeaponHandling, ARespawnEndsTheAimThroughTheScope) {
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "after a death" : "alive, at a new game");
        Match m;
        auto* scope = m.w.world.CreateObject("Scope")->AddComponent<engine::Image>();
        scope->SetEnabled(false);
        m.w.master->Hud().scopeDisplay = scope;
        Gun* sniper = Hold(m.w, m.player, 13);
        ASSERT_TRUE(sniper && sniper->scoped);
        m.player->SetAiming();
        // Waits until the aim is complete and its animation has ended, so the respawn meets a
        // fully scoped view and not one still on its way in.
        for (int i = 0; i < 60 && !(m.player->aiming && !m.player->aimingAnimating); ++i) m.w.Step();
        m.w.Step();
        auto* cam = m.player->mainCam->GetComponent<engine::Camera>();
        ASSERT_TRUE(scope->enabled());
        ASSERT_LT(cam->fieldOfView, 62);

        if (killed) {
            // Health below zero starts the dying state in the next frame. The respawn then comes
            // by itself and gets up to 400 frames, or 8 s.
            m.player->health = -5;
            m.w.Step();
            ASSERT_TRUE(m.player->dying);
            for (int i = 0; i < 400 && m.player->dying; ++i) m.w.Step();
            ASSERT_FALSE(m.player->dying) << "no respawn";
        } else {
            m.player->RespawnPlayer();  // what the countdown's end does to every soldier
        }
        m.w.Step(2);  // at once, not after an aim-out: the respawned player looks out of its head
        EXPECT_FALSE(m.player->aiming);
        EXPECT_FALSE(scope->enabled()) << "the scope overlay outlived the respawn";
        EXPECT_FLOAT_EQ(cam->fieldOfView, 62);
        EXPECT_TRUE(cam->SeesLayer(kOwnWeaponLayer));
    }
}

// The player hears its own hands: a click at a swap, the magazine at a reload, the pin of a grenade.
TEST(SoldierWeaponHandling, SwapsReloadsAndThePinAreHeard) {
    Match m;
    engine::AudioSource* hands = m.player->audioSource.get();
    ASSERT_NE(hands, nullptr);
    // Lets what sounds play out, then presses `key` and tells whether the hands are heard soon after.
    auto heardAfter = [&](engine::KeyCode key) {
        for (int i = 0; i < 300 && hands->isPlaying(); ++i) m.w.Step();
        EXPECT_FALSE(hands->isPlaying()) << "the hands are never silent";
        m.w.input.Press(key);
        bool heard = false;
        for (int i = 0; i < 10 && !heard; ++i) {
            m.w.Step();
            heard = hands->isPlaying();
        }
        m.w.input.Release(key);
        m.w.Step(200);  // the swap or reload is over
        return heard;
    };
    EXPECT_TRUE(heardAfter(engine::KeyCode::Alpha2)) << "swap";
    ASSERT_EQ(m.player->instantiatedGun->gunId, m.player->gun2Prefab);
    // A full magazine would give the reload nothing to do, so the pistol is left with one round.
    m.player->instantiatedGun->magBullets = 1;
    EXPECT_TRUE(heardAfter(engine::KeyCode::R)) << "reload";
    EXPECT_TRUE(heardAfter(engine::KeyCode::G)) << "grenade pin";
}

}  // namespace
}  // namespace kestrune::test
