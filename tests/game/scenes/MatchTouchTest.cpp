// The phone's controls on the match scene built from the assets, driven by scripted fingers.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/frontend/MyButton.h"
#include "src/match/Map.h"
#include "src/profile/MyPlayerPrefs.h"
#include "src/soldier/MobileHudState.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
#include "src/vehicles/TankController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Gun.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

using engine::Vector2;
using engine::Vector3;

class MatchTouch : public MatchScene {
protected:
    SoldierAnimator* player = nullptr;

    void SetUp() override {
        MatchScene::SetUp();
        engine::Platform::SetDeviceType(engine::DeviceType::Handheld);
    }
    void LoadHandheld(int bots = 0, int map = 0) {
        Load(Offline(bots, 1, map));
        Step(40);  // past the spawn: the soldier stands on the ground
        player = nm->player.get();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(nm->isMobile);
    }
    // The horizontal velocity in the soldier's own frame: x to its right, z forward.
    Vector3 LocalVelocity() const {
        const Vector3 v = player->transform().InverseTransformDirection(player->rb->velocity());
        return {v.x, 0, v.z};
    }
    int countRounds() const { return static_cast<int>(world.FindObjectsOfType<Bullets>().size()); }
    float Yaw() const { return player->rb->rotation().eulerAngles().y; }
    // A held weapon with a full magazine that can fire now.
    Gun* ReadyGun(bool automatic) {
        Gun* g = player->instantiatedGun.get();
        if (!g) return nullptr;
        g->isAuto = automatic;
        g->magBullets = 30;
        g->shootDelay = 0;
        return g;
    }
    // The centre of a control on screen.
    Vector2 CentreOf(const char* name) {
        engine::GameObject* o = world.Find(name);
        if (!o) {
            ADD_FAILURE() << name << " is not in the scene";
            return {};
        }
        const engine::Rect r = o->GetComponent<engine::RectTransform>()->pixelRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void TapAt(Vector2 at, int finger = 5) {
        input.BeginTouch(finger, at);
        Step();
        input.EndTouch(finger);
        Step();
    }
    // The map's first tank, with the local player standing at its get-out point, offered to him.
    TankController* StandBesideATank() {
        auto tanks = world.FindObjectsOfType<TankController>();
        if (tanks.empty()) {
            ADD_FAILURE() << "the map has no tank";
            return nullptr;
        }
        TankController* tank = tanks.front();
        const Vector3 at = tank->tankSetUp.getOutPoint->transform().position();
        player->rb->SetPosition(at);
        player->transform().SetPosition(at);
        Step(3);
        EXPECT_EQ(player->nearbyTank.get(), tank);
        return tank;
    }
    // The map's first plane, with the local player standing at its get-out point, offered to him.
    PlaneController* StandBesideAPlane() {
        if (nm->map->airplanes.empty()) {
            ADD_FAILURE() << "the map has no plane";
            return nullptr;
        }
        PlaneController* plane = nm->map->airplanes[0].get();
        const Vector3 at = plane->planeSetUp.getOutPoint->transform().position();
        player->rb->SetPosition(at);
        player->transform().SetPosition(at);
        Step(3);
        EXPECT_EQ(player->nearbyPlane.get(), plane);
        return plane;
    }
    // Fires with the gun made ready again every frame; the shots counted by the magazine.
    int ShotsWhile(Gun* g, int frames) {
        int shots = 0;
        for (int i = 0; i < frames; ++i) {
            g->magBullets = 30;
            g->shootDelay = 0;
            Step();
            shots += 30 - g->magBullets;
        }
        return shots;
    }
};

bool DrawsText(const uitest::RecordingPainter& frame, const std::string& text) {
    for (const auto& op : frame.ops)
        if (op.text == text && Visible(op)) return true;
    return false;
}

TEST_F(MatchTouch, TheOnScreenControlsShowOnlyOnAHandheld) {
    LoadHandheld();
    for (const char* label : {"Jump", "Crouch", "Reload", "Aim", "Gun 1", "Map"})
        EXPECT_TRUE(DrawsText(Frame(), label)) << label;

    engine::World desktop;
    engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
    RecordingDevice* seen = LoadInto(desktop, Offline(0));
    ASSERT_NE(seen, nullptr);
    StepWorld(desktop, 3);
    EXPECT_FALSE(DrawsText(seen->frame, "Jump"));
    EXPECT_FALSE(FindNetworkManager(desktop)->isMobile);
}

TEST_F(MatchTouch, TheJoystickMovesAlongTheDragAndReleasingStopsAtOnce) {
    LoadHandheld();
    const Vector2 centre{160, 400};
    struct Case {
        Vector2 to;
        Vector3 direction;
        float speed;  // units per second
        bool running;
    };
    // 5.12 running, 3.30 the capped walk backward, and a short drag's speed from its length.
    const float shortDrag = 100 / (1280 * 84.24f / 1200) * 1.42105f;
    const Case cases[] = {
        {{160, 700}, {0, 0, 1}, 5.12f, true},
        {{460, 400}, {1, 0, 0}, 5.12f, true},
        {{160, 100}, {0, 0, -1}, 3.30f, false},
        {{60, 400}, {-1, 0, 0}, shortDrag, false},
    };
    for (const Case& c : cases) {
        input.BeginTouch(3, centre);
        Step();
        input.MoveTouch(3, c.to);
        Step(2);
        EXPECT_TRUE(player->isRolling);
        EXPECT_EQ(player->running, c.running) << c.to.x << "," << c.to.y;
        const Vector3 v = LocalVelocity();
        const Vector3 want = c.direction * c.speed;
        EXPECT_NEAR(v.x, want.x, 0.1f) << c.to.x << "," << c.to.y;
        EXPECT_NEAR(v.z, want.z, 0.1f) << c.to.x << "," << c.to.y;
        // The arrow on the pad points along the drag: screen x is the soldier's right, y its front.
        const Vector3 pad = nm->Hud().ballRoller->transform().position();
        const Vector3 tip = world.Find("JoystickArrow")->transform().position();
        const float arm = std::hypot(tip.x - pad.x, tip.y - pad.y);
        ASSERT_GT(arm, 1);
        EXPECT_NEAR((tip.x - pad.x) / arm, c.direction.x, 0.02f);
        EXPECT_NEAR((tip.y - pad.y) / arm, c.direction.z, 0.02f);

        // A 5-pixel drag keeps the direction the arrow last pointed in, at the short drag's speed.
        input.MoveTouch(3, {centre.x + 5, centre.y});
        Step();
        const Vector3 small = LocalVelocity();
        const float tiny = 5 / (1280 * 84.24f / 1200) * 1.42105f;
        EXPECT_NEAR(small.x, c.direction.x * tiny, 0.02f);
        EXPECT_NEAR(small.z, c.direction.z * tiny, 0.02f);

        input.EndTouch(3);
        Step(2);
        EXPECT_FALSE(player->isRolling);
        EXPECT_NEAR(LocalVelocity().x, 0, 1e-3f);
        EXPECT_NEAR(LocalVelocity().z, 0, 1e-3f);
    }
}

TEST_F(MatchTouch, ARightHalfDragTurnsAndPitchesAndALeftwardDragPastAQuarterEndsTheLook) {
    LoadHandheld();
    input.BeginTouch(1, {900, 400});
    Step();
    ASSERT_TRUE(player->isSliding);
    const float yaw = Yaw(), pitch = player->gunRotation;
    input.MoveTouch(1, {970, 400});  // 70 px right: sensitivity × 70 ÷ 7 degrees
    Step();
    EXPECT_NEAR(std::remainder(Yaw() - yaw, 360.0f), player->sensitivity * 10, 0.05f);
    input.MoveTouch(1, {970, 386});  // 14 px down pitches the gun by sensitivity × 2
    Step();
    EXPECT_NEAR(player->gunRotation - pitch, player->sensitivity * 2, 0.01f);

    input.MoveTouch(1, {300, 386});
    Step();
    EXPECT_FALSE(player->isSliding);
    const float after = Yaw();
    input.MoveTouch(1, {250, 386});
    Step();
    EXPECT_NEAR(std::remainder(Yaw() - after, 360.0f), 0, 1e-3f) << "a finger left of a quarter still turns";
    input.EndTouch(1);
    Step();
}

TEST_F(MatchTouch, TheFireButtonFiresTheRiddenPlanesGunsButNotAParkedPlanesBesideTheSoldier) {
    Load(Offline(0, 1, 3));  // Desert, with its planes
    Step(40);
    player = nm->player.get();
    ASSERT_NE(player, nullptr);
    PlaneController* plane = nm->map->airplanes[0].get();
    player->transform().SetPosition(plane->planeSetUp.getOutPoint->transform().position());
    Step(3);
    ASSERT_EQ(player->nearbyPlane.get(), plane);
    auto volleysWhileHeld = [&](int frames) {
        const int before = player->counters.shotsFired;
        input.BeginTouch(2, nm->Hud().fireRightPoint);
        Step(frames);
        input.EndTouch(2);
        Step();
        return player->counters.shotsFired - before;
    };
    EXPECT_EQ(countRounds(), 0);
    volleysWhileHeld(20);
    EXPECT_EQ(countRounds(), 0) << "standing beside it, the soldier does not fire the parked plane";

    player->RideVehicle();
    ASSERT_TRUE(player->isPlane);
    EXPECT_GE(volleysWhileHeld(30), 4) << "held, the guns keep firing";
    EXPECT_GT(countRounds(), 0);
}

TEST_F(MatchTouch, AThumbOnAFireButtonKeepsFiringWhileItSlidesWithinTheGrownButton) {
    LoadHandheld();
    Gun* g = ReadyGun(true);
    ASSERT_NE(g, nullptr);
    const Vector2 right = nm->Hud().fireRightPoint;
    input.BeginTouch(2, right);
    EXPECT_GT(ShotsWhile(g, 3), 1) << "an automatic weapon repeats while held";
    EXPECT_TRUE(player->localShooting);
    // 200 px off the centre: outside the button at rest (95), inside the held one (250/1200 of 1280).
    input.MoveTouch(2, {right.x - 200, right.y});
    EXPECT_GT(ShotsWhile(g, 2), 0);
    input.MoveTouch(2, {right.x - 300, right.y});
    EXPECT_EQ(ShotsWhile(g, 2), 0);
    EXPECT_FALSE(player->localShooting);
    input.EndTouch(2);
    Step();
    EXPECT_FLOAT_EQ(player->fireRightDetectDistance, 95);

    // Begun off the button and slid onto it: no shot.
    input.BeginTouch(2, {right.x - 300, right.y});
    Step();
    input.MoveTouch(2, right);
    EXPECT_EQ(ShotsWhile(g, 3), 0);
    input.EndTouch(2);
    Step();

    // Semi-automatic: only the frame the touch begins fires.
    ReadyGun(false);
    input.BeginTouch(2, right);
    EXPECT_EQ(ShotsWhile(g, 4), 1);
    input.EndTouch(2);
    Step();
}

TEST_F(MatchTouch, TheJoystickFindsItsFingerAgainWhenAnEarlierFingerLiftsAndEndsWhenNoneIsLeft) {
    LoadHandheld();
    input.BeginTouch(1, {900, 400});  // the look finger comes first: index 0
    Step();
    input.BeginTouch(2, {160, 400});  // the joystick: index 1
    Step();
    input.MoveTouch(2, {160, 700});
    Step();
    ASSERT_TRUE(player->isRolling);
    ASSERT_EQ(player->rollerIndex, 1);
    input.EndTouch(1);
    Step(2);  // the joystick finger is index 0 now
    EXPECT_TRUE(player->isRolling);
    EXPECT_EQ(player->rollerIndex, 0);
    EXPECT_EQ(player->startMovingPosition, (Vector2{160, 400})) << "the centre stays";
    EXPECT_NEAR(LocalVelocity().z, 5.12f, 0.1f);

    // Its index runs past the touches again, and the only finger left has crossed to the right
    // half: nothing is left to take, and the joystick ends that frame.
    input.EndTouch(2);
    Step(2);
    input.BeginTouch(1, {900, 400});
    Step();
    input.BeginTouch(2, {160, 400});
    Step();
    ASSERT_EQ(player->rollerIndex, 1);
    input.EndTouch(1);
    Step();
    ASSERT_TRUE(player->isRolling);
    input.MoveTouch(2, {1000, 400});
    Step();
    EXPECT_FALSE(player->isRolling);
    input.EndTouch(2);
    Step(2);
}

// The map button lies on the left half, where a touch would otherwise become the joystick: a
// finger that comes down on a button belongs to the button for as long as it is held.
TEST_F(MatchTouch, AFingerThatComesDownOnAButtonWorksTheButtonAndNeverTheJoystick) {
    LoadHandheld();
    const Vector2 map = CentreOf("MapButton");
    ASSERT_LT(map.x, engine::Screen::width() * 0.5f) << "the case needs a button on the left half";
    const bool bigMapShown = nm->Hud().bigMap->enabled();
    input.BeginTouch(4, map);
    Step();
    EXPECT_FALSE(player->isRolling) << "the tap on the map button started the joystick";
    input.EndTouch(4);
    Step();
    EXPECT_NE(nm->Hud().bigMap->enabled(), bigMapShown) << "the map button did not work";
    TapAt(map);
    EXPECT_EQ(nm->Hud().bigMap->enabled(), bigMapShown) << "a second tap closes the map again";

    // Held and slid off the button, it is still not the joystick; nor when a look starts, which
    // picks up a joystick finger anywhere on the left half.
    input.BeginTouch(4, map);
    Step();
    input.MoveTouch(4, {map.x + 40, map.y - 120});
    Step();
    EXPECT_FALSE(player->isRolling);
    input.BeginTouch(6, {900, 400});
    Step();
    EXPECT_TRUE(player->isSliding);
    EXPECT_FALSE(player->isRolling) << "the look took the button's finger as the joystick";
    EXPECT_NEAR(LocalVelocity().z, 0, 0.05f) << "the soldier walks";
    // Another finger on the left half is the joystick as ever, centred where it came down.
    input.BeginTouch(7, {160, 300});
    Step();
    EXPECT_TRUE(player->isRolling);
    EXPECT_EQ(player->startMovingPosition, (Vector2{160, 300}));
    input.MoveTouch(7, {160, 600});
    Step(2);
    EXPECT_NEAR(LocalVelocity().z, 5.12f, 0.1f);
    for (int finger : {4, 6, 7}) input.EndTouch(finger);
    Step(2);
    EXPECT_FALSE(player->isRolling);
}

// The right fire button is the one to use on the move.
TEST_F(MatchTouch, WhileTheJoystickIsHeldTheLeftFireButtonDoesNotFire) {
    LoadHandheld();
    Gun* g = ReadyGun(true);
    ASSERT_NE(g, nullptr);
    input.BeginTouch(0, {120, 300});
    Step();
    ASSERT_TRUE(player->isRolling);
    input.BeginTouch(1, nm->Hud().fireLeftPoint);
    EXPECT_EQ(ShotsWhile(g, 3), 0);
    input.BeginTouch(2, nm->Hud().fireRightPoint);
    EXPECT_GT(ShotsWhile(g, 2), 0);
    input.EndTouch(2);
    input.EndTouch(0);
    input.EndTouch(1);
    Step(2);
    input.BeginTouch(1, nm->Hud().fireLeftPoint);
    EXPECT_GT(ShotsWhile(g, 3), 1) << "without the joystick a held left button repeats";
    EXPECT_FALSE(player->isRolling) << "a touch on the left fire button is no joystick";
    input.EndTouch(1);
    Step();
}

TEST_F(MatchTouch, TheSoldierButtonsActOnTheLocalPlayer) {
    LoadHandheld();
    auto tapButton = [&](const char* name) {
        engine::GameObject* o = world.Find(name);
        ASSERT_NE(o, nullptr) << name;
        auto* rt = o->GetComponent<engine::RectTransform>();
        ASSERT_NE(rt, nullptr);
        const engine::Rect r = rt->pixelRect();
        const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        input.BeginTouch(5, at);
        Step();
        input.EndTouch(5);
        Step();
    };
    tapButton("CrouchButton");
    EXPECT_TRUE(player->crouching);
    tapButton("CrouchButton");
    EXPECT_FALSE(player->crouching);
    tapButton("LeanLeftButton");
    EXPECT_TRUE(player->leaningLeft);
    tapButton("LeanRightButton");
    EXPECT_FALSE(player->leaningLeft);
    EXPECT_TRUE(player->leaningRight);
    const float y = player->transform().position().y;
    tapButton("JumpButton");
    Step(10);
    EXPECT_GT(player->transform().position().y, y + 0.2f) << "the jump button does not jump";
}

TEST_F(MatchTouch, BesideAFreeTankTheFireButtonStillShootsTheRifleAndTheLookTurnsTheSoldier) {
    LoadHandheld();
    TankController* tank = StandBesideATank();
    ASSERT_NE(tank, nullptr);
    ASSERT_FALSE(player->isVehicle);
    Gun* g = ReadyGun(true);
    ASSERT_NE(g, nullptr);
    input.BeginTouch(2, nm->Hud().fireRightPoint);
    EXPECT_GT(ShotsWhile(g, 3), 0) << "standing beside a tank is not riding it";
    input.EndTouch(2);
    Step();
    const float yaw = Yaw();
    input.BeginTouch(1, {900, 500});
    Step();
    input.MoveTouch(1, {970, 500});
    Step();
    EXPECT_NEAR(std::remainder(Yaw() - yaw, 360.0f), player->sensitivity * 10, 0.05f);
    input.EndTouch(1);
    Step();
}

TEST_F(MatchTouch, InATankTheJoystickDrivesTheLookAimsTheFireButtonFiresOncePerTapAndGetOutLeaves) {
    LoadHandheld();
    TankController* tank = StandBesideATank();
    ASSERT_NE(tank, nullptr);
    ASSERT_TRUE(nm->Hud().vehicleRidingButton->gameObject().activeInHierarchy());
    TapAt(CentreOf("GetInButton"));
    ASSERT_TRUE(player->isVehicle) << "the get-in button boards";
    Step();
    // Riding, the buttons of a soldier on foot go; the joystick, the fire buttons and get-out stay.
    for (const char* name : {"JumpButton", "CrouchButton", "ReloadButton", "AimButton", "GrenadeButton"})
        EXPECT_EQ(world.Find(name), nullptr) << name << " is still shown";
    for (const char* name : {"Joystick", "FireRight", "FireLeft", "GetInButton"})
        EXPECT_NE(world.Find(name), nullptr) << name << " is gone";
    auto* label = nm->Hud().vehicleRidingButton->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Get out");

    // Ahead on the joystick: the tank moves along its front, which is its negative forward axis.
    const Vector3 start = tank->transform().position();
    const Vector3 front = tank->transform().forward() * -1.0f;
    input.BeginTouch(3, {160, 300});
    Step();
    input.MoveTouch(3, {160, 500});
    Step(30);
    const Vector3 moved = tank->transform().position() - start;
    EXPECT_GT(Vector3::Dot(moved, front), 0.5f) << "the tank did not drive ahead";
    EXPECT_LT(tank->myVertical, 0);
    input.EndTouch(3);
    Step();

    // A rightward look swings the head right, a downward one lowers the gun.
    const float head = tank->tankSetUp.tankHead->transform().localEulerAngles().y;
    input.BeginTouch(1, {900, 500});
    Step();
    input.MoveTouch(1, {970, 500});
    Step();
    const float turned = std::remainder(tank->tankSetUp.tankHead->transform().localEulerAngles().y - head, 360.0f);
    EXPECT_NEAR(turned, player->sensitivity * 10 * 0.17f * tank->tankSetUp.headRot, 0.05f);
    const float tilt = tank->GunTilt();
    input.MoveTouch(1, {970, 430});
    Step();
    EXPECT_LT(tank->GunTilt(), tilt) << "the gun did not follow the look down, as the mouse lowers it";
    input.EndTouch(1);
    Step();

    // One shell per tap, held or not; the hand weapon's empty magazine does not hold it back.
    if (Gun* g = player->instantiatedGun.get()) {
        g->magBullets = 0;
        g->shootDelay = 0.5f;
    }
    tank->shootDelay = 0;
    const int shots = player->counters.shotsFired;
    input.BeginTouch(2, nm->Hud().fireRightPoint);
    Step(20);
    EXPECT_EQ(player->counters.shotsFired, shots + 1);
    input.EndTouch(2);
    Step();
    tank->shootDelay = 0;
    TapAt(nm->Hud().fireRightPoint, 2);
    EXPECT_EQ(player->counters.shotsFired, shots + 2);

    TapAt(CentreOf("GetInButton"));
    EXPECT_FALSE(player->isVehicle) << "get out leaves the tank";
    Step();
    EXPECT_NE(world.Find("JumpButton"), nullptr) << "on foot again, the soldier's buttons come back";
    EXPECT_EQ(label->text, "Get in");
}

// A tank covers the same ground and turns as far per second of game time at every frame rate,
// driven by a finger on the joystick (straight ahead, or ahead and to the right) or by the bot logic
// at its controls: the speed and turn rate it has at 60 frames a second.
TEST_F(MatchTouch, ATankDrivenByTouchOrByABotCoversTheSameGroundAtEveryFrameRate) {
    enum class Driver { Touch, TouchTurning, Bot };
    struct Covered {
        float ground = -1, degrees = 0;
    };
    // What the first tank's hull covers in one second of game time, after half a second to start.
    auto perSecond = [&](Driver driver, float frameTime) -> Covered {
        engine::World w;
        engine::ScriptedInput fingers;
        if (!LoadInto(w, Offline(0))) return {};
        auto step = [&](float seconds) {
            for (float t = 0; t < seconds - frameTime / 2; t += frameTime) {
                w.input().BeginFrame(fingers.NextFrame(), frameTime);
                w.Step(frameTime);
            }
        };
        step(0.7f);
        NetworkManager* m = FindNetworkManager(w);
        SoldierAnimator* p = m ? m->player.get() : nullptr;
        auto tanks = w.FindObjectsOfType<TankController>();
        if (!p || tanks.empty()) return {};
        TankController* tank = tanks.front();
        const Vector3 at = tank->tankSetUp.getOutPoint->transform().position();
        p->rb->SetPosition(at);
        p->transform().SetPosition(at);
        step(0.1f);
        if (p->nearbyTank.get() != tank) return {};
        p->RideVehicle();
        step(0.1f);
        if (!p->isVehicle) return {};
        if (driver == Driver::Bot) {
            p->useBotControls = true;
        } else {
            fingers.BeginTouch(3, {160, 300});
            step(frameTime);
            fingers.MoveTouch(3, driver == Driver::TouchTurning ? Vector2{260, 480} : Vector2{160, 500});
        }
        step(0.5f);
        Covered out{0, 0};
        Vector3 last = tank->transform().position();
        float yaw = tank->transform().eulerAngles().y;
        for (float t = 0; t < 1 - frameTime / 2; t += frameTime) {
            step(frameTime);
            const Vector3 now = tank->transform().position();
            out.ground += Vector3::Distance({now.x, 0, now.z}, {last.x, 0, last.z});
            last = now;
            const float turned = tank->transform().eulerAngles().y;
            out.degrees += std::abs(std::remainder(turned - yaw, 360.0f));
            yaw = turned;
        }
        return out;
    };
    for (Driver driver : {Driver::Touch, Driver::TouchTurning, Driver::Bot}) {
        SCOPED_TRACE(driver == Driver::Touch ? "touch" : driver == Driver::Bot ? "bot" : "touch, turning");
        const Covered reference = perSecond(driver, 1.0f / 60);
        ASSERT_GT(reference.ground, 0.5f) << "the tank did not drive";
        if (driver == Driver::TouchTurning) {
            ASSERT_GT(reference.degrees, 5) << "the tank did not turn";
        }
        for (float frameTime : {1.0f / 30, 1.0f / 120}) {
            SCOPED_TRACE(1 / frameTime);
            const Covered covered = perSecond(driver, frameTime);
            EXPECT_NEAR(covered.ground, reference.ground, reference.ground * 0.02f);
            if (driver == Driver::TouchTurning) {
                EXPECT_NEAR(covered.degrees, reference.degrees, reference.degrees * 0.02f);
            }
        }
    }
}

// Flying on a phone: the get-in button boards, the joystick rolls, the look area turns and pitches,
// a held fire button keeps the wing guns firing, and get out blows the plane up with its rider.
TEST_F(MatchTouch, InAPlaneTheStickRollsTheLookSteersHeldFireRepeatsAndGetOutBlowsItUp) {
    LoadHandheld(0, 3);  // Desert, with its planes
    PlaneController* plane = StandBesideAPlane();
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(nm->Hud().vehicleRidingButton->gameObject().activeInHierarchy());
    TapAt(CentreOf("GetInButton"));
    ASSERT_TRUE(player->isVehicle && player->isPlane) << "the get-in button boards the plane";
    ASSERT_TRUE(plane->interactingWith);
    Step();
    // Flying, the soldier's sight, ammunition and on-foot buttons go; what flies the plane stays.
    for (const char* name : {"JumpButton", "CrouchButton", "ReloadButton", "AimButton", "LeanLeftButton",
                             "Weapon1Button", "MeleeButton", "GrenadeButton"})
        EXPECT_EQ(world.Find(name), nullptr) << name << " is still shown";
    for (const char* name : {"Joystick", "FireRight", "FireLeft", "GetInButton", "MapButton"})
        EXPECT_NE(world.Find(name), nullptr) << name << " is gone";
    EXPECT_FALSE(nm->Hud().crossHair->activeSelf());
    EXPECT_FALSE(nm->Hud().ammoTex->enabled());
    EXPECT_FALSE(nm->Hud().scopeDisplay->enabled());
    auto* label = nm->Hud().vehicleRidingButton->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Bail out");

    // The joystick's drag direction (clockwise from up) is the roll: t × -1.5, with t from the
    // vehicle table; the look gives nothing meanwhile.
    const Vector2 centre{260, 360};
    struct Roll {
        Vector2 to;
        float rolling;
    };
    const Roll rolls[] = {
        {{260, 560}, 0},                             // up: level
        {{460, 360}, (90 - 10) * 0.01f * -1.5f},     // right: bank right
        {{60, 360}, (350 - 270) * -0.01f * -1.5f},   // left
        {{360, 460}, (45 - 10) * 0.01f * -1.5f},     // up and right
        {{360, 260}, (170 - 135) * -0.01f * -1.5f},  // down and right: backward, the other way
        {{260, 160}, 0},                             // down
    };
    for (const Roll& r : rolls) {
        input.BeginTouch(3, centre);
        Step();
        input.MoveTouch(3, r.to);
        Step(2);
        EXPECT_TRUE(player->isRolling);
        EXPECT_NEAR(plane->myRolling, r.rolling, 1e-3f) << r.to.x << "," << r.to.y;
        EXPECT_EQ(plane->myHorizontal, 0);
        EXPECT_EQ(plane->myVertical, 0);
        input.EndTouch(3);
        Step();
        EXPECT_EQ(plane->myRolling, 0) << "released, the stick rolls no more";
    }
    // Held right, the right wing goes down.
    input.BeginTouch(3, centre);
    Step();
    input.MoveTouch(3, {460, 360});
    Step(20);
    EXPECT_LT(plane->transform().right().y, -0.02f) << "the plane did not bank right";
    input.EndTouch(3);
    Step();

    // The look: 70 px right turns it right, 14 px up lifts the nose, both × 0.35 of the soldier's
    // own look; a finger held still steers nothing.
    const float k = 0.35f * player->sensitivity;
    input.BeginTouch(1, {900, 300});
    Step();
    input.MoveTouch(1, {970, 300});
    Step();
    EXPECT_NEAR(plane->myHorizontal, 10 * k, 1e-4f);
    EXPECT_NEAR(plane->myVertical, 0, 1e-4f);
    input.MoveTouch(1, {970, 314});
    Step();
    EXPECT_NEAR(plane->myHorizontal, 0, 1e-4f);
    EXPECT_NEAR(plane->myVertical, 2 * k, 1e-4f);
    Step();
    EXPECT_EQ(plane->myVertical, 0);
    input.EndTouch(1);
    Step();
    // Swiped up again and again, the nose climbs.
    const float climb = plane->transform().forward().y;
    input.BeginTouch(1, {900, 200});
    Step();
    for (int i = 1; i <= 20; ++i) {
        input.MoveTouch(1, {900, 200.0f + 20 * i});
        Step();
    }
    input.EndTouch(1);
    Step();
    EXPECT_GT(plane->transform().forward().y, climb + 0.02f) << "the look up did not lift the nose";

    // Held, the fire button fires a volley of both wing guns every 0.0782 s: 12 a second at 60
    // frames a second. The hand weapon, empty and asleep with the hidden skin, holds nothing back.
    if (Gun* g = player->instantiatedGun.get()) {
        g->magBullets = 0;
        g->shootDelay = 0.5f;
    }
    plane->shootDelay = 0;
    const int shots = player->counters.shotsFired;
    const int rounds = countRounds();
    input.BeginTouch(2, nm->Hud().fireRightPoint);
    Step(60);
    EXPECT_NEAR(player->counters.shotsFired - shots, 12, 1);
    EXPECT_GT(countRounds(), rounds);
    EXPECT_LT(world.Find("FireRightIcon")->GetComponent<engine::Image>()->color.b, 0.5f)
        << "a held fire button shows yellow";
    input.EndTouch(2);
    Step(10);
    const int after = player->counters.shotsFired;
    Step(10);
    EXPECT_EQ(player->counters.shotsFired, after) << "released, the guns stop";

    // Get out: the plane blows up with its rider and is back, repaired, where it stood.
    const int destroyed = player->counters.vehiclesDestroyed;
    TapAt(CentreOf("GetInButton"));
    EXPECT_FALSE(player->isVehicle);
    EXPECT_TRUE(player->dying) << "getting out of a plane kills the rider";
    EXPECT_EQ(player->counters.vehiclesDestroyed, destroyed + 1);
    EXPECT_FALSE(plane->interactingWith);
    EXPECT_LT(Vector3::Distance(plane->transform().position(), plane->originalPosition), 0.01f);
    EXPECT_FLOAT_EQ(plane->health, plane->maxHealth);
    Step();
    EXPECT_EQ(label->text, "Get in");
}

// Seen from behind through the plane's camera, level, its wings lie clear of the thumbs' controls
// at a phone's 2340 × 1080 and at 1280 × 720: the player sees where his wings are.
TEST_F(MatchTouch, ThePlanesWingsAreNotHiddenUnderTheTouchControls) {
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        engine::Screen::SetSize(width, height);
        if (!nm) {
            LoadHandheld(0, 3);  // Desert, with its planes
        } else {
            ASSERT_TRUE(world.LoadSceneNow(1));
            Step(40);
            nm = FindNetworkManager(world);
            player = nm->player.get();
        }
        PlaneController* plane = StandBesideAPlane();
        ASSERT_NE(plane, nullptr);
        TapAt(CentreOf("GetInButton"));
        ASSERT_TRUE(player->isPlane);
        Step();
        engine::Transform* wings = plane->transform().FindDeep("wings");
        ASSERT_NE(wings, nullptr);
        const engine::Camera* camera = plane->Camera();
        ASSERT_NE(camera, nullptr);
        // The wings' box on screen, from the corners of the unit box the part is scaled from.
        float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) {
                    const Vector3 p = camera->WorldToScreenPoint(wings->TransformPoint({x, y, z}));
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                    bottom = std::min(bottom, p.y);
                    top = std::max(top, p.y);
                }
        ASSERT_GT(right - left, width * 0.2f) << "the wings are not in view";
        for (const char* name : {"Joystick", "FireLeft", "FireRight", "GetInButton"}) {
            const engine::Rect r = world.Find(name)->GetComponent<engine::RectTransform>()->pixelRect();
            const bool overlaps = r.xMin() < right && left < r.xMax() && r.yMin() < top && bottom < r.yMax();
            EXPECT_FALSE(overlaps) << name << " covers the wings at " << width << " x " << height;
        }
    }
}

