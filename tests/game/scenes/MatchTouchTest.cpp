// The phone's controls on the match scene built from the assets, driven by scripted fingers.
#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "src/frontend/MyButton.h"
#include "src/match/Map.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/PlaneController.h"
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
    void LoadHandheld() {
        Load(Offline(0));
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
        const Vector3 pad = nm->ballRoller->transform().position();
        const Vector3 tip = world.Find("JoystickArrow")->transform().position();
        EXPECT_NEAR((tip.x - pad.x) / 58, c.direction.x, 0.02f);
        EXPECT_NEAR((tip.y - pad.y) / 58, c.direction.z, 0.02f);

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
        input.BeginTouch(2, nm->fireRightPoint);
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
    const Vector2 right = nm->fireRightPoint;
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

// The right fire button is the one to use on the move.
TEST_F(MatchTouch, WhileTheJoystickIsHeldTheLeftFireButtonDoesNotFire) {
    LoadHandheld();
    Gun* g = ReadyGun(true);
    ASSERT_NE(g, nullptr);
    input.BeginTouch(0, {120, 300});
    Step();
    ASSERT_TRUE(player->isRolling);
    input.BeginTouch(1, nm->fireLeftPoint);
    EXPECT_EQ(ShotsWhile(g, 3), 0);
    input.BeginTouch(2, nm->fireRightPoint);
    EXPECT_GT(ShotsWhile(g, 2), 0);
    input.EndTouch(2);
    input.EndTouch(0);
    input.EndTouch(1);
    Step(2);
    input.BeginTouch(1, nm->fireLeftPoint);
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
