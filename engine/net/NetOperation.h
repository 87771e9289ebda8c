#pragma once

#include "engine/net/NetStatus.h"
#include "engine/task/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace engine {

struct NetResult {
    NetStatus status = NetStatus::Ok;
    std::string error;  // what happened, when status is not Ok
    bool ok() const { return status == NetStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

namespace detail {
template <class T>
struct NetOperationState {
    AsyncOperation done;
    T result;
    // Told of the result before the waiting tasks resume (a recording keeps it).
    std::function<void(const T&)> observer;
    // Main thread only, at most once: stores the result and resumes the tasks waiting for it.
    void Complete(T value) {
        if (done.isDone()) return;
        result = std::move(value);
        if (observer) observer(result);
        done.Complete();
    }
};
}  // namespace detail

// The pending result of a network operation. The network work runs on the I/O thread; the result
// arrives on the main thread at the frame's completion point (after the tasks waiting for the next
// frame or for seconds, before late frame updates). In a task: `auto r = co_await operation;`.
// Dropping the object does not cancel the work; its result is then discarded.
template <class T>
class NetOperation {
public:
    explicit NetOperation(std::shared_ptr<detail::NetOperationState<T>> s) : state(std::move(s)) {}

    bool isDone() const { return state->done.isDone(); }
    // Meaningful once isDone().
    const T& result() const { return state->result; }

    bool await_ready() const noexcept { return isDone(); }
    void await_suspend(Task::Handle h) const noexcept { state->done.await_suspend(h); }
    T await_resume() const { return state->result; }

private:
    std::shared_ptr<detail::NetOperationState<T>> state;
};

}  // namespace engine
