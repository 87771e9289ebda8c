#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

// A list of listeners invoked in the order they were added (button clicks, value changes).
// Listeners added or removed while it is being invoked take effect on the next invocation.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // The returned id removes that listener again.
    std::size_t AddListener(Listener listener) {
        listeners.push_back({nextId, std::move(listener)});
        return nextId++;
    }
    void RemoveListener(std::size_t id) {
        std::erase_if(listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    std::size_t listenerCount() const { return listeners.size(); }

    // Calls a copy of the list, so a listener may add or remove listeners, or destroy the event's owner.
    void Invoke(Args... args) const {
        auto snapshot = listeners;
        for (auto& e : snapshot) e.fn(args...);
    }

private:
    struct Entry {
        std::size_t id;
        Listener fn;
    };
    std::vector<Entry> listeners;
    std::size_t nextId = 1;
};

}  // namespace engine
