/*
 * Builds a jointed soldier out of primitive shapes and hands back pointers to the joints that
 * posing, weapons and cameras need. A colour set is picked by country, BuildLimb makes the four
 * limbs, and BuildSoldierSkin assembles them around a spine while filling a SoldierRig.
 * PoseHoldingRifle then bends the arms through child indices, and FindSoldierRig recovers the same
 * pointers from node names. Both lean on the builder: a changed creation order breaks the first, a
 * changed name string the second.
 */
#include "src/models/SoldierModel.h"

#include "engine/render/Camera.h"
#include "engine/render/ModelKit.h"

namespace kestrune {

using engine::Color;
using engine::PrimitiveType;
using engine::Vector3;
namespace kit = engine::kit;

// The values fill the struct by position, so reordering the fields of SoldierSkin would silently
// move colours to other body parts.
SoldierSkin SoldierSkin::Russian() {
    return {"RussianSkin",
            {0.33f, 0.40f, 0.24f, 1},  // olive uniform
            {0.28f, 0.34f, 0.21f, 1},
            {0.20f, 0.24f, 0.16f, 1},  // dark green vest
            {0.22f, 0.28f, 0.18f, 1},  // green helmet
            {0.86f, 0.68f, 0.55f, 1},
            {0.10f, 0.10f, 0.10f, 1},
            {0.12f, 0.12f, 0.11f, 1},
            {0.25f, 0.29f, 0.19f, 1},
            {0.75f, 0.16f, 0.14f, 1}};  // red armband
}

SoldierSkin SoldierSkin::American() {
    // BuildSoldierSkin compares this name to choose the headgear, so it is more than a label.
    return {"AmericanSkin",           {0.74f, 0.64f, 0.46f, 1},  // desert tan uniform
            {0.66f, 0.56f, 0.40f, 1}, {0.52f, 0.44f, 0.31f, 1},  // coyote vest
            {0.60f, 0.52f, 0.38f, 1},                            // tan helmet
            {0.80f, 0.62f, 0.50f, 1}, {0.36f, 0.27f, 0.18f, 1}, {0.30f, 0.25f, 0.19f, 1},
            {0.56f, 0.48f, 0.34f, 1}, {0.16f, 0.34f, 0.72f, 1}};  // blue armband
}

SoldierSkin SoldierSkin::ForCountry(int country) { return country == 1 ? American() : Russian(); }

namespace {
// Upper and lower limb with the joint node between them; the lower node is child 0 of the upper.
struct Limb {
    engine::Transform* upper;
    engine::Transform* lower;
    engine::Transform* end;
};

// `side` and `arm` make the node names: "right" with true gives rightArm, rightLowerArm and
// rightHand. Joints hang straight down by the segment lengths, so a hip at height 0.91 puts the
// knee at 0.48 and the foot node at 0.06.
Limb BuildLimb(engine::World& w, engine::Transform* parent, const std::string& side, bool arm, Vector3 at,
               const SoldierSkin& s) {
    const std::string upperName = side + (arm ? "Arm" : "Leg");
    const std::string lowerName = side + (arm ? "LowerArm" : "LowerLeg");
    const std::string endName = side + (arm ? "Hand" : "Foot");
    const float upperLength = arm ? 0.28f : 0.43f;
    const float lowerLength = arm ? 0.26f : 0.42f;
    // Joints come before meshes so that the lower node is child 0 of the upper and the end node
    // child 0 of the lower; later code reaches them by those indices.
    auto* upper = &kit::Node(w, parent, upperName, at)->transform();
    auto* lower = &kit::Node(w, upper, lowerName, {0, -upperLength, 0})->transform();
    auto* end = &kit::Node(w, lower, endName, {0, -lowerLength, 0})->transform();
    Color upperColor = arm ? s.uniform : s.trousers;
    kit::Strut(w, upper, upperName + "Mesh", PrimitiveType::Capsule, {0, 0.02f, 0}, {0, -upperLength, 0},
               arm ? 0.12f : 0.17f, upperColor);
    kit::Strut(w, lower, lowerName + "Mesh", PrimitiveType::Capsule, {0, 0, 0}, {0, -lowerLength + 0.02f, 0},
               arm ? 0.10f : 0.14f, arm ? s.uniform : s.trousers);
    if (arm) {
        // Slightly wider than the 0.12 arm, so the band shows around the sleeve instead of being
        // buried in it.
        kit::Part(w, upper, upperName + "Band", PrimitiveType::Cylinder, {0, -0.07f, 0}, {0.135f, 0.05f, 0.135f},
                  s.accent);
        kit::Part(w, end, endName + "Mesh", PrimitiveType::Box, {0, -0.04f, 0.01f}, {0.08f, 0.1f, 0.1f}, s.gloves);
    } else {
        kit::Part(w, lower, lowerName + "Boot", PrimitiveType::Cylinder, {0, -lowerLength + 0.1f, 0},
                  {0.15f, 0.16f, 0.15f}, s.boots);
        kit::Part(w, end, endName + "Mesh", PrimitiveType::Box, {0, 0.0f, 0.05f}, {0.13f, 0.09f, 0.28f}, s.boots);
    }
    return {upper, lower, end};
}
}  // namespace

SoldierRig BuildSoldierSkin(engine::World& w, engine::Transform* parent, const SoldierSkin& s) {
    SoldierRig rig;
    rig.skin = kit::Node(w, parent, s.name);
    engine::Transform* skin = &rig.skin->transform();

    rig.rootSpine = &kit::Node(w, skin, "rootSpine", {0, 0.95f, 0})->transform();
    Limb rightLeg = BuildLimb(w, rig.rootSpine, "right", false, {0.1f, -0.04f, 0}, s);
    Limb leftLeg = BuildLimb(w, rig.rootSpine, "left", false, {-0.1f, -0.04f, 0}, s);
    // The rig keeps the hips and feet but not the knees, which are reached as child 0 of a leg.
    rig.rightLeg = rightLeg.upper;
    rig.leftLeg = leftLeg.upper;
    rig.rightFoot = rightLeg.end;
    rig.leftFoot = leftLeg.end;
    // Made after both legs and before the pelvis, which gives it index 2; new visible parts belong
    // further down.
    rig.spine = &kit::Node(w, rig.rootSpine, "spine", {0, 0.08f, 0})->transform();
    kit::Part(w, rig.rootSpine, "pelvis", PrimitiveType::Box, {0, 0, 0}, {0.36f, 0.2f, 0.22f}, s.trousers);
    kit::Part(w, rig.rootSpine, "belt", PrimitiveType::Box, {0, 0.08f, 0}, {0.38f, 0.06f, 0.24f}, s.boots);

    rig.leanSpine = &kit::Node(w, rig.spine, "spine1", {0, 0.1f, 0})->transform();
    engine::Transform* neck = &kit::Node(w, rig.leanSpine, "neck", {0, 0.38f, 0})->transform();
    rig.rightArm = BuildLimb(w, rig.leanSpine, "right", true, {0.25f, 0.31f, 0}, s).upper;
    rig.leftArm = BuildLimb(w, rig.leanSpine, "left", true, {-0.25f, 0.31f, 0}, s).upper;
    // Child 0 of the upper arm is the lower arm, and child 0 of that is the hand, so the anchor
    // follows both shoulder and elbow.
    rig.gunAnchor = &kit::Node(w, rig.rightArm->GetChild(0)->GetChild(0), "gunAnchor", {0, -0.06f, 0.02f})->transform();
    kit::Part(w, rig.leanSpine, "torso", PrimitiveType::Box, {0, 0.16f, 0}, {0.4f, 0.42f, 0.23f}, s.uniform);
    kit::Part(w, rig.leanSpine, "vest", PrimitiveType::Box, {0, 0.18f, 0.01f}, {0.44f, 0.3f, 0.27f}, s.vest);
    kit::Part(w, rig.leanSpine, "pouches", PrimitiveType::Box, {0, 0.07f, 0.14f}, {0.3f, 0.1f, 0.06f}, s.pack);
    kit::Part(w, rig.leanSpine, "pack", PrimitiveType::Box, {0, 0.2f, -0.18f}, {0.3f, 0.32f, 0.14f}, s.pack);
    // Turned 90 degrees about Z so that the capsule lies from shoulder to shoulder.
    kit::Part(w, rig.leanSpine, "shoulders", PrimitiveType::Capsule, {0, 0.33f, 0}, {0.2f, 0.22f, 0.2f}, s.uniform,
              {0, 0, 90});

    rig.head = &kit::Node(w, neck, "head", {0, 0.08f, 0})->transform();
    kit::Part(w, neck, "neckMesh", PrimitiveType::Cylinder, {0, 0.02f, 0}, {0.1f, 0.1f, 0.1f}, s.skinTone);
    kit::Part(w, rig.head, "face", PrimitiveType::Sphere, {0, 0.07f, 0.01f}, {0.2f, 0.24f, 0.22f}, s.skinTone);
    kit::Part(w, rig.head, "helmet", PrimitiveType::Sphere, {0, 0.14f, -0.005f}, {0.26f, 0.19f, 0.27f}, s.helmet);
    kit::Part(w, rig.head, "helmetRim", PrimitiveType::Cylinder, {0, 0.11f, -0.005f}, {0.28f, 0.03f, 0.29f}, s.helmet);
    // An exact name match: a skin with a different name gets the accent band and no goggles.
    if (s.name == "AmericanSkin") {
        // Goggles on the helmet: a second cue besides the colours that tells the teams apart.
        kit::Part(w, rig.head, "goggles", PrimitiveType::Box, {0, 0.17f, 0.12f}, {0.2f, 0.05f, 0.04f},
                  {0.12f, 0.12f, 0.12f, 1});
    } else {
        kit::Part(w, rig.head, "helmetBand", PrimitiveType::Cylinder, {0, 0.15f, -0.005f}, {0.265f, 0.03f, 0.275f},
                  s.accent);
    }
    // The offsets up the chain give the eye height in the rest pose: 0.95 + 0.08 + 0.1 + 0.38 +
    // 0.08 + 0.08 = 1.67 above the skin's origin. Leaning the spine moves the eye as well.
    rig.mainCamAnchor = &kit::Node(w, rig.head, "mainCamAnchor", {0, 0.08f, 0.12f})->transform();
    engine::GameObject* cam = kit::Node(w, rig.mainCamAnchor, "mainCam");
    cam->tag = "MainCamera";
    rig.mainCam = cam->AddComponent<engine::Camera>();
    rig.mainCam->fieldOfView = 62;
    rig.mainCam->nearClipPlane = 0.07f;
    // Starts off so that building a soldier does not bring in another active view.
    rig.mainCam->SetEnabled(false);
    return rig;
}

// The returned rig's skin field is the coloured skin node, not the "Soldier" object above it; to
// move the whole soldier, go through the skin's parent.
SoldierRig BuildSoldierModel(engine::World& w, const SoldierSkin& skin, engine::Transform* parent) {
    engine::GameObject* root = kit::Node(w, parent, "Soldier");
    return BuildSoldierSkin(w, &root->transform(), skin);
}

// Sets absolute local angles, so a second call gives the same pose and earlier arm rotation is
// lost. Does nothing unless both upper arms are present, and then relies on a lower arm at child 0
// of each.
void PoseHoldingRifle(SoldierRig& rig) {
    if (!rig.rightArm || !rig.leftArm) return;
    rig.rightArm->SetLocalEulerAngles({-50, 0, -8});
    // Bends add up along the chain: 50 degrees at the shoulder and 50 at the elbow lift the
    // forearm about 100 degrees from hanging, a little above level.
    rig.rightArm->GetChild(0)->SetLocalEulerAngles({-50, 0, 0});
    rig.leftArm->SetLocalEulerAngles({-70, 25, 0});
    rig.leftArm->GetChild(0)->SetLocalEulerAngles({-25, 0, 0});
}

// A rig holds plain pointers, so the rig of a source skin does not describe its copy; the copy
// needs its own from here.
SoldierRig FindSoldierRig(engine::GameObject& skin) {
    SoldierRig rig;
    rig.skin = &skin;
    engine::Transform& t = skin.transform();
    rig.rootSpine = t.FindDeep("rootSpine");
    rig.spine = t.FindDeep("spine");
    rig.leanSpine = t.FindDeep("spine1");
    rig.head = t.FindDeep("head");
    rig.rightArm = t.FindDeep("rightArm");
    rig.leftArm = t.FindDeep("leftArm");
    rig.rightLeg = t.FindDeep("rightLeg");
    rig.leftLeg = t.FindDeep("leftLeg");
    rig.rightFoot = t.FindDeep("rightFoot");
    rig.leftFoot = t.FindDeep("leftFoot");
    rig.gunAnchor = t.FindDeep("gunAnchor");
    rig.mainCamAnchor = t.FindDeep("mainCamAnchor");
    // The camera is a component on the node, so the node has to be found first; without it mainCam
    // stays null.
    if (engine::Transform* cam = t.FindDeep("mainCam")) rig.mainCam = cam->gameObject().GetComponent<engine::Camera>();
    return rig;
}

}  // namespace kestrune
