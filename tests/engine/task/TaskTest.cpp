/*
 * Drives tasks through a real World, stepping frames by hand to check when each kind of wait lets
 * a task go on. A Waiter component holds the task bodies, which leave their progress in stage,
 * resumedAt or a caller's log. Tests start a task, step the world by chosen frame lengths and then
 * read those marks. The fixture builds a new World with one Waiter for each test, so no time or
 * task carries over.
 */
#include "engine/log/Log.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Waiter : Component {
    int stage = 0;
    double resumedAt = -1;
    Task WaitSeconds(float s) {
        stage = 1;
        co_await Seconds(s);
        stage = 2;
        resumedAt = world().time().time;
    }
    Task Child() {
        co_await NextFrame();
        stage += 10;
    }
    Task Parent() {
        co_await Child();
        stage += 100;
    }
    Task Throws() {
        co_await NextFrame();
        throw std::runtime_error("task failed");
    }
    Task WaitOp(AsyncOperation op) {
        co_await op;
        stage = 7;
    }
    // The suspended task keeps a reference to the log, so the caller's vector must outlive the
    // task.
    Task EndOfFrameThenPhysics(std::vector<std::string>& log) {
        co_await EndOfFrame();
        log.push_back("end");
        co_await NextPhysicsStep();
        log.push_back("physics");
    }
    World& world() const { return gameObject().world(); }
};

class TaskTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        w = world.CreateObject("w")->AddComponent<Waiter>();
    }
    World world;
    Waiter* w = nullptr;
};

}  // namespace

TEST_F(TaskTest, RunsSynchronouslyToFirstWait) {
    world.Step(0.03f);
    (void)w->StartTask(w->WaitSeconds(0.1f));
    EXPECT_EQ(w->stage, 1);
}

TEST_F(TaskTest, SecondsResumeOnFirstFrameAtOrAfterTheDuration) {
    // At 0.03 s a frame, three frames reach 0.09 s and the fourth 0.12 s, so a 0.1 s wait takes
    // four. A zero wait still takes one frame.
    struct Case {
        float frame, wait;
        int framesUntilResume;
    } cases[] = {{0.03f, 0.1f, 4}, {0.05f, 0.1f, 2}, {0.1f, 0.1f, 1}, {0.02f, 0.0f, 1}, {1.0f / 60, 0.5f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " wait " << c.wait);
        world.Step(c.frame);
        double started = world.time().time;
        (void)w->StartTask(w->WaitSeconds(c.wait));
        int frames = 0;
        while (w->stage != 2 && frames < 1000) {
            world.Step(c.frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilResume);
        EXPECT_GE(w->resumedAt - started, c.wait - 1e-5);
        w->stage = 0;
    }
}

TEST_F(TaskTest, StoppedTaskNeverResumes) {
    TaskHandle h = w->StartTask(w->WaitSeconds(0.05f));
    EXPECT_TRUE(h.isRunning());
    h.Stop();
    EXPECT_FALSE(h.isRunning());
    for (int i = 0; i < 5; ++i) world.Step(0.03f);
    EXPECT_EQ(w->stage, 1);
    h.Stop();  // harmless twice
}

TEST_F(TaskTest, TaskOfDestroyedObjectNeverResumes) {
    TaskHandle h = w->StartTask(w->WaitSeconds(0.01f));
    world.Destroy(&w->gameObject());
    world.Step(0.03f);
    EXPECT_FALSE(h.isRunning());
    EXPECT_EQ(world.tasks().count(), 0u);
}

TEST_F(TaskTest, AwaitedTaskRunsInsideItsParent) {
    world.Step(0.02f);
    (void)w->StartTask(w->Parent());
    EXPECT_EQ(w->stage, 0);
    world.Step(0.02f);
    // The child adds 10 and the parent adds 100 in the same step, so a finished child hands
    // control back without costing another frame.
    EXPECT_EQ(w->stage, 110);
}

TEST_F(TaskTest, ExceptionInTaskIsLoggedAndDisablesOwner) {
    (void)w->StartTask(w->Throws());
    world.Step(0.02f);
    world.Step(0.02f);
    EXPECT_TRUE(Log::Contains("task failed"));
    EXPECT_FALSE(w->isActiveAndEnabled());
}

TEST_F(TaskTest, AsyncOperationResumesAtCompletionPoint) {
    AsyncOperation op;
    (void)w->StartTask(w->WaitOp(op));
    world.Step(0.02f);
    EXPECT_EQ(w->stage, 0);
    // The task and this lambda hold separate copies of op, so completing one copy must wake a task
    // waiting on the other.
    world.Post([op]() mutable { op.Complete(); });
    world.Step(0.02f);
    EXPECT_EQ(w->stage, 7);
}

TEST_F(TaskTest, EndOfFrameAndPhysicsStepWaits) {
    std::vector<std::string> log;
    (void)w->StartTask(w->EndOfFrameThenPhysics(log));
    // The task reaches its physics wait only at the end of this frame, too late for any physics
    // step the frame ran.
    world.Step(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"end"}));
    world.Step(0.005f);  // no physics step in this frame
    EXPECT_EQ(log.size(), 1u);
    world.Step(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"end", "physics"}));
}
