/*
 * Drops parachutes into a test world, with and without a soldier under them, and checks the fall,
 * the steering, the landing and the removal afterwards. Each test builds its own
 * ClassicMountWorld, so nothing carries over from one to the next. DropParachute or the registered
 * template makes the parachute, w.Step runs the frames, and the checks read the controller's
 * public state. A landed parachute soon destroys itself, so loops stop at the landing and later
 * checks go through a Ref instead of the raw pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "src/vehicles/ParachuteController.h"
#include "tests/game/vehicles/ClassicMountWorld.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

// The angle comes from the forward vector alone: +Z gives 0 and +X gives 90, with results between
// -180 and 180. Plain subtraction of two yaws therefore holds only while neither crosses 180.
float YawOf(const engine::Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
}

TEST(Parachute, CarriesTheSoldierSwitchedOffAndSinksSlowly) {
    ClassicMountWorld w;
    engine::GameObject* hip = w.world.CreateObject("hipBox", &w.soldierObject->transform());
    // This collider sits on a child object, so switching off just the one on the soldier himself
    // would not pass the check below.
    auto* extra = hip->AddComponent<engine::BoxCollider>();
    ParachuteController* p = DropParachute(w.world, {0, 60, 0}, 0, w.soldierObject);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(w.soldier->canMove);
    EXPECT_FALSE(w.soldierObject->activeSelf());
    EXPECT_TRUE(w.soldierObject->transform().IsChildOf(p->parachuteSetUp.playerSlot->transform()));
    EXPECT_FALSE(w.capsule->enabled()) << "his character controller is off while he hangs";
    EXPECT_FALSE(extra->enabled()) << "and so is every other collider of his";
    EXPECT_TRUE(p->parachuteSetUp.ParachutePlayerModel->activeSelf());
    w.Step();
    EXPECT_EQ(engine::Camera::main(), p->cameraSetUp.camera->GetComponent<engine::Camera>());

    // Three seconds let the speed settle before one second of fall is measured. From 60 up, at
    // under 3 units a second, the parachute is still well above the ground at the end.
    w.Step(w.Frames(3));
    const float y = p->transform().position().y;
    w.Step(w.Frames(1));
    const float fall = y - p->transform().position().y;
    EXPECT_GT(fall, 0.5f);
    EXPECT_LT(fall, 3.0f) << "drag " << p->rBody->drag << " holds the fall to a couple of units a second";
    EXPECT_EQ(p->rBody->drag, p->parachuteSetUp.windResistance);
    // The air over the canopy is heard while it hangs.
    auto* wind = p->GetComponent<engine::AudioSource>();
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(wind->isPlaying());
    EXPECT_TRUE(wind->loop);
}

TEST(Parachute, LandsOnlyOnGroundThroughItsVolumeAndSetsTheSoldierDownUprightWithItsYaw) {
    // A roof not tagged "Ground" stands between the parachute and the ground.
    struct Case {
        const char* name;
        bool collidersOn;
        bool landsOnRoof;  // the parachute lands; where it stops depends on its colliders
    };
    for (Case c : {Case{"colliders on: rests on the roof, never lands", true, false},
                   Case{"colliders off: falls through the roof onto the ground", false, true}}) {
        SCOPED_TRACE(c.name);
        ClassicMountWorld w;
        engine::GameObject* roof = w.world.CreateObject("Roof");
        roof->transform().SetPosition({0, 6, 0});
        // Centred at 6 and 0.4 thick, the roof spans 5.8 to 6.2. A parachute held by it stays
        // above 5, and one that fell through ends below 1, so the two outcomes cannot be confused.
        roof->AddComponent<engine::BoxCollider>()->SetSize({20, 0.4f, 20});
        ParachuteController* p = DropParachute(w.world, {0, 10, 0}, 0, w.soldierObject);
        p->CollidersEnabled(c.collidersOn);
        EXPECT_FALSE(w.capsule->enabled()) << "the hanging soldier's colliders are not the parachute's";
        // Triggers have to stay on in both cases, because the landing is noticed through the
        // volume even when no solid collider is left. The soldier's own colliders are left out, as
        // CollidersEnabled must not touch them.
        for (engine::Collider* col : p->gameObject().GetComponentsInChildren<engine::Collider>(true)) {
            const bool soldiers = &col->gameObject() == w.soldierObject;
            if (col->isTrigger()) {
                EXPECT_TRUE(col->enabled());
            } else if (!soldiers) {
                EXPECT_EQ(col->enabled(), c.collidersOn);
            }
        }
        // A yaw other than the drop's 0 shows that the soldier takes his facing from the parachute
        // at the landing and not from the drop.
        p->transform().SetRotation(Quaternion::Euler(0, 130, 0));
        engine::Ref<engine::GameObject> alive = &p->gameObject();
        bool landed = false;
        int frames = 0;
        // The loop ends in the frame of the landing, since p is destroyed shortly afterwards and
        // must not be read then. Thirty seconds is only the upper bound.
        for (; frames < w.Frames(30) && !landed; ++frames) {
            w.Step();
            landed = p->landed;
        }
        // The resting case ends here: without a landing there is no set-down and no removal to
        // check.
        if (!c.landsOnRoof) {
            EXPECT_FALSE(landed);
            EXPECT_FALSE(w.soldierObject->activeSelf());
            EXPECT_GT(p->transform().position().y, 5.0f) << "held up by the roof";
            continue;
        }
        ASSERT_TRUE(landed);
        EXPECT_LT(p->transform().position().y, 1.0f) << "it came down through the roof";
        EXPECT_TRUE(w.soldierObject->activeSelf());
        EXPECT_EQ(w.soldierObject->transform().parent(), nullptr);
        EXPECT_TRUE(w.soldier->canMove);
        EXPECT_TRUE(w.capsule->enabled());
        EXPECT_FALSE(p->parachuteSetUp.ParachutePlayerModel->activeSelf());
        EXPECT_LT(Vector3::Angle(w.soldierObject->transform().up(), Vector3::up()), 0.01f) << "upright";
        EXPECT_NEAR(YawOf(w.soldierObject->transform()), 130, 0.05f) << "facing as the parachute did";
        // It goes 0.2 s after the landing.
        w.Step(w.Frames(0.1f));
        EXPECT_TRUE(alive);
        // 0.1 s and 0.15 s add up to 0.25 s, so the two checks lie on either side of the 0.2 s
        // delay.
        w.Step(w.Frames(0.15f));
        EXPECT_FALSE(alive);
        EXPECT_TRUE(w.soldierObject->activeSelf()) << "the soldier did not go with it";
    }
}

TEST(Parachute, AColliderOffBeforeTheJumpStaysOffAfterTheLanding) {
    ClassicMountWorld w;
    engine::GameObject* prop = w.world.CreateObject("spareBox", &w.soldierObject->transform());
    auto* off = prop->AddComponent<engine::BoxCollider>();
    // Landing has to restore what was on before the jump. Switching on every collider of the
    // soldier would turn this one on too.
    off->SetEnabled(false);
    ParachuteController* p = DropParachute(w.world, {0, 3, 0}, 0, w.soldierObject);
    for (int i = 0; i < w.Frames(5) && !p->landed; ++i) w.Step();
    ASSERT_TRUE(p->landed);
    EXPECT_TRUE(w.capsule->enabled());
    EXPECT_FALSE(off->enabled());
}

TEST(Parachute, TheForwardKeyEasesVerticalInAndTheMouseTurnsAndTilts) {
    ClassicMountWorld w;
    // The height keeps the parachute in the air for the whole test, so no landing cuts the
    // steering short.
    ParachuteController* p = DropParachute(w.world, {0, 200, 0}, 0, w.soldierObject);
    w.Step();
    w.input.Press(KeyCode::W);
    float last = p->vertical;
    for (int i = 0; i < 60; ++i) {
        w.Step();
        EXPECT_GT(p->vertical, last);
        last = p->vertical;
    }
    // Lerp by the frame time covers 1 − (59/60)^60 ≈ 63 % of the way to a full axis in a second;
    // the axis itself eases in over its first third of a second, which leaves about 57 %.
    EXPECT_GT(p->vertical, 0.54f);
    EXPECT_LT(p->vertical, 0.64f);
    EXPECT_EQ(p->anim->GetFloat("Vertical"), p->vertical);
    EXPECT_EQ(p->anim->GetFloat("Horizontal"), p->horizontal);
    // With the axis at 1 all along, one more second covers 63 % of what is left.
    const float from = p->vertical;
    w.Step(60);
    // Starting at about 0.57, the rest is 0.43, of which 63 % is 0.27, so vertical ends near 0.84.
    EXPECT_NEAR((p->vertical - from) / (1 - from), 1 - std::pow(59.0f / 60, 60), 1e-3f);
    w.input.Release(KeyCode::W);

    const float yaw = YawOf(p->transform());
    const Quaternion tilt = p->cameraSetUp.cameraSpinnerX->transform().localRotation();
    w.input.MoveMouse({20, 10});  // "Mouse X" 2, "Mouse Y" 1
    w.Step();
    const float turn = p->parachuteSetUp.turnSpeed;
    // The turn is the mouse movement times turnSpeed, with no frame time in it. The tilt goes to
    // the spinner alone, and a negative X angle raises the view.
    EXPECT_NEAR(YawOf(p->transform()) - yaw, 2 * turn, 0.05f);
    EXPECT_EQ(p->cameraSetUp.cameraSpinnerX->transform().localRotation(), tilt * Quaternion::Euler(-turn, 0, 0))
        << "the mouse up looks up";
}

TEST(Parachute, TheTemplateIsSpawnedByNameAndAnEmptyOneStillLandsAndGoes) {
    ClassicMountWorld w;
    RegisterParachuteTemplate(w.world);
    engine::GameObject* o = w.world.Instantiate(kParachuteTemplate, {5, 2, 5}, Quaternion::identity());
    ASSERT_NE(o, nullptr);
    auto* p = o->GetComponent<ParachuteController>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->parachuteSetUp.ParachutePlayerModel->activeSelf()) << "nobody hangs in it yet";
    engine::Ref<engine::GameObject> alive = o;
    // The condition reads the Ref and not p, because the controller goes together with its object.
    for (int i = 0; i < w.Frames(5) && alive; ++i) w.Step();
    EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace kestrune::test
