/*
 * Checks how a jeep and a turret are offered to a soldier, boarded, steered, fired, left and
 * destroyed. Each case builds its mount in a fresh ClassicMountWorld, moves or seats the soldier,
 * plays keys and mouse through the scripted input, steps the world and then reads the state of
 * mount, soldier and camera. What both mounts share runs over the kMounts table, and the rest
 * builds one mount directly. The order matters throughout: a move or a key press shows its effect
 * only after the world has been stepped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "src/classic/CarController.h"
#include "src/classic/TurretController.h"
#include "src/weapons/Bullets.h"
#include "src/weapons/Explosion.h"
#include "tests/game/vehicles/ClassicMountWorld.h"

namespace kestrune::test {
namespace {

using engine::KeyCode;
using engine::Quaternion;
using engine::Vector3;

// Both mounts behind the one interface the soldier's interaction key calls.
struct MountCase {
    // Goes into the trace, so a failure inside a loop tells which mount it came from.
    const char* name;
    // The object lives in the world passed in, so each case keeps that world alive for as long as
    // it uses the mount.
    std::function<engine::GameObject*(engine::World&)> build;
};

// A mount added here runs through the shared tests, but several of them treat whatever has no
// CarController as a turret, so a third kind needs them extended.
const MountCase kMounts[] = {
    {"jeep",
     [](engine::World& w) {
         // The ground's top lies at y 0 (centre -0.5, height 1), so the jeep is built 0.05 above
         // it.
         return &BuildJeep(w, nullptr, {0, 0.05f, 0}, 0)->gameObject();
     }},
    {"turret",
     [](engine::World& w) {
         // The last argument switches automatic fire; it is off here so that no shell is fired
         // unasked.
         return &BuildTurret(w, nullptr, {0, 0, 0}, 0, false)->gameObject();
     }},
};

// Three figures end up inside the volume together, and the offer must reach the one who has both
// the tag and the controller.
TEST(ClassicMounts, TheVolumeOffersTheMountToAClassicSoldierOnlyAndWithdrawsItWhenHeLeaves) {
    for (const MountCase& m : kMounts) {
        SCOPED_TRACE(m.name);
        ClassicMountWorld w;
        engine::GameObject* mount = m.build(w.world);
        // Tagged "Player" without a SoldierController, and a SoldierController without the tag.
        engine::GameObject* stranger = w.MakeSoldier({0, 0, -20}, "Player", false);
        engine::GameObject* untagged = w.MakeSoldier({0, 0, -25}, "Untagged", true);
        // Both flags are cleared first, so a true value later can only come from entering the
        // volume.
        untagged->GetComponent<SoldierController>()->canInteract = false;
        w.soldier->canInteract = false;
        // Physics steps are 0.02 s apart and a frame lasts 1/60 s, so a single frame may contain
        // none; two frames make 0.033 s and hold at least one, enough for a volume to notice who
        // is inside.
        w.Step(2);
        EXPECT_FALSE(w.soldier->canInteract);

        w.Place(w.soldierObject, {0.5f, 0, 1.5f});
        w.Place(stranger, {-0.5f, 0, 1.5f});
        w.Place(untagged, {0, 0, 2.0f});
        w.Step(2);
        EXPECT_TRUE(w.soldier->canInteract);
        EXPECT_EQ(w.soldier->interactingObject.get(), mount);
        EXPECT_FALSE(untagged->GetComponent<SoldierController>()->canInteract);
        EXPECT_EQ(untagged->GetComponent<SoldierController>()->interactingObject.get(), nullptr);

        // The stranger leaving must not take the offer away from the soldier still inside.
        w.Place(stranger, {0, 0, -20});
        w.Step(2);
        EXPECT_TRUE(w.soldier->canInteract);

        // The soldier himself goes last: now the offer has to be withdrawn and the reference to
        // the mount cleared with it.
        w.Place(w.soldierObject, {0, 0, -20});
        w.Step(2);
        EXPECT_FALSE(w.soldier->canInteract);
        EXPECT_EQ(w.soldier->interactingObject.get(), nullptr);
    }
}

// The jeep stands at 0 and the turret at 4.5, close enough for their volumes to overlap between
// them.
TEST(ClassicMounts, LeavingOneVolumeInsideAnotherKeepsTheOtherMountsOffer) {
    ClassicMountWorld w;
    CarController* car = BuildJeep(w.world, nullptr, {0, 0.05f, 0}, 0);
    TurretController* turret = BuildTurret(w.world, nullptr, {0, 0, 4.5f}, 0, false);
    w.Place(w.soldierObject, {0, 0, 2.6f});  // in both volumes: the one entered last offers itself
    w.Step(2);
    ASSERT_TRUE(w.soldier->canInteract);
    engine::GameObject* offered = w.soldier->interactingObject.get();
    // One move takes him into both volumes, so which mount comes last is left open and either is
    // accepted.
    ASSERT_TRUE(offered == &car->gameObject() || offered == &turret->gameObject());
    // Out of the jeep's volume, still in the turret's.
    w.Place(w.soldierObject, {0, 0, 6.3f});
    w.Step(2);
    EXPECT_TRUE(w.soldier->canInteract);
    // This holds for both orders: an offer from the turret must survive the jeep's withdrawal, and
    // one from the jeep must pass to the turret.
    EXPECT_EQ(w.soldier->interactingObject.get(), &turret->gameObject());
    w.Place(w.soldierObject, {0, 0, 40});
    w.Step(2);
    EXPECT_FALSE(w.soldier->canInteract);
    EXPECT_EQ(w.soldier->interactingObject.get(), nullptr);
}

TEST(ClassicMounts, BoardingHidesTheSoldierUnderTheSlotAndLeavingSwitchesTheMountCameraOff) {
    for (const MountCase& m : kMounts) {
        SCOPED_TRACE(m.name);
        ClassicMountWorld w;
        engine::GameObject* mount = m.build(w.world);
        w.Place(w.soldierObject, {0.5f, 0, 1.8f});
        w.Step(2);
        ASSERT_EQ(w.soldier->interactingObject.get(), mount);
        // GetComponent gives null on the turret and the cast passes it on, so the next line looks
        // for the other type. Afterwards seat reaches either mount through the shared base.
        auto* seat = dynamic_cast<ClassicMount*>(w.soldier->interactingObject->GetComponent<CarController>());
        if (!seat) seat = w.soldier->interactingObject->GetComponent<TurretController>();
        ASSERT_NE(seat, nullptr);
        // Boarding is called directly, whereas leaving goes through the F key: the soldier is
        // inactive by then, so it falls to the mount to react to it.
        seat->SortPlayer(*w.soldierObject);
        w.Step();

        auto* car = mount->GetComponent<CarController>();
        auto* turret = mount->GetComponent<TurretController>();
        // Without a car the turret cannot be null, because the seat found above was one of the
        // two.
        engine::Camera* cam = car ? car->carSetUp.camera.get() : turret->cam.get();
        engine::GameObject* slot = car ? car->carSetUp.playerSlot.get() : turret->weaponSetUp.playerSlot.get();
        ASSERT_NE(cam, nullptr);
        EXPECT_TRUE(car ? car->interactingWith : turret->interactingWith);
        EXPECT_TRUE(cam->enabled());
        EXPECT_EQ(engine::Camera::main(), cam) << "the rider's own camera went off with him";
        EXPECT_FALSE(w.soldierObject->activeSelf());
        EXPECT_EQ(w.soldierObject->transform().parent(), &slot->transform());
        EXPECT_LT(Vector3::Distance(w.soldierObject->transform().position(), slot->transform().position()), 1e-3f);
        if (car) {
            EXPECT_TRUE(car->engineSource->isPlaying()) << "the engine runs while someone drives";
        }

        // The key within 0.2 s of the first boarding does nothing.
        w.Tap(KeyCode::F);
        // One frame after boarding and two in the tap make 0.05 s, well inside the 0.2 s.
        EXPECT_TRUE(car ? car->interactingWith : turret->interactingWith);
        // Twelve more frames bring the time since boarding to 0.25 s, so the next tap counts.
        w.Step(w.Frames(0.2f));
        // Noted while he is still aboard, to be compared with where the turret sets him down; the
        // jeep uses its own getOutPoint instead.
        const Vector3 slotAt = slot->transform().position();
        w.Tap(KeyCode::F);
        EXPECT_FALSE(car ? car->interactingWith : turret->interactingWith);
        EXPECT_TRUE(w.soldierObject->activeSelf());
        EXPECT_EQ(w.soldierObject->transform().parent(), nullptr);
        EXPECT_FALSE(cam->enabled());
        EXPECT_EQ(engine::Camera::main(), w.soldierCamera);
        if (car) {
            const Vector3 out = car->carSetUp.getOutPoint->transform().position();
            EXPECT_LT(Vector3::Distance(w.soldierObject->transform().position(), out), 1e-3f);
            EXPECT_EQ(w.soldierObject->transform().rotation(), Quaternion::identity());
            EXPECT_TRUE(car->rb->isKinematic) << "a parked jeep stays where it was left";
            EXPECT_EQ(car->rb->velocity(), Vector3::zero());
            EXPECT_FALSE(car->engineSource->isPlaying());
        } else {
            EXPECT_LT(Vector3::Distance(w.soldierObject->transform().position(), slotAt), 1e-3f)
                << "the gunner reappears where he stood";
            EXPECT_EQ(turret->anim->GetFloat("Speed"), 0);
        }
        // Standing beside it again, he is offered it again; the key now works at once.
        w.Step(2);
        EXPECT_TRUE(w.soldier->canInteract);
        EXPECT_EQ(w.soldier->interactingObject.get(), mount);
        seat->SortPlayer(*w.soldierObject);
        w.Step();
        ASSERT_TRUE(car ? car->interactingWith : turret->interactingWith);
        // One frame after boarding, as early as the tap that was ignored the first time.
        w.Tap(KeyCode::F);
        EXPECT_FALSE(car ? car->interactingWith : turret->interactingWith);
    }
}

TEST(Jeep, DrivesBonnetFirstTurnsWithTheKeysAndLooksAroundWithTheMouse) {
    ClassicMountWorld w;
    w.dt = 0.02f;  // one physics step a frame: the mouse is read in the step
    CarController* car = BuildJeep(w.world, nullptr, {0, 0.05f, 0}, 0);
    w.Step(10);
    const Vector3 start = car->transform().position();
    car->SortPlayer(*w.soldierObject);
    w.input.Press(KeyCode::W);
    w.Step(50);
    w.input.Release(KeyCode::W);
    // One second was driven in 50 steps of 0.02 s. Two thirds of it at 9 units per second already
    // make 6, so the bound of 5 below leaves room for a slower start.
    const Vector3 moved = car->transform().position() - start;
    // Full input for the last two thirds of the second at 9 units per second, eased in before.
    EXPECT_LT(moved.z, -5.0f) << "the bonnet is along -Z";
    EXPECT_LT(std::fabs(moved.x), 0.05f);
    EXPECT_LT(
        Vector3::Distance(w.soldierObject->transform().position(), car->carSetUp.playerSlot->transform().position()),
        1e-3f)
        << "the driver goes along";

    w.Step(50);  // the axis eases back to rest
    const float yaw = car->transform().eulerAngles().y;
    w.input.Press(KeyCode::D);
    w.Step(25);
    w.input.Release(KeyCode::D);
    const float turned = car->transform().eulerAngles().y - yaw;
    EXPECT_GT(turned, 5.0f);
    // 25 steps are half a second, which at 70 degrees per second makes 35 at most; one degree is
    // added as slack.
    EXPECT_LT(turned, 70.0f * 0.5f + 1);

    // The local rotation leaves out the jeep's own heading, so what is measured is the mouse's
    // effect on the view.
    const Quaternion look = car->carSetUp.camRot->transform().localRotation();
    w.input.MoveMouse({50, 0});  // five units of "Mouse X"
    w.Step();
    // 50 counts of mouse movement are 5 units, and at a factor of 2 they turn the view by 10
    // degrees.
    EXPECT_NEAR(Quaternion::Angle(look, car->carSetUp.camRot->transform().localRotation()), 5 * 2, 0.5f);
}

TEST(Turret, AClickFiresAShellOutOfTheBarrelThatBlowsUpWhereItHits) {
    ClassicMountWorld w;
    TurretController* turret = BuildTurret(w.world, nullptr, {0, 0, 0}, 0, false);
    engine::GameObject* wall = w.world.CreateObject("Wall");
    // The wall is 1 thick, so its near face is at z -24.5, in the direction the gun points.
    wall->transform().SetPosition({0, 1.5f, -25});
    wall->AddComponent<engine::BoxCollider>()->SetSize({20, 6, 1});
    w.Step();
    turret->SortPlayer(*w.soldierObject);
    w.Step();
    w.input.SetMouseButton(0, true);
    w.Step();
    w.input.SetMouseButton(0, false);
    std::vector<Bullets*> shells = w.world.FindObjectsOfType<Bullets>();
    // Exactly one shell, and it is already there after the step in which the button went down; the
    // asserted count also guards the index used below.
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(turret->shotsFired, 1);
    EXPECT_TRUE(turret->GetComponent<engine::AudioSource>()->isPlaying()) << "the shot is heard";
    // The animator may still be blending into the state, in which case Fire is the next state and
    // not yet the current one.
    EXPECT_TRUE(turret->anim->GetCurrentAnimatorStateInfo(0).IsName("Fire") ||
                turret->anim->GetNextAnimatorStateInfo(0).IsName("Fire"))
        << "the gun kicks back";
    // Without a parent the shell flies on its own and is not swung along when the gun turns.
    EXPECT_EQ(shells[0]->transform().parent(), nullptr);
    EXPECT_EQ(shells[0]->owner.get(), nullptr);
    const Vector3 muzzleForward = turret->Muzzle()->forward();
    EXPECT_LT(Vector3::Angle(muzzleForward, {0, 0, -1}), 1.0f) << "the gun points along -Z";
    w.Step();
    const Vector3 v = shells[0]->GetComponent<engine::Rigidbody>()->velocity();
    EXPECT_NEAR(v.magnitude(), 100, 1) << "an impulse of 100 on a shell of mass 1";
    EXPECT_LT(Vector3::Angle(v, muzzleForward), 1.0f);

    bool blast = false;
    // At 100 units per second the shell covers about 1.7 a frame and needs at most 15 frames to
    // the wall; 30 leave a margin, and the loop stops at the first blast.
    for (int i = 0; i < 30 && !blast; ++i) {
        w.Step();
        blast = !w.world.FindObjectsOfType<Explosion>().empty();
    }
    EXPECT_TRUE(blast) << "the shell's impact spawns its explosion";
    EXPECT_TRUE(w.world.FindObjectsOfType<Bullets>().empty());
}

TEST(Turret, MouseAndKeysTurnTheHeadAndTiltTheGunWithoutLimit) {
    ClassicMountWorld w;
    w.dt = 0.02f;  // one physics step a frame: the mouse is read in the step
    TurretController* turret = BuildTurret(w.world, nullptr, {0, 0, 0}, 0, false);
    w.Step();
    turret->SortPlayer(*w.soldierObject);
    w.input.Press(KeyCode::D);
    w.Step(50);
    w.input.Release(KeyCode::D);
    const float headYaw = turret->weaponSetUp.GunHead->transform().localEulerAngles().y;
    EXPECT_GT(headYaw, 20.0f);
    EXPECT_LT(headYaw, 60.0f);
    // 40 frames of 3 units of "Mouse Y" at a factor of 2: 240 degrees, far past any stop.
    for (int i = 0; i < 40; ++i) {
        // 30 counts are 3 units, which at a factor of 2 tilt the gun by 6 degrees a frame.
        w.input.MoveMouse({0, 30});
        w.Step();
    }
    const Quaternion tilt = turret->weaponSetUp.GunTurret->transform().localRotation();
    // Whole rotations are compared because Euler angles can express a tilt of 240 degrees in more
    // than one way. A stop at 90 would miss by 150.
    EXPECT_NEAR(Quaternion::Angle(tilt, Quaternion::Euler(240, 0, 0)), 0, 2.0f);
}

TEST(Turret, AnEmptyAutoFireTurretShootsOnTheFirstFramePastItsInterval) {
    // Frame times that add up exactly, so "two seconds" is not blurred by rounding.
    struct Case {
        float frameTime;
        int framesBetweenShots;
    };
    // Both frame times are powers of two and add up without rounding. Eight frames of 0.25 s reach
    // exactly 2 s, which is not yet past the interval, so the ninth shoots; at 1/64 s it is 128
    // frames and the 129th.
    for (Case c : {Case{0.25f, 9}, Case{1.0f / 64, 129}}) {
        SCOPED_TRACE(c.frameTime);
        ClassicMountWorld w;
        w.dt = c.frameTime;
        TurretController* turret = BuildTurret(w.world, nullptr, {0, 0, 0}, 0, true);
        std::vector<int> shotFrames;
        // At 0.25 s this runs 29 frames, with shots due at 9, 18 and 27. A fourth would come at
        // 36, so a count other than three means the interval is off.
        for (int frame = 1; frame <= c.framesBetweenShots * 3 + 2; ++frame) {
            const int before = turret->shotsFired;
            w.Step();
            if (turret->shotsFired != before) shotFrames.push_back(frame);
        }
        ASSERT_EQ(shotFrames.size(), 3u);
        // The timer starts from zero after a shot. If the 0.25 s beyond the interval were carried
        // over, the next gap would be eight frames and not nine.
        EXPECT_EQ(shotFrames[1] - shotFrames[0], c.framesBetweenShots);
        EXPECT_EQ(shotFrames[2] - shotFrames[1], c.framesBetweenShots);
        // The shot comes two seconds plus one frame after the start (the first frame's time counts).
        EXPECT_EQ(shotFrames[0], c.framesBetweenShots);
    }
    ClassicMountWorld manned;
    TurretController* turret = BuildTurret(manned.world, nullptr, {0, 0, 0}, 0, true);
    manned.Step();
    turret->SortPlayer(*manned.soldierObject);
    // An empty turret would fire twice in these five seconds.
    manned.Step(manned.Frames(5));
    EXPECT_EQ(turret->shotsFired, 0) << "a gunner aboard fires only when he clicks";
}

TEST(ClassicMounts, HealthAtOrBelowZeroBlowsUpOnTheNextHitNotThisOne) {
    for (const MountCase& m : kMounts) {
        SCOPED_TRACE(m.name);
        ClassicMountWorld w;
        engine::GameObject* mount = m.build(w.world);
        // The handle turns false once the object is destroyed, which the plain pointer cannot
        // show.
        engine::Ref<engine::GameObject> alive = mount;
        auto* car = mount->GetComponent<CarController>();
        auto* turret = mount->GetComponent<TurretController>();
        auto hit = [&](float amount) {
            if (car)
                car->TakeDamage(amount);
            else
                turret->TakeDamage(amount);
        };
        auto health = [&] { return car ? car->health : turret->health; };
        if (car)
            car->health = 5;
        else
            turret->health = 5;
        w.Step();
        // Health is tested before it is lowered: 5 is above zero, so this hit just brings it to
        // -5. The next one finds -5 and blows the mount up.
        hit(10);
        EXPECT_EQ(health(), -5);
        w.Step();
        ASSERT_TRUE(alive) << "it drops below zero and stays";
        EXPECT_TRUE(w.world.FindObjectsOfType<Explosion>().empty());
        hit(10);
        // Read before the next step, while the mount still exists; car and turret must not be used
        // after it.
        EXPECT_EQ(health(), -15) << "blown up first, then lowered further";
        w.Step();
        EXPECT_FALSE(alive);
        // The count is asserted because the next line takes the first element.
        ASSERT_EQ(w.world.FindObjectsOfType<Explosion>().size(), 1u);
        EXPECT_EQ(w.world.FindObjectsOfType<Explosion>()[0]->damage, 0) << "what is left hurts nobody";
        if (car) {
            // The log is cleared whenever a ClassicMountWorld is built, so the entry comes from
            // this jeep.
            EXPECT_TRUE(engine::Log::Contains(" Take Damage"));
        }
    }
}

TEST(ClassicMounts, ARiderAboardWhenItBlowsUpIsSetDownAndLives) {
    for (const MountCase& m : kMounts) {
        SCOPED_TRACE(m.name);
        ClassicMountWorld w;
        engine::GameObject* mount = m.build(w.world);
        w.Step();
        auto* car = mount->GetComponent<CarController>();
        auto* turret = mount->GetComponent<TurretController>();
        if (car)
            car->SortPlayer(*w.soldierObject);
        else
            turret->SortPlayer(*w.soldierObject);
        w.Step();
        // The rider hangs under the mount's slot and would be destroyed along with it if he were
        // not detached first; the handle shows whether he survived.
        engine::Ref<engine::GameObject> soldier = w.soldierObject;
        engine::Ref<engine::GameObject> alive = mount;
        // Called directly, so the explosion does not depend on health or on a second hit.
        if (car)
            car->BlowUp();
        else
            turret->BlowUp();
        w.Step(2);
        EXPECT_FALSE(alive);
        ASSERT_TRUE(soldier);
        EXPECT_TRUE(soldier->activeSelf());
        EXPECT_EQ(soldier->transform().parent(), nullptr);
        // The mount's camera is gone with it, so the view has to be back with the soldier's own.
        EXPECT_EQ(engine::Camera::main(), w.soldierCamera);
    }
}

}  // namespace
}  // namespace kestrune::test