// A soldier looking through a scope who boards leaves the sights: the scope's dark overlay would
// cover the vehicle's view, and the aim button is gone while he rides.
TEST_F(MatchTouch, BoardingThroughAScopeLeavesTheSights) {
    LoadHandheld(0, 3);  // Desert: a tank and planes
    Step(80);            // past the respawn: the soldier may aim
    for (const bool plane : {false, true}) {
        Gun* g = player->instantiatedGun.get();
        ASSERT_NE(g, nullptr);
        g->scoped = true;
        TapAt(CentreOf("AimButton"));
        Step(40);
        ASSERT_TRUE(player->aiming);
        ASSERT_TRUE(nm->Hud().scopeDisplay->enabled());
        if (plane)
            ASSERT_NE(StandBesideAPlane(), nullptr);
        else
            ASSERT_NE(StandBesideATank(), nullptr);
        TapAt(CentreOf("GetInButton"));
        ASSERT_TRUE(player->isVehicle);
        EXPECT_FALSE(player->aiming) << (plane ? "plane" : "tank");
        EXPECT_FALSE(nm->Hud().scopeDisplay->enabled()) << (plane ? "plane" : "tank");
        if (!plane) {
            TapAt(CentreOf("GetInButton"));
            ASSERT_FALSE(player->isVehicle);
            Step(20);
        }
    }
    // In the plane the look steers at full rate, not at the scope's.
    PlaneController* ridden = player->nearbyPlane.get();
    input.BeginTouch(1, {900, 300});
    Step();
    input.MoveTouch(1, {970, 300});
    Step();
    EXPECT_NEAR(ridden->myHorizontal, 10 * 0.35f * player->sensitivity, 1e-4f);
    input.EndTouch(1);
    Step();
}

