#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;
class TaskScheduler;
struct TaskState;

// A resumable task: a coroutine started by a component (Component::StartTask) that waits with
// co_await NextFrame(), Seconds(t), EndOfFrame(), NextPhysicsStep(), an AsyncOperation or another
// Task, and always resumes on the main thread. It runs synchronously up to its first wait and is
// destroyed with its component's object.
class [[nodiscard]] Task {
public:
    struct promise_type {
        TaskState* state = nullptr;            // the started task this frame belongs to
        std::coroutine_handle<> continuation;  // the task that awaits this one, if any
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle(h) {}
    Task(Task&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle) handle.destroy();
    }

    // Awaiting a task runs it inside the awaiting one; the outer task resumes when it finishes.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

    Handle Release() { return std::exchange(handle, {}); }

private:
    Handle handle;
};

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, EndOfFrame, PhysicsStep, Async };

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits this many seconds of game time, counted from the frame it started in: the task resumes on
// the first frame at or after that moment.
struct Seconds {
    float seconds = 0;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Something that finishes outside the main thread (a socket read, an HTTP request). The worker calls
// Complete through the world's main-thread queue (World::Post); tasks awaiting it then resume there.
class AsyncOperation {
public:
    AsyncOperation();
    bool isDone() const;
    // Main thread only.
    void Complete();

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(Task::Handle h) const noexcept;
    void await_resume() const noexcept {}

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

// A started task. Empty handles and handles of finished tasks are harmless to stop.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<TaskState> s) : state(std::move(s)) {}
    bool isRunning() const;
    void Stop();
    explicit operator bool() const { return isRunning(); }

private:
    std::weak_ptr<TaskState> state;
};

struct TaskState {
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Task::Handle root;
    Task::Handle leaf;  // the innermost frame, the one that waits
    WaitKind wait = WaitKind::None;
    double secondsLeft = 0;
    bool running = false;  // inside a resume right now
    bool stopped = false;
    bool finished = false;
    std::uint64_t id = 0;
    std::uint64_t parkedFrame = 0;
    std::uint64_t parkedPass = 0;
    std::weak_ptr<TaskState> self;
};

// Owns every started task of a world and resumes them at the points of the frame order.
class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    TaskHandle Start(Component* owner, Task task);
    void StopAll(Component* owner);
    void StopAll();

    void ResumeWaiting(WaitKind kind);
    // Counts frame time down for Seconds waits and resumes those that reached zero.
    void AdvanceSeconds(float deltaTime);
    // Called when a task's wait is set up (by the awaitables).
    void Park(TaskState* state, Task::Handle leaf, WaitKind kind, double seconds = 0);
    void Resume(TaskState* state);

    // What happens to an exception that escapes a task (the world logs it and disables the owner).
    std::function<void(Component*, std::exception_ptr)> onError;
    std::size_t count() const;
    void BeginFrame() { ++frame; }

    static std::weak_ptr<TaskState> WeakOf(Task::Handle h) { return h.promise().state->self; }

private:
    void Run(const std::shared_ptr<TaskState>& state);
    void Destroy(TaskState* state);
    void Prune();

    std::vector<std::shared_ptr<TaskState>> tasks;
    std::uint64_t nextId = 1;
    std::uint64_t frame = 1;
    std::uint64_t pass = 0;
    bool pruneNeeded = false;
};

}  // namespace engine
