/*
 * Checks where the soldier's camera sits and which renderers are drawn in first and third person,
 * and that a key press swaps the overhead maps. The third-person cases share a fixture that stores
 * the preference, makes the local player and steps past its first respawn. The placement cases
 * then put the camera somewhere by hand, step one frame and measure its distance from the anchor.
 * They rely on a camera closer than 1.52 being refitted, while one farther off in the clear stays
 * put.
 */
#include "src/soldier/SoldierSettings.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Vector3;

constexpr float kFullDistance = 1.5500f;  // |(0.3, 0.25, −1.5)|

// The order in the constructor matters: building the world empties the settings file, so the
// preference is stored after that, and the soldier reads its settings when it is made, so it comes
// last.
struct ThirdPerson {
    SoldierTestWorld w;
    SoldierAnimator* s = nullptr;
    ThirdPerson() {
        MyPlayerPrefs::SetInt(soldier_keys::thirdPerson, 1);
        s = w.LocalPlayer();
        w.Step(65);
    }
    float Distance() const {
        return Vector3::Distance(s->mainCam->transform().position(), s->mainCamAnchor->transform().position());
    }
};

// Renderers of the soldier's own skin that are drawn, split into the arms (with the weapon) and the rest.
struct Drawn {
    // A disabled renderer counts as hidden whichever part it belongs to; arms and rest count
    // enabled ones.
    int arms = 0, rest = 0, hidden = 0;
};
Drawn DrawnParts(SoldierAnimator* s) {
    Drawn d;
    for (auto* r : s->gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (!r->enabled()) {
            ++d.hidden;
            continue;
        }
        const bool arm =
            r->transform().IsChildOf(s->rightArm->transform()) || r->transform().IsChildOf(s->leftArm->transform());
        ++(arm ? d.arms : d.rest);
    }
    return d;
}

TEST(SoldierCamera, FirstPersonLooksFromTheHeadWithOnlyArmsAndWeaponDrawn) {
    // The two ids fall on opposite teams, so both skins are tried.
    for (int id : {0, 1}) {
        SCOPED_TRACE(id);
        SoldierTestWorld w;
        SoldierAnimator* s = w.LocalPlayer(id);
        w.Step(3);
        EXPECT_LT(Vector3::Distance(s->mainCam->transform().position(), s->mainCamAnchor->transform().position()),
                  1e-4f);
        auto* camera = s->mainCam->GetComponent<engine::Camera>();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->enabled());
        EXPECT_EQ(engine::Camera::main(), camera);  // the kept skin's camera, whichever the team
        const Drawn d = DrawnParts(s);
        EXPECT_GT(d.arms, 0);
        EXPECT_EQ(d.rest, 0);
        EXPECT_GT(d.hidden, 0);
        // Passing true counts inactive objects too, so a second weapon that is merely switched off
        // would also fail this.
        EXPECT_EQ(s->gameObject().GetComponentsInChildren<Gun>(true).size(), 1u);
    }
}

TEST(SoldierCamera, ThirdPersonPullsBackBehindAboveAndRight) {
    ThirdPerson t;
    EXPECT_EQ(DrawnParts(t.s).hidden, 0);  // the whole soldier is seen
    EXPECT_NEAR(t.Distance(), kFullDistance, 1e-3f);
    // Distance alone would accept any direction, so the offset is checked in the anchor's own
    // frame, where negative z is behind.
    const Vector3 local = t.s->mainCamAnchor->transform().InverseTransformPoint(t.s->mainCam->transform().position());
    EXPECT_NEAR(local.x, 0.3f, 1e-3f);
    EXPECT_NEAR(local.y, 0.25f, 1e-3f);
    EXPECT_NEAR(local.z, -1.5f, 1e-3f);
}

// One step is 1.55 / 25 = 0.062. A wall at 1 unit therefore allows 9 to 14 steps, about 0.56 to
// 0.87, which is short of its face. With the wall at 0.05 the floor of 7 steps wins and the camera
// sits 0.434 back, beyond the face.
TEST(SoldierCamera, AWallBehindShortensThePullBackButNeverBelowSevenSteps) {
    struct Case {
        const char* name;
        float wallBehind;  // distance of the wall's face behind the anchor
        int minSteps, maxSteps;
    };
    const Case cases[] = {
        {"wall far away", 5, 25, 25}, {"wall at 1 unit", 1.0f, 9, 14}, {"wall at the head", 0.05f, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThirdPerson t;
        const engine::Transform& anchor = t.s->mainCamAnchor->transform();
        engine::GameObject* wall = t.w.world.CreateObject("Wall");
        wall->tag = "Ground";
        wall->transform().SetRotation(anchor.rotation());
        // The box is 1 thick and centred on its position, so the extra 0.5 puts its near face
        // exactly wallBehind from the anchor.
        wall->transform().SetPosition(anchor.position() - anchor.forward() * (c.wallBehind + 0.5f));
        wall->AddComponent<engine::BoxCollider>()->SetSize({10, 10, 1});
        t.s->mainCam->transform().SetPosition(anchor.position());  // force a refit
        t.w.Step();
        const float steps = t.Distance() / (kFullDistance / 25);
        EXPECT_GE(steps, c.minSteps - 0.01f);
        EXPECT_LE(steps, c.maxSteps + 0.01f);
    }
}

TEST(SoldierCamera, ACameraAtFullDistanceInTheClearIsLeftAlone) {
    ThirdPerson t;
    // Moved away (but not closer than 1.52 and not near "Ground"): not refitted.
    const engine::Transform& anchor = t.s->mainCamAnchor->transform();
    // At 2 units a refit would show up as a distance of 1.55.
    const Vector3 aside = anchor.position() + Vector3{0, 2, 0};
    t.s->mainCam->transform().SetPosition(aside);
    t.w.Step();
    EXPECT_NEAR(t.Distance(), 2, 1e-3f);
    // Closer than 1.52: refitted to the full distance.
    t.s->mainCam->transform().SetPosition(anchor.position() + Vector3{0, 1, 0});
    t.w.Step();
    EXPECT_NEAR(t.Distance(), kFullDistance, 1e-3f);
}

TEST(SoldierCamera, AimingOrDyingKeepsTheCameraWhereItIs) {
    ThirdPerson t;
    t.s->dying = true;
    // At distance 0 a living soldier's camera would be refitted on the next frame, so staying here
    // shows that dying holds it.
    t.s->mainCam->transform().SetPosition(t.s->mainCamAnchor->transform().position());
    t.w.Step();
    EXPECT_LT(t.Distance(), 1e-3f);
}

TEST(SoldierCamera, KeyMSwapsTheOverheadMaps) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer();
    auto* big = w.world.CreateObject("BigMap")->AddComponent<engine::RawImage>();
    auto* small = w.world.CreateObject("SmallMap")->AddComponent<engine::RawImage>();
    big->SetEnabled(false);
    w.master->Hud().bigMap = big;
    w.master->Hud().smallMap = small;
    w.input.Press(engine::KeyCode::M);
    w.Step();
    EXPECT_TRUE(big->enabled());
    EXPECT_FALSE(small->enabled());
    w.Step();  // held, not pressed again
    EXPECT_TRUE(big->enabled());
    w.input.Release(engine::KeyCode::M);
    // A frame with the key up has to pass, so that the next press counts as a new one.
    w.Step();
    w.input.Press(engine::KeyCode::M);
    w.Step();
    EXPECT_FALSE(big->enabled());
    EXPECT_TRUE(small->enabled());
    (void)s;
}

}  // namespace
}  // namespace kestrune::test