// The ride button says what it will do, in the player's language: a plane is given up, not left.
TEST_F(MatchTouch, TheRideButtonSaysGetOutInATankAndBailOutInAPlaneInBothLanguages) {
    struct Case {
        const char* language;
        bool plane;
        const char* label;
    };
    const Case cases[] = {
        {"English", false, "Get out"},
        {"English", true, "Bail out"},
        {"Chinese", false, "下车"},
        {"Chinese", true, "弃机"},
    };
    LoadHandheld(0, 3);  // Desert: a tank and planes
    for (const Case& c : cases) {
        // The match again, in the language of the case.
        MyPlayerPrefs::SetString("language", c.language);
        ASSERT_TRUE(world.LoadSceneNow(1));
        Step(40);
        nm = FindNetworkManager(world);
        ASSERT_NE(nm, nullptr);
        player = nm->player.get();
        ASSERT_NE(player, nullptr);
        if (c.plane)
            ASSERT_NE(StandBesideAPlane(), nullptr);
        else
            ASSERT_NE(StandBesideATank(), nullptr);
        TapAt(CentreOf("GetInButton"));
        ASSERT_TRUE(player->isVehicle);
        EXPECT_EQ(player->isPlane, c.plane);
        Step();
        auto* label = nm->Hud().vehicleRidingButton->GetComponentInChildren<engine::Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, c.label) << c.language;
    }
}

