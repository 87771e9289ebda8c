/*
 * Checks that an animator controller described in JSON can be read, run on a real scene and
 * refused with a useful message when it is wrong. The first test parses the soldier text against a
 * small clip registry, gives the controller to an Animator, and steps the world while it sets
 * parameters, reading back the current state and the spine's angle. The others feed the parser
 * broken text and a path that does not exist, and look for the place or path in the error. States
 * name their clips as strings, so the registry has to be filled before parsing.
 */
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorControllerJson.h"
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A small machine that touches many features at once: parameters with and without defaults, a
// speed parameter, an any-state transition ("*"), a blend duration and an exit time. Rise has no
// clip and is left by exit time alone. The numbers in the first test follow from the 1.33 default
// and the 1.5 threshold, so change them together.
const char* soldierJson = R"({
  "name": "soldier",
  "parameters": [
    { "name": "MovingForward", "type": "bool" },
    { "name": "ForwardSpeed", "type": "float", "default": 1.33 },
    { "name": "Weapon", "type": "int", "default": 2 },
    { "name": "Respawn", "type": "trigger" },
    { "name": "SoldierDie", "type": "trigger" }
  ],
  "layers": [ {
    "name": "Base", "defaultState": "Idle",
    "states": [
      { "name": "Idle", "tag": "motion", "clip": "lean" },
      { "name": "Run", "tag": "motion", "clip": "lean", "speedParameter": "ForwardSpeed" },
      { "name": "Die", "clip": "fall", "loop": false },
      { "name": "Rise", "tag": "respawn", "loop": false }
    ],
    "transitions": [
      { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "MovingForward", "mode": "if" },
                                                     { "parameter": "ForwardSpeed", "mode": "greater", "threshold": 1.5 } ] },
      { "from": "Run", "to": "Idle", "conditions": [ { "parameter": "MovingForward", "mode": "ifNot" } ], "duration": 0.1 },
      { "from": "*", "to": "Die", "conditions": [ { "parameter": "SoldierDie", "mode": "if" } ], "canTransitionToSelf": false },
      { "from": "Die", "to": "Rise", "conditions": [ { "parameter": "Respawn", "mode": "if" } ] },
      { "from": "Rise", "to": "Idle", "hasExitTime": true, "exitTime": 1 }
    ]
  } ]
})";

// Each clip is registered as a name, a length in seconds and a function that writes the pose. The
// names must match the "clip" values in the JSON, because an unknown name is a parse error.
AnimationClipRegistry Clips() {
    AnimationClipRegistry clips;
    // Leans the spine by the forward speed: the clip reads parameters, not only time.
    clips.Register("lean", 1, [](AnimationPose& pose, const AnimationClipContext& c) {
        pose.SetLocalEulerAngles("spine", {10 * c.animator->GetFloat("ForwardSpeed"), 0, 0});
    });
    // Turns 45 degrees per second of clip time, so the spine's angle tells how long the state has
    // been playing.
    clips.Register("fall", 2, [](AnimationPose& pose, const AnimationClipContext& c) {
        pose.SetLocalEulerAngles("spine", {45 * c.time, 0, 0});
    });
    return clips;
}

}  // namespace

TEST(AnimatorControllerJson, ASoldierControllerReadFromDataDrivesTheBones) {
    AnimatorControllerResult r = ParseAnimatorController(soldierJson, Clips());
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.controller->name, "soldier");
    EXPECT_TRUE(r.controller->Validate().empty());

    Log::SetEcho(false);
    World world;
    GameObject* root = world.CreateObject("soldier");
    GameObject* spine = world.CreateObject("spine", &root->transform());
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(r.controller);
    // Read before any step: the defaults from the JSON are in place as soon as the controller is
    // set.
    EXPECT_FLOAT_EQ(animator->GetFloat("ForwardSpeed"), 1.33f);
    EXPECT_EQ(animator->GetInteger("Weapon"), 2);

    world.Step(0.02f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsTag("motion"));
    // The lean clip gives 10 * 1.33 = 13.3 degrees, which shows that the parsed default reaches
    // the bone.
    EXPECT_NEAR(spine->transform().localEulerAngles().x, 13.3f, 1e-3f);
    // Meets only one of the two conditions on Idle to Run. Both must hold, so the state changes
    // only once the speed is 2, above the 1.5 threshold. That transition has no duration, so a
    // single step is enough to make Run current.
    animator->SetBool("MovingForward", true);
    world.Step(0.02f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));  // 1.33 is not above 1.5
    animator->SetFloat("ForwardSpeed", 2);
    world.Step(0.02f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Run"));

    animator->SetTrigger("SoldierDie");
    for (int i = 0; i < 51; ++i) world.Step(0.02f);  // entered on the first step, then 1 s into a 2 s clip
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Die"));
    // The entering step leaves the clip at time 0 and the other 50 add 50 * 0.02 = 1 s, hence 45
    // degrees. One step is worth 0.9 degrees, so the 0.5 tolerance still catches a count that is
    // off by one.
    EXPECT_NEAR(spine->transform().localEulerAngles().x, 45, 0.5f);
    animator->SetTrigger("Respawn");
    world.Step(0.02f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsTag("respawn"));
}

