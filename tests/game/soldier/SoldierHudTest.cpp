/*
 * Steps a soldier through frames and checks what it shows: the health overlay, ammo text and
 * crosshair, the cursor lock, and the animator state of a remote soldier. The manager's object is
 * inactive in this world, so the HUD test creates the display objects and hands them over itself.
 * The tests write fields such as health, magBullets or dying directly, step, and read the result
 * back.
 */
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Vector3;

template <class T>
T* Hud(SoldierTestWorld& w, const char* name) {
    return w.world.CreateObject(name)->AddComponent<T>();
}

TEST(SoldierHud, HealthOverlayAmmoTextAndCrosshairFollowTheLocalPlayer) {
    SoldierTestWorld w;
    auto* overlay = Hud<engine::Image>(w, "HealthDisplay");
    auto* ammo = Hud<engine::Text>(w, "AmmoText");
    engine::GameObject* crosshair = w.world.CreateObject("CrossHair");
    // Starts inactive, so finding it active later proves that the soldier's frames switched it on.
    crosshair->SetActive(false);
    w.master->Hud().healthDisplay = overlay;
    w.master->Hud().ammoTex = ammo;
    w.master->Hud().crossHair = crosshair;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step();
    EXPECT_NEAR(overlay->color.a, 0, 1e-4f);  // clear at full health
    EXPECT_TRUE(crosshair->activeSelf());
    ASSERT_TRUE(s->instantiatedGun);
    EXPECT_EQ(ammo->text,
              std::to_string(s->instantiatedGun->magBullets) + "/ " + std::to_string(s->instantiatedGun->totalBullets));

    struct Case {
        float health;
        float alpha;
    };
    // Both alphas fit 0.7 × (1 − health / 100): 50 gives 0.35, and 0.0001 gives 0.7 within the
    // tolerance. The colour channels must stay the same while alpha changes.
    for (const Case c : {Case{50, 0.35f}, Case{0.0001f, 0.7f}}) {
        SCOPED_TRACE(c.health);
        s->health = c.health;
        s->immuneTimer = 10;  // no death in between
        w.Step();
        // Shown from the health of the frame (regeneration comes later in the frame).
        EXPECT_NEAR(overlay->color.a, c.alpha, 1e-3f);
        EXPECT_FLOAT_EQ(overlay->color.r, 1);
        EXPECT_FLOAT_EQ(overlay->color.g, 2);
        EXPECT_FLOAT_EQ(overlay->color.b, 3);
    }
}

TEST(SoldierHud, DryTriggerClicksAndAClickLocksTheCursor) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer();
    w.Step(2);
    // The lock state is static and outlives a world, so it is reset here; otherwise a lock left
    // from earlier could pass for the effect of the click.
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
    ASSERT_TRUE(s->instantiatedGun);
    s->instantiatedGun->magBullets = 0;
    w.input.SetMouseButton(0, true);
    w.Step();
    EXPECT_TRUE(s->audioSource->isPlaying());
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::Locked);
    // The button goes up before Escape is pressed, so the click that locks and the key that
    // unlocks don't meet in one frame.
    w.input.SetMouseButton(0, false);
    w.input.Press(engine::KeyCode::Escape);
    w.Step();
    EXPECT_EQ(engine::Cursor::lockState(), engine::CursorLockMode::None);
}

TEST(SoldierRemote, FloatsKeepsItsTagAndFollowsTheReplicatedFlags) {
    SoldierTestWorld w;
    w.LocalPlayer(0);
    // Instantiated straight from the template, without SetUpLocalBot or StartGame, so it is
    // neither a local bot nor the manager's own player. Its id, team and controller are filled in
    // before the first step.
    engine::GameObject* o =
        w.world.Instantiate(MakeSoldierTemplate(std::make_shared<SoldierAssets>(SoldierTestWorld::Assets())));
    SoldierAnimator* remote = o->GetComponent<SoldierAnimator>();
    remote->playerId = 4;
    remote->playerTeam = 0;
    remote->masterController = w.master;
    w.master->playerInformation[4].player = remote;
    w.Step();
    EXPECT_FALSE(remote->rb->useGravity);
    EXPECT_TRUE(remote->avatar);
    remote->movingForward = true;
    remote->running = true;
    w.Step();
    EXPECT_TRUE(remote->animator->GetBool("MovingForward"));
    // Running forward is expected to double as a speed of 2 on top of the MovingForward flag.
    EXPECT_FLOAT_EQ(remote->animator->GetFloat("ForwardSpeed"), 2);
    // Health is the snapshot's business: a remote soldier never dies or regenerates by itself.
    remote->health = -5;
    w.Step(3);
    EXPECT_FALSE(remote->dying);
    EXPECT_FLOAT_EQ(remote->health, -5);
    // Replication ends a death: the respawn animation starts.
    remote->dying = true;
    // Fifteen frames are 0.3 seconds at the fixed 0.02 step.
    w.Step(15);  // a gait cross-fade in progress finishes first
    EXPECT_TRUE(remote->animator->GetCurrentAnimatorStateInfo(0).IsName("die"));
    remote->dying = false;
    // Both death flags are cleared before the next step, so the animator sees the death as over in
    // a single frame.
    remote->dyingAnimating = false;
    w.Step(2);
    EXPECT_TRUE(remote->animator->GetCurrentAnimatorStateInfo(0).IsTag("respawn"));
}

}  // namespace
}  // namespace kestrune::test
