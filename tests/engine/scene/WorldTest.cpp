/*
 * Drives World frame by frame through Step and checks what it calls, in which order, and when
 * objects, scenes and posted work take effect. Test components and systems append to the shared
 * gCalls list, which is compared with the expected sequence. The fixture gives each test a fresh
 * World and empties the call list and the log before it starts. A final test covers Event on its
 * own, with listeners that change the list while it is being invoked.
 */
#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Event.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIPainter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Shared by the components and systems below. Tests clear it again midway when they want to see
// the calls of one step alone.
std::vector<std::string> gCalls;

struct Logger : Component {
    std::string id;
    // Built piece by piece: g++ 12 warns falsely (-Wrestrict) on `id + ".x"` here.
    void Note(const char* what) {
        std::string line = id;
        line += '.';
        line += what;
        gCalls.push_back(line);
    }
    void Awake() override { Note("Awake"); }
    // The task starts here but first waits for the next frame, so the frame that runs Start shows
    // no "task" entry.
    void Start() override {
        Note("Start");
        StartTask(Loop());
    }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // The loop has no exit of its own; it ends when the world drops the task, as it does when the
    // object is deactivated.
    Task Loop() {
        while (true) {
            co_await NextFrame();
            Note("task");
        }
    }
};

struct UpdateOnly : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

struct Thrower : Component {
    int updates = 0;
    void Update() override {
        // Counted before the throw, so the number tells how often the call was entered, not how
        // often it finished.
        ++updates;
        throw std::runtime_error("boom");
    }
};

// A system that notes each phase it is called in, under the entry it is given.
template <SystemOrder Entry>
struct ProbeSystem : WorldSystem {
    explicit ProbeSystem(World&) {}
    SystemOrder order() const override { return Entry; }
    // The entry's number leads the text, so that two instantiations writing to the same list can
    // be told apart.
    void Note(const char* phase) { gCalls.push_back(std::to_string(static_cast<int>(Entry)) + "." + phase); }
    void FixedStep(float) override { Note("FixedStep"); }
    void BeforeLateUpdate() override { Note("BeforeLateUpdate"); }
    void Render() override { Note("Render"); }
    void EndFrame() override { Note("EndFrame"); }
};

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        Log::SetEcho(false);
        // Tests search the log for messages, so one left by an earlier test could give a false
        // match.
        Log::Clear();
    }
    World world;
};

}  // namespace

TEST_F(WorldTest, FrameOrderOverFramesOfDifferentLengths) {
    Logger* l = world.CreateObject("a")->AddComponent<Logger>();
    EXPECT_EQ(gCalls, (std::vector<std::string>{".Awake", ".OnEnable"}));  // id not set yet: Awake is at once
    l->id = "a";
    gCalls.clear();

    // 0.005 s is shorter than a physics step, so FixedUpdate is absent. Start still comes before
    // the first Update.
    world.Step(0.005f);  // no physics step yet
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    gCalls.clear();

    world.Step(0.045f);  // 0.05 s in all: two physics steps
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.task", "a.LateUpdate"}));
}

TEST_F(WorldTest, BuildScopeDelaysAwakeUntilFieldsAreSet) {
    // The id is set only after AddComponent returns, yet the calls below carry it. Awake must
    // therefore wait until the whole builder has run, unlike a plain AddComponent on an active
    // object.
    Template t{"logger", [](World& w) {
                   GameObject* g = w.CreateObject("spawned");
                   g->AddComponent<Logger>()->id = "spawned";
                   return g;
               }};
    GameObject* g = world.Instantiate(t, Vector3{1, 2, 3}, Quaternion::identity());
    EXPECT_EQ(gCalls, (std::vector<std::string>{"spawned.Awake", "spawned.OnEnable"}));
    EXPECT_EQ(g->transform().position(), (Vector3{1, 2, 3}));
}