// A thumb held on the fire button shoots the soldier's rifle where he looks: an enemy standing in
// front of him is hit and, held long enough, killed.
TEST_F(MatchTouch, AHeldFireButtonHitsAndKillsAnEnemyInTheSight) {
    LoadHandheld(1);
    SoldierAnimator* enemy = nullptr;
    for (SoldierAnimator* s : world.FindObjectsOfType<SoldierAnimator>())
        if (s != player) enemy = s;
    ASSERT_NE(enemy, nullptr);
    // The enemy, held still and unprotected, five units ahead in the open middle of the map.
    const Vector3 at{0, 0.05f, -7.5f};
    player->rb->SetPosition(at);
    player->transform().SetPosition(at);
    player->rb->SetRotation(engine::Quaternion::identity());
    player->transform().SetRotation(engine::Quaternion::identity());
    player->gunRotation = 0;
    const Vector3 ahead = at + Vector3{0, 0, 5};
    // Out of the tank it may have taken, and no longer steered: it neither moves nor shoots back.
    if (enemy->isVehicle) enemy->ExitVehicle(false);
    enemy->useBotControls = false;
    enemy->stopMovements = true;
    enemy->rb->SetPosition(ahead);
    enemy->transform().SetPosition(ahead);
    Step(5);
    Gun* g = ReadyGun(true);
    ASSERT_NE(g, nullptr);
    input.BeginTouch(2, nm->Hud().fireRightPoint);
    for (int i = 0; i < 240 && player->counters.kills == 0; ++i) {
        enemy->immuneTimer = 0;
        g->magBullets = 30;
        Step();
    }
    input.EndTouch(2);
    Step();
    EXPECT_GT(player->counters.hits, 0);
    EXPECT_EQ(player->counters.kills, 1);
}