// Each row pairs a text with a piece of the error it must give, usually the path to the faulty
// value with indices from zero: parameters[1] is the second parameter. Rows hold little besides
// their own fault, so a new check that also hits them could report first and change the message.
TEST(AnimatorControllerJson, MalformedControllersNameThePlace) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"", "parse error"},
        {R"({"layers": [ )", "parse error"},
        {"[1, 2]", "top level: expected an object"},
        {R"({"layers": []})", "layers: at least one layer"},
        {R"({"parameters": []})", "layers: missing"},
        {R"({"layer": []})", "layer: unknown key"},
        {R"({"parameters": [{"name": "a", "type": "double"}], "layers": [{"states": [{"name": "s"}]}]})",
         "parameters[0].type: \"double\" is not"},
        {R"({"parameters": [{"name": "a", "type": "int", "default": 1.5}], "layers": [{"states": [{"name": "s"}]}]})",
         "parameters[0].default: expected a whole number"},
        {R"({"parameters": [{"name": "a", "type": "bool"}, {"name": "a", "type": "bool"}], "layers": [{"states": [{"name": "s"}]}]})",
         "parameters[1].name: \"a\" is declared twice"},
        {R"({"layers": [{"states": []}]})", "layers[0].states: a layer needs at least one state"},
        {R"({"layers": [{"states": [{"name": "s", "clip": "nope"}]}]})",
         "layers[0].states[0].clip: no clip named \"nope\""},
        {R"({"layers": [{"states": [{"name": "s", "speed": "fast"}]}]})",
         "layers[0].states[0].speed: expected a number"},
        {R"({"layers": [{"states": [{"name": "s", "speed": 1e999}]}]})", "number overflow parsing '1e999'"},
        {R"({"layers": [{"states": [{"name": 7}]}]})", "layers[0].states[0].name: expected a string"},
        {R"({"layers": [{"states": [{"name": "s"}], "defaultState": "t"}]})",
         "layers[0].defaultState: no state named \"t\""},
        {R"({"layers": [{"weight": 2, "states": [{"name": "s"}]}]})", "layers[0].weight: out of range"},
        {R"({"layers": [{"states": [{"name": "s"}], "transitions": [{"from": "s", "to": "x", "hasExitTime": true}]}]})",
         "layers[0].transitions[0].to: no state named \"x\""},
        {R"({"layers": [{"states": [{"name": "s"}], "transitions": [{"from": "s", "to": "s"}]}]})",
         "layers[0].transitions[0]: needs conditions or an exit time"},
        {R"({"layers": [{"states": [{"name": "s"}], "transitions": [{"from": "*", "to": "s", "duration": -1, "hasExitTime": true}]}]})",
         "layers[0].transitions[0].duration: out of range"},
        {R"({"layers": [{"states": [{"name": "s"}], "transitions": [{"from": "s", "to": "s",
             "conditions": [{"parameter": "missing", "mode": "if"}]}]}]})",
         "layers[0].transitions[0].conditions[0].parameter: no parameter named \"missing\""},
        {R"({"parameters": [{"name": "a", "type": "bool"}], "layers": [{"states": [{"name": "s"}], "transitions": [{"from": "s",
             "to": "s", "conditions": [{"parameter": "a", "mode": "maybe"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode: \"maybe\" is not"},
        {R"({"layers": [{"states": [{"name": "s"}], "transitions": [{"from": "s", "to": "s", "conditions": {}}]}]})",
         "layers[0].transitions[0].conditions: expected an array"},
    };
    const AnimationClipRegistry clips = Clips();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        AnimatorControllerResult r = ParseAnimatorController(c.json, clips);
        EXPECT_FALSE(r);
        // Looks for a part of the message, not the whole, so wording after the place may change
        // without breaking the row.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// Loading from a path reports failure through the result, as parsing does, and the message has to
// carry the path so that the reader knows which file was meant.
TEST(AnimatorControllerJson, AMissingFileIsAnErrorWithItsPath) {
    AnimatorControllerResult r = LoadAnimatorController("/nonexistent/soldier.json", Clips());
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("/nonexistent/soldier.json"), std::string::npos);
}
