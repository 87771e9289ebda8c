/*
 * Runs coroutines as cooperative tasks that wait for frames, seconds, physics steps or
 * asynchronous operations. An awaiter parks the innermost coroutine in its TaskState and control
 * returns to the scheduler, whose passes later resume tasks by wait kind. Awaiting another Task
 * passes the state pointer down, and finishing it hands control back to the parent. Stopped or
 * finished tasks lose their coroutine frames at once unless they are running, but stay listed
 * until a pass ends.
 */
#include "engine/task/Task.h"

#include <algorithm>

namespace engine {

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A child resumes its awaiting parent directly. A root has no continuation, so the no-op
    // handle returns control to the resume call in Run.
    if (h.promise().continuation) return h.promise().continuation;
    return std::noop_coroutine();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) noexcept {
    // The child shares the parent's state, so a wait at any depth parks the whole task.
    handle.promise().state = parent.promise().state;
    handle.promise().continuation = parent;
    return handle;
}

// An error moves up one awaiting parent at a time; one that leaves the root is reported by Run.
void Task::await_resume() {
    if (handle && handle.promise().error) std::rethrow_exception(handle.promise().error);
}

void NextFrame::await_suspend(Task::Handle h) const noexcept {
    TaskState* s = h.promise().state;
    s->scheduler->Park(s, h, WaitKind::NextFrame);
}

void Seconds::await_suspend(Task::Handle h) const noexcept {
    TaskState* s = h.promise().state;
    s->scheduler->Park(s, h, WaitKind::Seconds, seconds);
}

void EndOfFrame::await_suspend(Task::Handle h) const noexcept {
    TaskState* s = h.promise().state;
    s->scheduler->Park(s, h, WaitKind::EndOfFrame);
}

void NextPhysicsStep::await_suspend(Task::Handle h) const noexcept {
    TaskState* s = h.promise().state;
    s->scheduler->Park(s, h, WaitKind::PhysicsStep);
}

struct AsyncOperation::Shared {
    bool done = false;
    // Weak, so a pending operation does not keep the state of a stopped task alive.
    std::vector<std::weak_ptr<TaskState>> waiters;
};

AsyncOperation::AsyncOperation() : shared(std::make_shared<Shared>()) {}

bool AsyncOperation::isDone() const { return shared->done; }

void AsyncOperation::Complete() {
    if (shared->done) return;
    shared->done = true;
    // The list is moved out because resumed tasks run right here, inside Complete, and done is
    // already set when they do.
    auto waiters = std::move(shared->waiters);
    for (auto& weak : waiters)
        if (auto s = weak.lock(); s && !s->stopped && !s->finished && s->wait == WaitKind::Async)
            s->scheduler->Resume(s.get());
}

void AsyncOperation::await_suspend(Task::Handle h) const noexcept {
    TaskState* s = h.promise().state;
    s->scheduler->Park(s, h, WaitKind::Async);
    shared->waiters.push_back(s->self);
}

bool TaskHandle::isRunning() const {
    auto s = state.lock();
    return s && !s->stopped && !s->finished;
}

// A task that stops itself is just marked; its code goes on until it next suspends, and Run then
// destroys it.
void TaskHandle::Stop() {
    if (auto s = state.lock(); s && !s->finished) {
        s->stopped = true;
        if (!s->running) s->scheduler->Resume(s.get());  // Resume of a stopped task destroys it
    }
}

TaskScheduler::~TaskScheduler() { StopAll(); }

// Runs the task up to its first wait before returning, so the handle may already refer to a
// finished task. An empty task gives an empty handle.
TaskHandle TaskScheduler::Start(Component* owner, Task task) {
    Task::Handle h = task.Release();
    if (!h) return {};
    auto state = std::make_shared<TaskState>();
    state->scheduler = this;
    state->owner = owner;
    state->root = h;
    state->leaf = h;
    state->id = nextId++;
    state->self = state;
    // Must be set before the first resume, because the awaiters reach the scheduler through it.
    h.promise().state = state.get();
    tasks.push_back(state);
    Run(state);
    return TaskHandle(state);
}