// The knob shows the drag from the joystick's centre, drawn from the pad's middle wherever the thumb
// landed: a short drag as it is, a long one stopped at the pad's inner ring.
TEST_F(MatchTouch, TheKnobFollowsTheThumbWithinThePadAndReturnsOnRelease) {
    LoadHandheld();
    engine::GameObject* knob = world.Find("JoystickKnob");
    ASSERT_NE(knob, nullptr);
    const Vector3 pad = nm->Hud().ballRoller->transform().position();
    const float reach = nm->Hud().ballRoller->GetComponent<engine::RectTransform>()->pixelRect().width * 0.25f;
    const Vector2 centre{260, 420};  // away from the pad itself
    input.BeginTouch(3, centre);
    Step();
    input.MoveTouch(3, {centre.x + 20, centre.y});
    Step();
    EXPECT_NEAR(knob->transform().position().x - pad.x, 20, 0.01f);
    EXPECT_NEAR(knob->transform().position().y - pad.y, 0, 0.01f);
    input.MoveTouch(3, {centre.x, centre.y + 300});
    Step();
    EXPECT_NEAR(knob->transform().position().x - pad.x, 0, 0.01f);
    EXPECT_NEAR(knob->transform().position().y - pad.y, reach, 0.01f);
    input.EndTouch(3);
    Step(2);
    EXPECT_NEAR(knob->transform().position().x, pad.x, 0.01f);
    EXPECT_NEAR(knob->transform().position().y, pad.y, 0.01f);
}