TEST_F(WorldTest, DestroyIsDeferredAndEmptiesRefsAtFrameEnd) {
    GameObject* g = world.CreateObject("doomed");
    GameObject* child = world.CreateObject("child", &g->transform());
    Ref<GameObject> ref = g;
    Ref<GameObject> childRef = child;
    // The component sits on the child, so its emptied Ref shows that destroying the parent reaches
    // down the hierarchy and into components.
    Ref<UpdateOnly> comp = child->AddComponent<UpdateOnly>();
    world.Destroy(g);
    EXPECT_TRUE(ref);  // still there until the frame ends
    world.Step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(comp);
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(WorldTest, TimedDestroyWaitsForGameTime) {
    Ref<GameObject> ref = world.CreateObject("later");
    world.Destroy(ref.get(), 0.1f);
    for (int i = 0; i < 4; ++i) {
        world.Step(0.03f);
        // After three frames 0.09 s have passed and the object must remain; the fourth makes 0.12
        // s, past the 0.1 s delay.
        EXPECT_EQ(static_cast<bool>(ref), i < 3) << "frame " << i;
    }
}

TEST_F(WorldTest, InactiveObjectsGetNoCallsAndFindSkipsThem) {
    GameObject* g = world.CreateObject("hidden");
    g->SetActive(false);
    // Added while the object is inactive, the component gets no Awake. That call is held back
    // until the object is first activated.
    Logger* l = g->AddComponent<Logger>();
    l->id = "h";
    world.Step(0.02f);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(world.Find("hidden"), nullptr);
    g->SetActive(true);
    world.Step(0.02f);
    EXPECT_EQ(gCalls.front(), "h.Awake");
    EXPECT_EQ(world.Find("hidden"), g);
    gCalls.clear();
    g->SetActive(false);
    // OnDisable is noted without another Step, so deactivation takes effect inside SetActive.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"h.OnDisable"}));
    EXPECT_EQ(world.tasks().count(), 0u);  // its task stopped
}

TEST_F(WorldTest, SystemsRunInTheirDeclaredOrderWhicheverIsUsedFirst) {
    using Early = ProbeSystem<SystemOrder::Events>;
    using Late = ProbeSystem<SystemOrder::Animation>;
    const std::string early = std::to_string(static_cast<int>(SystemOrder::Events));
    const std::string late = std::to_string(static_cast<int>(SystemOrder::Animation));
    // The order is phase by phase: both systems finish a phase before either enters the next one.
    const std::vector<std::string> expected = {
        early + ".FixedStep", late + ".FixedStep", early + ".BeforeLateUpdate", late + ".BeforeLateUpdate",
        early + ".Render",    late + ".Render",    early + ".EndFrame",         late + ".EndFrame"};
    for (bool earlyFirst : {true, false}) {
        SCOPED_TRACE(earlyFirst ? "the earlier entry used first" : "the later entry used first");
        // Each pass needs a World of its own, because the order of first use is what differs
        // between them.
        World w;
        if (earlyFirst) {
            w.Service<Early>();
            w.Service<Late>();
        } else {
            w.Service<Late>();
            w.Service<Early>();
        }
        gCalls.clear();
        w.Step(0.02f);  // exactly one physics step
        EXPECT_EQ(gCalls, expected);
    }
}

TEST_F(WorldTest, EngineSystemsTakeTheirDeclaredPlaces) {
    // Created last to first: the frame order must not depend on it.
    world.Service<AudioSystem>();
    world.Service<Renderer>();
    world.Service<UIPainter>();
    world.Service<AnimationSystem>();
    world.Service<EventSystem>();
    world.Service<PhysicsWorld>();
    const std::vector<WorldSystem*>& s = world.Systems();
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_TRUE(dynamic_cast<PhysicsWorld*>(s[0]));
    EXPECT_TRUE(dynamic_cast<EventSystem*>(s[1]));
    EXPECT_TRUE(dynamic_cast<AnimationSystem*>(s[2]));
    EXPECT_TRUE(dynamic_cast<UIPainter*>(s[3]));
    EXPECT_TRUE(dynamic_cast<Renderer*>(s[4]));
    EXPECT_TRUE(dynamic_cast<AudioSystem*>(s[5]));
}

TEST_F(WorldTest, OnlyOverriddenPhasesAreCalled) {
    auto* u = world.CreateObject("u")->AddComponent<UpdateOnly>();
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_EQ(u->updates, 2);
}

TEST_F(WorldTest, EscapedExceptionIsLoggedAndDisablesTheComponent) {
    auto* t = world.CreateObject("bad")->AddComponent<Thrower>();
    auto* good = world.CreateObject("good")->AddComponent<UpdateOnly>();
    world.Step(0.02f);
    world.Step(0.02f);
    // The second Step skips the component. It is disabled but not destroyed, so the pointer can
    // still be read, and the other object keeps its two updates.
    EXPECT_EQ(t->updates, 1);
    EXPECT_EQ(good->updates, 2);
    EXPECT_TRUE(Log::Contains("exception in bad Update: boom"));
}

TEST_F(WorldTest, ScenesReplaceObjectsButKeepPersistentOnes) {
    world.RegisterScene(0, "menu", [](World& w) { w.CreateObject("menuThing"); });
    world.RegisterScene(1, "match", [](World& w) { w.CreateObject("matchThing"); });
    ASSERT_TRUE(world.LoadSceneNow(0));
    GameObject* keeper = world.CreateObject("keeper");
    world.DontDestroyOnLoad(keeper);
    world.Step(0.1f);
    // This only queues the change, whereas LoadSceneNow acts before it returns.
    world.LoadScene(1);
    EXPECT_NE(world.Find("menuThing"), nullptr);  // until the frame ends
    world.Step(0.1f);
    EXPECT_EQ(world.Find("menuThing"), nullptr);
    EXPECT_NE(world.Find("matchThing"), nullptr);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    // Time stands at 0.2 after two steps of 0.1, and so must the load time. Had the load been
    // stamped when it was requested, the difference would be 0.1.
    EXPECT_NEAR(world.time().time - world.time().levelLoadTime, 0.0, 1e-9);
    // No scene is registered under 7, and the load reports that by returning false.
    EXPECT_FALSE(world.LoadSceneNow(7));
}

TEST_F(WorldTest, PostedWorkRunsOnTheNextFrame) {
    int ran = 0;
    world.Post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    world.Step(0.02f);
    EXPECT_EQ(ran, 1);
}

TEST_F(WorldTest, ThrowingCompletionIsLoggedAndTheFrameGoesOn) {
    int ran = 0;
    world.Post([] { throw std::runtime_error("lost socket"); });
    // A thrown int carries no message to log, so the entry falls back to "unknown exception". The
    // third completion shows that each failure is contained separately.
    world.Post([] { throw 7; });  // not a std::exception
    world.Post([&] { ++ran; });
    EXPECT_NO_THROW(world.Step(0.02f));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(Log::Contains("exception in completion: lost socket"));
    EXPECT_TRUE(Log::Contains("exception in completion: unknown exception"));
}

TEST_F(WorldTest, FrameTimeIsCapped) {
    world.Step(5.0f);
    // A step of 5 s advances game time by only a third of a second, which bounds the work one long
    // frame can cause.
    EXPECT_NEAR(world.time().time, 1.0 / 3.0, 1e-6);
}

namespace {
// On destruction, asks for the destruction of something that another doomed object owns.
struct DestroysOther : Component {
    Ref<GameObject> object;
    Ref<Component> component;
    // Runs while doomed objects are being removed, so these requests join the queue during that
    // work. The Refs are tested first because a target may already be gone.
    void OnDestroy() override {
        if (object) World::current()->Destroy(object.get());
        if (component) World::current()->Destroy(component.get());
    }
};
}  // namespace

TEST_F(WorldTest, DestructionQueuedByOnDestroyOfAnotherDoomedObjectIsSafe) {
    for (bool targetsComponent : {false, true}) {
        SCOPED_TRACE(targetsComponent ? "component" : "object");
        GameObject* first = world.CreateObject("first");
        GameObject* second = world.CreateObject("second");
        GameObject* child = world.CreateObject("child", &second->transform());
        auto* asker = first->AddComponent<DestroysOther>();
        Ref<UpdateOnly> part = child->AddComponent<UpdateOnly>();
        if (targetsComponent)
            asker->component = part.get();
        else
            asker->object = child;
        // The order matters: this object's OnDestroy must run before the second object takes its
        // child along, so that the queued request outlives its target.
        world.Destroy(first);
        world.Destroy(second);  // frees the child after first's OnDestroy queued it
        world.Step(0.02f);
        EXPECT_FALSE(part);
        EXPECT_EQ(world.objectCount(), 0u);
        // Another frame gives a request left in the queue the chance to act on the freed target.
        world.Step(0.02f);
    }
}

TEST(Event, ListenersRunInOrderAndChangesDuringInvokeWaitForTheNext) {
    Event<int> e;
    std::vector<int> seen;
    std::size_t first = 0;
    // The listener captures its id by reference, since the id is known only once AddListener
    // returns. It goes on using its captures after removing itself, so Invoke must keep a running
    // listener alive.
    first = e.AddListener([&](int v) {
        seen.push_back(v);
        e.RemoveListener(first);
        e.AddListener([&](int w) { seen.push_back(w * 10); });
    });
    e.AddListener([&](int v) { seen.push_back(v + 1); });
    e.Invoke(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    e.Invoke(5);
    // Invoke(1) gives 1 and 2, and the listener added meanwhile stays silent. Invoke(5) gives 5 +
    // 1 = 6 from the second listener and 5 * 10 = 50 from the new one.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 6, 50}));

    // A copy (a cloned control) has listeners of its own.
    Event<int> copy = e;
    copy.RemoveAllListeners();
    EXPECT_EQ(e.listenerCount(), 2u);
}