void TaskScheduler::Park(TaskState* state, Task::Handle leaf, WaitKind kind, double seconds) {
    state->leaf = leaf;
    state->wait = kind;
    state->secondsLeft = seconds;
    // The frame and pass numbers let a pass tell tasks that were already waiting from those that
    // parked during it.
    state->parkedFrame = frame;
    state->parkedPass = pass;
}

void TaskScheduler::Run(const std::shared_ptr<TaskState>& state) {
    if (state->stopped || state->finished) {
        Destroy(state.get());
        return;
    }
    state->wait = WaitKind::None;
    state->running = true;
    state->leaf.resume();
    state->running = false;
    if (state->root.done()) {
        // The error is copied first because it lives in the coroutine frame that Destroy frees.
        // The callback then sees a task that is already finished.
        std::exception_ptr error = state->root.promise().error;
        Destroy(state.get());
        if (error && onError) onError(state->owner, error);
        return;
    }
    if (state->stopped) Destroy(state.get());
}

void TaskScheduler::Resume(TaskState* state) {
    if (auto s = state->self.lock()) Run(s);
}

void TaskScheduler::Destroy(TaskState* state) {
    // A coroutine may be destroyed only while suspended, so a running one is marked and left to
    // Run.
    if (state->running) {
        state->stopped = true;
        return;
    }
    if (state->root) {
        // Cleared before the destroy call, so that a destructor in the frame that stops this task
        // again finds nothing left to destroy.
        Task::Handle root = std::exchange(state->root, {});
        state->leaf = {};
        root.destroy();
    }
    state->finished = true;
    pruneNeeded = true;
}

void TaskScheduler::StopAll(Component* owner) {
    // No pruning here: this can be called from inside a resume pass that is walking the list.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        // The copy keeps the state alive, and indexing copes with a list that grows while frames
        // are torn down.
        auto s = tasks[i];
        if (s->owner == owner && !s->finished) {
            s->stopped = true;
            Destroy(s.get());
        }
    }
}

void TaskScheduler::StopAll() {
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        auto s = tasks[i];
        s->stopped = true;
        Destroy(s.get());
    }
    tasks.clear();
}

void TaskScheduler::ResumeWaiting(WaitKind kind) {
    std::uint64_t thisPass = ++pass;
    bool needsOlderFrame = kind == WaitKind::NextFrame;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        auto s = tasks[i];
        if (s->finished || s->wait != kind) continue;
        // A task parked in pass 5 waits for pass 6, so a loop on EndOfFrame runs once per pass.
        // NextFrame compares frames instead: parked in frame 7, it resumes once the frame is 8.
        if (needsOlderFrame ? s->parkedFrame >= frame : s->parkedPass >= thisPass) continue;
        Run(s);
    }
    Prune();
}

void TaskScheduler::AdvanceSeconds(float deltaTime) {
    ++pass;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        auto s = tasks[i];
        // The frame in which the wait began does not count towards it.
        if (s->finished || s->wait != WaitKind::Seconds || s->parkedFrame >= frame) continue;
        s->secondsLeft -= deltaTime;
        // Frame times are sums of floats; a wait of 0.1 s over frames of 0.05 s must end on the second.
        if (s->secondsLeft <= 1e-5) Run(s);
    }
    Prune();
}

// Called at the end of a pass, when its walk over the list is over.
void TaskScheduler::Prune() {
    if (!pruneNeeded) return;
    pruneNeeded = false;
    std::erase_if(tasks, [](const std::shared_ptr<TaskState>& s) { return s->finished; });
}

// Finished tasks may still be listed until the next prune, so they are skipped.
std::size_t TaskScheduler::count() const {
    return static_cast<std::size_t>(std::count_if(tasks.begin(), tasks.end(), [](auto& s) { return !s->finished; }));
}

}  // namespace engine
