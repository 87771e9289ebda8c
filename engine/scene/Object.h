#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

// Base of everything the world destroys (objects and components). Its life token expires at the
// moment of destruction, which is what empties every Ref to it.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::weak_ptr<void> lifeToken() const { return life; }
    // Destroy was asked for; the object still works until the end of the frame.
    bool isDestroying() const { return destroying; }

protected:
    friend class World;
    void Expire() { life.reset(); }
    bool destroying = false;

private:
    std::shared_ptr<char> life = std::make_shared<char>(0);
};

// A handle to an object or component that reads as empty once its target has been destroyed,
// so "if the plane still exists" is `if (plane)`.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr(p) {
        if (p) life = static_cast<const Object*>(p)->lifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return (ptr && !life.expired()) ? ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* ptr = nullptr;
    std::weak_ptr<void> life;
};

}  // namespace engine
