/*
 * Plays offline matches in the test fixture's scene and checks what the HUD puts on screen. A test
 * loads a match, steps it until the HUD has settled, presses keys or moves objects, and then reads
 * the painter's recorded operations or the state of HUD objects. Those operations describe the
 * frame last stepped, so input shows in them only after another step, and anything compared across
 * steps must be copied first. The helpers at the top and between the tests pick operations out by
 * size, text or place and word the failure messages.
 */
#include <cmath>
#include <sstream>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/soldier/SoldierAnimator.h"
#include "src/vehicles/TankController.h"
#include "tests/game/scenes/MatchSceneFixture.h"

namespace kestrune::test {
namespace {

using Op = uitest::RecordingPainter::Op;

// Edges may stick out by up to half a pixel, so rounding in the layout does not count: an inner
// rect from -0.4 to 1280.4 still lies inside a 1280 wide screen, one reaching 1280.6 does not.
bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.xMax() <= outer.xMax() + 0.5f &&
           inner.yMax() <= outer.yMax() + 0.5f;
}

std::string Describe(const Op& op) {
    std::ostringstream s;
    s << (op.kind == Op::Fill      ? "fill"
          : op.kind == Op::Texture ? "texture"
                                   : "text")
      << " at " << op.rect.x << "," << op.rect.y << " " << op.rect.width << "x" << op.rect.height << " alpha "
      << op.color.a;
    // Long texts are cut to their first 20 characters, so that a whole scoreboard does not flood a
    // failure message.
    if (!op.text.empty()) s << " \"" << op.text.substr(0, 20) << "\"";
    return s.str();
}

// The drawn textures as big as the given size: the overhead maps are the HUD's only textures.
int TexturesOfSize(const uitest::RecordingPainter& frame, float size) {
    int n = 0;
    // Only the width is compared, to within a pixel: 199.5 counts as 200, 201 does not. Textures
    // that are not visible are left out, so a hidden map gives 0.
    for (const Op& op : frame.ops)
        if (op.kind == Op::Texture && Visible(op) && std::abs(op.rect.width - size) < 1) ++n;
    return n;
}

// Both sizes are counted after each tap, because M has to swap the maps: a big map drawn over a
// small one that stayed would pass a check of the big one alone.
TEST_F(MatchScene, KeyMShowsTheBigOverheadMapAndBringsTheSmallOneBack) {
    Load(Offline(2));
    Step(3);
    EXPECT_EQ(TexturesOfSize(Frame(), 640), 0);
    EXPECT_EQ(TexturesOfSize(Frame(), 200), 1);
    Tap(engine::KeyCode::M);
    EXPECT_EQ(TexturesOfSize(Frame(), 640), 1) << "the big map is not on screen";
    EXPECT_EQ(TexturesOfSize(Frame(), 200), 0);
    Tap(engine::KeyCode::M);
    EXPECT_EQ(TexturesOfSize(Frame(), 640), 0);
    EXPECT_EQ(TexturesOfSize(Frame(), 200), 1);
}

// The picture is drawn about ten times a second of game time while a map shows it, never while
// neither does, and at once when one shows again.
TEST_F(MatchScene, TheOverheadMapIsRedrawnAtItsOwnRateAndOnlyWhileShown) {
    Load(Offline(2));
    Step(3);
    engine::Camera* camera = nullptr;
    // The camera is found through the texture it renders into, which must be the very one the
    // small map shows, so another camera with a target texture is not taken by mistake.
    for (engine::Camera* c : world.FindObjectsOfType<engine::Camera>())
        if (c->targetTexture && c->isActiveAndEnabled() && c->targetTexture == nm->Hud().smallMap->texture) camera = c;
    ASSERT_NE(camera, nullptr) << "the camera of the map in play draws the HUD's picture";
    ASSERT_TRUE(camera->drawOnRequest);
    // Takes the request after each frame, so a frame counts as one draw at most and no request is
    // left over for the next.
    auto drawsIn = [&](int frames) {
        int draws = 0;
        for (int i = 0; i < frames; ++i) {
            Step();
            draws += camera->TakeDrawRequest() ? 1 : 0;
        }
        return draws;
    };
    // These ten frames are thrown away, to keep start-up draws out of the counts that follow.
    drawsIn(10);
    // 120 frames are two seconds, so ten draws a second make 20. The slack of one is for where in
    // the interval the counting happens to begin.
    EXPECT_NEAR(drawsIn(120), 20, 1) << "two seconds with the small map";
    Tap(engine::KeyCode::M);
    EXPECT_NEAR(drawsIn(60), 10, 1) << "one second with the big map";
    // The maps are switched off directly, since M only trades one for the other and would leave
    // the picture in use.
    nm->Hud().bigMap->SetEnabled(false);
    nm->Hud().smallMap->SetEnabled(false);
    Step();
    // Takes whatever was requested before the maps went, which would otherwise be counted as a
    // draw with no map shown.
    camera->TakeDrawRequest();
    EXPECT_EQ(drawsIn(60), 0) << "no map shows the picture";
    nm->Hud().smallMap->SetEnabled(true);
    // A single step is the point here: at ten draws a second the next regular one could be some
    // six frames off.
    Step();
    EXPECT_TRUE(camera->TakeDrawRequest()) << "shown again: redrawn in the same frame";
}

TEST_F(MatchScene, TheScoreboardOfAFullMatchFitsTheScreenOnABackground) {
    Load(Offline(25));
    Step(3);
    // Pressed and not tapped: the scoreboard is up only while Tab is held.
    input.Press(engine::KeyCode::Tab);
    Step();
    const Op* names = nullptr;
    const Op* scores = nullptr;
    std::size_t namesAt = 0;
    for (std::size_t i = 0; i < Frame().ops.size(); ++i) {
        const Op& op = Frame().ops[i];
        if (op.kind != Op::Text) continue;
        // The columns are recognised by the exact text of their HUD objects. The position of the
        // names in the paint order is kept for the background check below.
        if (op.text == nm->Hud().score1->text) names = &op, namesAt = i;
        if (op.text == nm->Hud().score2->text) scores = &op;
    }
    ASSERT_NE(names, nullptr) << "Tab shows no scoreboard";
    ASSERT_NE(scores, nullptr);
    const engine::Rect screen{0, 0, 1280, 720};
    const int lines = static_cast<int>(std::count(names->text.begin(), names->text.end(), '\n'));
    EXPECT_EQ(lines, 30);  // 26 players, two team headers, two empty lines
    for (const Op* column : {names, scores}) {
        EXPECT_TRUE(Inside(column->rect, screen)) << Describe(*column);
        // Without a default font there is no line height to measure with, and the height check is
        // skipped. With a line height of 20, the 30 rows need 600 pixels of column.
        if (auto font = engine::Font::Default()) {
            EXPECT_LE(static_cast<float>(lines) * font->LineHeight(column->fontSize), column->rect.height + 0.5f)
                << "30 rows at " << column->fontSize << " px run out of " << Describe(*column);
        }
    }
    // Something opaque enough to read on lies under both columns, drawn before them.
    bool backed = false;
    // Operations are recorded in paint order, so only those before the names can lie beneath them.
    // One fill has to hold both columns, and a fill as wide as the screen does not count as the
    // board's background.
    for (std::size_t i = 0; i < namesAt; ++i) {
        const Op& op = Frame().ops[i];
        backed = backed || (op.kind == Op::Fill && op.color.a >= 0.4f && Inside(names->rect, op.rect) &&
                            Inside(scores->rect, op.rect) && op.rect.width < 1280);
    }
    EXPECT_TRUE(backed) << "no background behind the scoreboard";

    // Copied before the next step paints a new frame, because names points into the list of the
    // current one.
    const engine::Rect board = names->rect;
    input.Release(engine::KeyCode::Tab);
    Step();
    for (const Op& op : Frame().ops)
        EXPECT_FALSE(Visible(op) && Inside(board, op.rect) && op.rect.width < 1280) << Describe(op);
}

// On-screen height in pixels of one em of a soldier's name tag, seen through the player's camera.
float NameTagEm(SoldierAnimator* soldier) {
    // The tag is taken by position as the avatar's second child, so the order of the avatar's
    // children matters here. Callers make sure first that the avatar exists.
    const auto* name = soldier->avatar->transform().GetChild(1)->gameObject().GetComponent<engine::TextMesh>();
    const engine::Camera* camera = engine::Camera::main();
    const engine::Vector3 base = name->transform().position();
    // One em is measured along the camera's up and not the world's, so that looking up or down
    // does not shorten it. A character size of 0.1 at a scale of 2 is 0.2 units in the world.
    const engine::Vector3 top =
        base + camera->transform().up() * (name->characterSize * name->transform().lossyScale().y);
    const engine::Vector3 a = camera->WorldToScreenPoint(base), b = camera->WorldToScreenPoint(top);
    return std::hypot(b.x - a.x, b.y - a.y);
}

TEST_F(MatchScene, NameTagsStayReadableNearAndFar) {
    Load(Offline(3));
    Step(3);
    SoldierAnimator* mate = nm->FindRecord(2)->player.get();  // the local player is 0: 2 is a team-mate
    ASSERT_TRUE(mate && mate->avatar);
    mate->stopMovements = true;
    ASSERT_NE(engine::Camera::main(), nullptr);
    // From 1.6 to 90 units a tag of fixed world size would shrink about 56 times, while the limits
    // below allow a factor of 32 / 12, under 3. The tag therefore has to grow with distance.
    for (float distance : {1.6f, 6.0f, 25.0f, 90.0f}) {
        SCOPED_TRACE(distance);
        const engine::Transform& eye = engine::Camera::main()->transform();
        engine::Vector3 ahead = eye.forward();
        // Flattened and then normalised, the view direction gives the full distance along the
        // ground: (0, -0.6, 0.8) becomes (0, 0, 1), and 25 units ahead stay 25.
        ahead.y = 0;
        mate->transform().SetPosition(nm->player->transform().position() + ahead.normalized() * distance);
        // Speed left from before the move would carry the mate off the spot during the step.
        mate->rb->SetVelocity({});
        Step();
        const float em = NameTagEm(mate);
        EXPECT_GE(em, 12.0f);
        EXPECT_LE(em, 32.0f);
    }
}

// The HUD stays on top of the world's text: a team-mate's name tag in the middle of the view is
// hidden while the scoreboard, the big map or the pause popup covers it, and back once it is gone.
TEST_F(MatchScene, NameTagsGiveWayToTheScoreboardTheBigMapAndThePause) {
    Load(Offline(3));
    Step(3);
    SoldierAnimator* mate = nm->FindRecord(2)->player.get();
    ASSERT_TRUE(mate && mate->avatar);
    mate->stopMovements = true;
    const auto* name = mate->avatar->transform().GetChild(1)->gameObject().GetComponent<engine::TextMesh>();
    // Called again before each check, because the steps in between may have moved the player, the
    // view or the mate.
    auto placeAhead = [&] {
        engine::Vector3 ahead = engine::Camera::main()->transform().forward();
        ahead.y = 0;
        mate->transform().SetPosition(nm->player->transform().position() + ahead.normalized() * 6);
        mate->rb->SetVelocity({});
    };
    auto tagShown = [&] { return name->isActiveAndEnabled() && name->IsVisibleTo(*engine::Camera::main()); };
    placeAhead();
    Step();
    // Without this, a tag that was never in view would pass the hidden checks below.
    ASSERT_TRUE(tagShown()) << "the tag is not in view to begin with";
    struct Case {
        const char* name;
        engine::KeyCode key;
        bool hold;  // held (Tab) or tapped on and off again (M, Escape)
    };
    for (Case c : {Case{"scoreboard", engine::KeyCode::Tab, true}, Case{"big map", engine::KeyCode::M, false},
                   Case{"pause", engine::KeyCode::Escape, false}}) {
        SCOPED_TRACE(c.name);
        if (c.hold) {
            input.Press(c.key);
            Step();
        } else {
            Tap(c.key);
        }
        // With the mate put back in the middle of the view, a hidden tag can only be due to what
        // covers the screen.
        placeAhead();
        Step();
        EXPECT_FALSE(tagShown());
        if (c.hold) {
            input.Release(c.key);
            Step();
        } else {
            Tap(c.key);
        }
        placeAhead();
        Step(2);
        EXPECT_TRUE(tagShown());
    }
}

TEST_F(MatchScene, TheFrameRateReadoutCoversNoButton) {
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);  // where the on-screen buttons show
    Load(Offline(2));
    Step(2);
    Tap(engine::KeyCode::F3);
    // Has to hold before the search below: with the readout off, the last fill would belong to
    // something else.
    ASSERT_TRUE(world.Service<engine::Renderer>().showFrameRate);
    // The readout is painted last: its panel, then its text.
    const auto panel =
        std::find_if(Frame().ops.rbegin(), Frame().ops.rend(), [](const Op& op) { return op.kind == Op::Fill; });
    ASSERT_NE(panel, Frame().ops.rend());
    const Op* readout = &*panel;
    for (const char* label : {"Pause", "Score"}) {
        SCOPED_TRACE(label);
        const Op* op = Frame().FindText(label);
        ASSERT_NE(op, nullptr);
        // The rects compared are those of the label texts, not of the whole buttons.
        EXPECT_FALSE(op->rect.Overlaps(readout->rect)) << Describe(*op) << " under " << Describe(*readout);
    }
}