TEST_F(MatchTouch, TheSlotOfTheWeaponInHandIsLit) {
    LoadHandheld();
    auto lit = [&](const char* slot) {
        return world.Find(slot)->GetComponent<engine::Image>()->color == MobileHudState::heldSlot;
    };
    EXPECT_TRUE(lit("Weapon1Button"));
    EXPECT_FALSE(lit("Weapon2Button"));
    TapAt(CentreOf("Weapon2Button"));
    Step();
    ASSERT_EQ(player->instantiatedGun->gunId, player->gun2Prefab);
    EXPECT_FALSE(lit("Weapon1Button"));
    EXPECT_TRUE(lit("Weapon2Button"));
    EXPECT_FALSE(lit("MeleeButton"));
}

// Alpha of the drawn label text.
float LabelAlpha(const uitest::RecordingPainter& frame, const std::string& text) {
    for (const auto& op : frame.ops)
        if (op.text == text) return op.color.a;
    return -1;
}

TEST_F(MatchTouch, ADisabledButtonIsDrawnDimmedAndAPressDimsUntilTheNextFrame) {
    LoadHandheld();
    engine::GameObject* reload = world.Find("ReloadButton");
    ASSERT_NE(reload, nullptr);
    auto* button = reload->GetComponent<engine::Button>();
    auto* dim = reload->GetComponent<MyButton>();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(dim, nullptr);
    ASSERT_NE(dim->dimText.get(), nullptr);

    button->interactable = false;
    Step();
    EXPECT_FLOAT_EQ(LabelAlpha(Frame(), "Reload"), 0.75f);
    engine::PointerEventData pointer;
    dim->OnPointerUp(pointer);  // a disabled button ignores the pointer
    EXPECT_FLOAT_EQ(dim->dimText->color.a, 0.75f);

    button->interactable = true;
    Step();
    EXPECT_GE(LabelAlpha(Frame(), "Reload"), 1.0f) << "re-enabled, the label lights again";
    dim->OnPointerDown(pointer);
    EXPECT_FLOAT_EQ(dim->dimText->color.a, 0.75f);
    Step();
    EXPECT_FLOAT_EQ(dim->dimText->color.a, 1.2f);
}

}  // namespace
}  // namespace kestrune::test
