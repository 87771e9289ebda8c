/*
 * Builds soldier, rifle, tank and plane models in a World and checks the transform trees that come
 * out. Game code walks these trees by child index, by node name and through the pointers returned
 * with each model, so the tests compare the three routes with each other. They also pin the facing
 * of each weapon and vehicle camera, keep the cameras disabled after building, and require the two
 * team skins to differ visibly in colour.
 */
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"
#include "src/models/SoldierModel.h"
#include "src/models/VehicleModels.h"
#include "src/models/WeaponModels.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;
using namespace kestrune;

namespace {
// Accepts null so that a failed lookup shows up as "(missing)" in the failure message instead of
// crashing the test.
std::string Name(const Transform* t) { return t ? t->gameObject().name : "(missing)"; }
}  // namespace

// The soldier code reaches bones by child index as well as by name; these paths must hold.
TEST(SoldierModel, BoneTreeKeepsItsChildIndices) {
    for (const SoldierSkin& skin : {SoldierSkin::Russian(), SoldierSkin::American()}) {
        SCOPED_TRACE(skin.name);
        World w;
        SoldierRig rig = BuildSoldierModel(w, skin);
        ASSERT_TRUE(rig.skin);
        EXPECT_EQ(rig.skin->name, skin.name);
        EXPECT_EQ(rig.skin->transform().parent()->gameObject().name, "Soldier");
        Transform* root = rig.rootSpine;
        ASSERT_TRUE(root);
        EXPECT_EQ(Name(root->GetChild(0)), "rightLeg");
        EXPECT_EQ(Name(root->GetChild(1)), "leftLeg");
        EXPECT_EQ(Name(root->GetChild(2)), "spine");
        EXPECT_EQ(root->GetChild(2)->GetChild(0), rig.leanSpine);
        EXPECT_EQ(Name(rig.leanSpine), "spine1");
        for (Transform* arm : {rig.rightArm, rig.leftArm}) {
            ASSERT_TRUE(arm);
            // Dropping the last three letters leaves the side: "rightArm" becomes "right", so the
            // next two bones must be "rightLowerArm" and "rightHand".
            std::string side = Name(arm).substr(0, Name(arm).size() - 3);
            EXPECT_EQ(Name(arm->GetChild(0)), side + "LowerArm");
            EXPECT_EQ(Name(arm->GetChild(0)->GetChild(0)), side + "Hand");
        }
        EXPECT_EQ(rig.rightLeg->GetChild(0)->GetChild(0), rig.rightFoot);
        EXPECT_EQ(rig.leftLeg->GetChild(0)->GetChild(0), rig.leftFoot);
        EXPECT_TRUE(rig.gunAnchor->IsChildOf(*rig.rightArm->GetChild(0)->GetChild(0)));
        EXPECT_TRUE(rig.mainCamAnchor->IsChildOf(*rig.head));
        ASSERT_TRUE(rig.mainCam);
        EXPECT_FALSE(rig.mainCam->enabled()) << "only the local player's camera is turned on";
        EXPECT_EQ(rig.mainCam->transform().parent(), rig.mainCamAnchor);

        // Standing on its origin, facing +Z, the head at a soldier's height.
        EXPECT_NEAR(rig.head->position().y, 1.6f, 0.15f);
        EXPECT_LT(rig.rightFoot->position().y, 0.1f);
        EXPECT_GT(rig.rightArm->position().x, 0);

        // The rig can be recovered from the skin object alone. It must yield the same transforms
        // the builder returned, not merely nodes of the same name.
        SoldierRig found = FindSoldierRig(*rig.skin);
        EXPECT_EQ(found.rootSpine, rig.rootSpine);
        EXPECT_EQ(found.leanSpine, rig.leanSpine);
        EXPECT_EQ(found.gunAnchor, rig.gunAnchor);
        EXPECT_EQ(found.mainCam, rig.mainCam);
        EXPECT_EQ(found.rightFoot, rig.rightFoot);
    }
}

TEST(SoldierModel, TheTwoTeamSkinsLookClearlyDifferent) {
    World w;
    std::map<std::string, Color> colour[2];
    int side = 0;
    for (const SoldierSkin& skin : {SoldierSkin::ForCountry(0), SoldierSkin::ForCountry(1)}) {
        SoldierRig rig = BuildSoldierSkin(w, nullptr, skin);
        for (MeshRenderer* r : rig.skin->GetComponentsInChildren<MeshRenderer>())
            colour[side][r->gameObject().name] = r->material.color;
        ++side;
    }
    EXPECT_EQ(SoldierSkin::ForCountry(4).name, "RussianSkin") << "nations without a skin";
    for (const char* part : {"torso", "vest", "helmet", "rightLegMesh"}) {
        // Looking up a part that neither skin has creates two equal default colours, so a renamed
        // mesh gives a distance of 0 and fails here too.
        Color a = colour[0][part], b = colour[1][part];
        // Sum of the channel differences: (0.2, 0.3, 0.1) against (0.4, 0.3, 0.3) gives 0.4 and
        // passes the limit of 0.35.
        float distance = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
        EXPECT_GT(distance, 0.35f) << part;
    }
}

TEST(VehicleModels, NamedNodesAreWhereTheVehicleCodeLooks) {
    World w;
    GameObject* rifle = BuildRifleModel(w);
    for (const char* n : {"magazine", "aimAnchor", "muzzle"}) EXPECT_TRUE(rifle->transform().Find(n)) << n;
    EXPECT_GT(rifle->transform().Find("muzzle")->localPosition().z, 0.5f) << "the rifle points along +Z";

    TankModel tank = BuildTankModel(w);
    EXPECT_EQ(tank.root->name, "Tank");
    EXPECT_EQ(tank.head, tank.root->transform().Find("head"));
    EXPECT_EQ(tank.turret, tank.head->Find("turret"));
    EXPECT_EQ(tank.turret->GetChild(0), tank.muzzle);
    EXPECT_EQ(Name(tank.muzzle), "muzzle");
    // The root stands at the origin, so the world position shows the barrel reaching more than
    // three units towards -Z, opposite to the rifle.
    EXPECT_LT(tank.muzzle->position().z, -3) << "the tank's forward axis points to its rear";
    EXPECT_LT(tank.muzzle->forward().z, -0.99f) << "the muzzle looks out of the barrel";
    ASSERT_TRUE(tank.cam);
    EXPECT_FALSE(tank.cam->enabled());
    EXPECT_LT(tank.cam->transform().forward().z, -0.9f) << "its camera looks along the gun";
    EXPECT_TRUE(tank.playerSlot && tank.getOutPoint);

    PlaneModel plane = BuildPlaneModel(w);
    ASSERT_EQ(plane.firePoints.size(), 2u);
    for (Transform* f : plane.firePoints) EXPECT_EQ(f->parent(), &plane.root->transform());
    // The number in a fire point's name is its index in the vector, so reordering either one
    // breaks the match.
    EXPECT_EQ(plane.root->transform().Find("firePoint1"), plane.firePoints[1]);
    // The camera component sits on the first child of the cam node, not on the node itself.
    EXPECT_EQ(plane.cam->GetChild(0)->gameObject().GetComponent<Camera>(), plane.camera);
    EXPECT_FALSE(plane.camera->enabled());
    EXPECT_TRUE(plane.propeller && plane.playerSlot && plane.getOutPoint);
}