TEST_F(MatchScene, HidKeysLeaveNothingOnScreen) {
    engine::Platform::SetDeviceType(engine::DeviceType::Handheld);  // the most there is to hide
    Load(Offline(2));
    Step(3);
    // The three keys are down together for one frame and then released, so what is checked is a
    // state that lasts after the keys are up.
    for (auto k : {engine::KeyCode::H, engine::KeyCode::I, engine::KeyCode::D}) input.Press(k);
    Step();
    for (auto k : {engine::KeyCode::H, engine::KeyCode::I, engine::KeyCode::D}) input.Release(k);
    Step(3);
    Tap(engine::KeyCode::M);  // nothing brings a map back either
    const engine::Rect screen{0, 0, 1280, 720};
    // An operation may still be recorded, as long as nothing of it falls within both its clip rect
    // and the screen.
    for (const Op& op : Frame().ops)
        EXPECT_FALSE(Visible(op) && op.rect.Overlaps(op.clip.Intersect(screen))) << Describe(op);
}

// The same thing in the same place; its size may still be settling (the crosshair grows to its spread).
bool SameOp(const Op& a, const Op& b) {
    // Comparing centres lets the size change: a rect 20 wide at x 100 and one 30 wide at x 95 both
    // have their centre at 110.
    const auto centre = [](const engine::Rect& r) { return engine::Vector2{r.x + r.width / 2, r.y + r.height / 2}; };
    return a.kind == b.kind && std::abs(centre(a.rect).x - centre(b.rect).x) < 1 &&
           std::abs(centre(a.rect).y - centre(b.rect).y) < 1;
}

