#include <cmath>

#include "engine/math/Quaternion.h"
#include "src/models/SoldierModel.h"
#include "src/soldier/MeshOrganizer.h"
#include "src/weapons/WeaponPoses.h"
#include "tests/game/soldier/SoldierTestWorld.h"

namespace kestrune::test {
namespace {

using engine::Quaternion;
using engine::Vector3;

float AngleBetween(Vector3 a, Vector3 b) {
    const float c = Vector3::Dot(a.normalized(), b.normalized());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
}

// One weapon of every kind the soldier holds.
struct Held {
    int id;
    const char* kind;
};
const Held kHeld[] = {{0, "rifle"},   {7, "smg"},   {1, "pistol"},  {9, "shotgun"},
                      {13, "sniper"}, {2, "knife"}, {5, "grenade"}, {16, "mounted"}};

TEST(WeaponPoses, EverySkinWalksInStepWithEveryPosedCopy) {
    SoldierTestWorld w;
    SoldierAnimator* s = w.LocalPlayer(0);
    SoldierAnimator* american = w.Bot(1);  // odd ids wear the other skin
    w.Step(2);
    ASSERT_TRUE(s->bodyPartsParent && american->bodyPartsParent);
    for (const Held& h : kHeld) {
        SCOPED_TRACE(h.kind);
        const WeaponSpec* spec = s->weaponsManager->Spec(h.id);
        ASSERT_NE(spec, nullptr);
        const PosedBoneTrees trees = PosedBoneTreesFor(w.world, *spec);
        ASSERT_TRUE(trees.wielder && trees.menuPose);
        for (SoldierAnimator* soldier : {s, american}) {
            const auto own = BoneWalk(soldier->bodyPartsParent->transform());
            const auto posed = BoneWalk(trees.wielder->transform());
            ASSERT_EQ(own.size(), posed.size());
            // Place by place the same bone: names agree wherever the soldier's node takes a pose.
            for (std::size_t i = 0; i < own.size(); ++i) {
                if (!own[i]->gameObject().CompareTag(kSkipSkinAssignTag)) {
                    EXPECT_EQ(own[i]->gameObject().name, posed[i]->gameObject().name) << "place " << i;
                }
            }
        }
        // Made once per world: a second weapon of the kind points at the same copies.
        EXPECT_EQ(PosedBoneTreesFor(w.world, *spec).wielder, trees.wielder);
    }
}

// Held at rest, a weapon points where the soldier's head points, the right hand is at its grip and
// the left hand on the point it holds; pitched, the weapon follows the pitch.
TEST(WeaponPoses, HandsHoldEachKindAndTheWeaponPointsAlongTheAim) {
    for (const Held& h : kHeld) {
        SCOPED_TRACE(h.kind);
        SoldierTestWorld w;
        SoldierAnimator* s = w.LocalPlayer(0);
        s->stopMovements = true;
        w.Step(10);  // the respawn's own weapon first
        s->SetGun(s->weapons[static_cast<std::size_t>(h.id)], false);
        w.Step(3);
        Gun* g = s->instantiatedGun.get();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->gunId, h.id);
        ASSERT_TRUE(g->wielderBodyPartsParent && g->poseWielderBodyPartsParent);
        EXPECT_TRUE(g->transform().localRotation() == Quaternion::identity());

        for (float pitch : {0.0f, 20.0f, -25.0f}) {
            SCOPED_TRACE(pitch);
            s->transform().SetRotation(Quaternion::Euler(0, 37, 0));
            s->gunRotation = pitch;
            s->pickupGunRotation = 0;
            s->reloadRotation = 0;
            s->UpdateRotations();
            const Vector3 aim = s->transform().rotation() * Quaternion::Euler(pitch, 0, 0) * Vector3::forward();
            EXPECT_LT(AngleBetween(g->transform().forward(), aim), 1.0f);
            EXPECT_LT(AngleBetween(s->head->transform().forward(), aim), 1.0f);
        }
        // The left arm turns 1.2 times as far as the right one with a firearm, so the grip is
        // checked level.
        s->gunRotation = 0;
        s->UpdateRotations();
        const HoldingTargets targets = HoldingTargetsFor(*s->weaponsManager->Spec(h.id));
        const Vector3 support = g->transform().TransformPoint(targets.support - targets.grip);
        engine::Transform* palm = s->leftArm->transform().GetChild(0)->GetChild(0);
        EXPECT_LT(Vector3::Distance(palm->TransformPoint(kPalmInHand), support), 0.03f);
        EXPECT_LT(Vector3::Distance(g->transform().position(), s->gunAnchor->transform().position()), 1e-4f);
    }
}

}  // namespace
}  // namespace kestrune::test