TEST_F(MatchScene, TheFirstFrameShowsNothingTheSettledHudHides) {
    Load(Offline(2));
    Step();
    // If more than one frame had been painted by now, the first would already be lost.
    ASSERT_EQ(device->frames, 1);
    const std::vector<Op> first = Frame().ops;
    Step(10);
    // Checked one way only: what the first frame showed must still be there later, while things
    // that come up afterwards are fine.
    for (const Op& op : first) {
        if (!Visible(op)) continue;
        const bool later =
            std::any_of(Frame().ops.begin(), Frame().ops.end(), [&](const Op& o) { return SameOp(o, op); });
        EXPECT_TRUE(later) << "shown on the first frame only: " << Describe(op);
    }
}

// The Pause, Score and Chat buttons are the phone's: a desktop has Escape, Tab and T, and a locked
// cursor cannot reach them. Offline there is no chat at all.
TEST_F(MatchScene, OnScreenButtonsShowOnlyOnAHandheldAndChatOnlyOnline) {
    struct Case {
        engine::DeviceType type;
        bool pauseAndScore;
    } cases[] = {{engine::DeviceType::Desktop, false}, {engine::DeviceType::Handheld, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pauseAndScore ? "handheld" : "desktop");
        engine::Platform::SetDeviceType(c.type);
        // Each case gets a world of its own, loaded after the device type is set, so nothing built
        // for the desktop carries over to the handheld.
        engine::World scene;
        RecordingDevice* seen = LoadInto(scene, Offline(2));
        ASSERT_NE(seen, nullptr);
        StepWorld(scene, 3);
        EXPECT_EQ(seen->frame.FindText("Pause") != nullptr, c.pauseAndScore);
        EXPECT_EQ(seen->frame.FindText("Score") != nullptr, c.pauseAndScore);
        EXPECT_EQ(seen->frame.FindText("Chat"), nullptr);
        EXPECT_EQ(seen->frame.FindText("Send"), nullptr);
    }
}

TEST_F(MatchScene, EscapeOpensThePausePopupAndEscapeAgainClosesIt) {
    Load(Offline(2));
    Step(3);
    Tap(engine::KeyCode::Escape);
    EXPECT_TRUE(nm->paused);
    EXPECT_NE(world.Find("PausePopup"), nullptr);
    EXPECT_NE(Frame().FindText("Resume"), nullptr);
    Tap(engine::KeyCode::Escape);
    EXPECT_FALSE(nm->paused);
    EXPECT_EQ(world.Find("PausePopup"), nullptr);
    EXPECT_EQ(Frame().FindText("Resume"), nullptr);
    // And it opens again.
    Tap(engine::KeyCode::Escape);
    // The third press shows that closing leaves the pause in a state it can be opened from again.
    EXPECT_TRUE(nm->paused);
    EXPECT_NE(world.Find("PausePopup"), nullptr);
}

// Beside a tank the get-in button comes up; riding, the sight and the ammunition go and the health
// overlay reads the tank's health; out again, the soldier's HUD comes back.
TEST_F(MatchScene, TheGetInButtonFollowsTheTankInReachAndRidingShowsTheTanksHealth) {
    Load(Offline(0, 6, 1));  // Warehouse: one tank
    Step(3);
    SoldierAnimator* player = nm->player.get();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(nm->Hud().vehicleRidingButton && nm->Hud().crossHair && nm->Hud().ammoTex && nm->Hud().healthDisplay);
    auto tanks = world.FindObjectsOfType<TankController>();
    ASSERT_FALSE(tanks.empty());
    TankController* tank = tanks.front();
    engine::GameObject& button = nm->Hud().vehicleRidingButton->gameObject();
    EXPECT_FALSE(button.activeInHierarchy()) << "no tank in reach at the spawn point";

    const engine::Vector3 at = tank->tankSetUp.getOutPoint->transform().position();
    // Body and transform are moved together, so that neither still holds the old place when the
    // next step runs.
    player->rb->SetPosition(at);
    player->transform().SetPosition(at);
    Step(3);
    // The tap of F below depends on this: the tank in reach is the one the player gets into.
    ASSERT_EQ(player->nearbyTank.get(), tank);
    EXPECT_TRUE(button.activeInHierarchy()) << "the tank in reach is not offered";

    Tap(engine::KeyCode::F);
    ASSERT_TRUE(player->isVehicle);
    Step();
    EXPECT_FALSE(nm->Hud().crossHair->activeInHierarchy()) << "the soldier's sight shows in the tank";
    EXPECT_FALSE(nm->Hud().ammoTex->enabled()) << "the soldier's ammunition shows in the tank";
    EXPECT_NEAR(nm->Hud().healthDisplay->color.a, 0, 1e-4f) << "a whole tank shows no damage";
    tank->health = tank->maxHealth * 0.5f;
    // With the soldier whole and the tank at half, the overlay tells whose health it reads: 0 for
    // the soldier, 0.35 for the tank.
    player->health = player->maxHealth;
    Step();
    EXPECT_NEAR(nm->Hud().healthDisplay->color.a, 0.35f, 1e-3f) << "the overlay follows the tank, not the soldier";

    Tap(engine::KeyCode::F);
    ASSERT_FALSE(player->isVehicle);
    Step(3);
    EXPECT_TRUE(nm->Hud().crossHair->activeInHierarchy());
    EXPECT_TRUE(nm->Hud().ammoTex->enabled());
    // The tank is still at half health, so an overlay left on it would read 0.35, well outside the
    // tolerance.
    EXPECT_NEAR(nm->Hud().healthDisplay->color.a, 0, 0.05f) << "on foot the overlay is the soldier's again";
    EXPECT_TRUE(button.activeInHierarchy()) << "at the get-out point the tank is offered again";

    player->rb->SetPosition(at + engine::Vector3{40, 0, 0});
    player->transform().SetPosition(at + engine::Vector3{40, 0, 0});
    Step(3);
    EXPECT_FALSE(button.activeInHierarchy()) << "walked away, the button stays up";
}

}  // namespace
}  // namespace kestrune::test
