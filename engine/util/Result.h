#pragma once

#include <optional>
#include <utility>

namespace engine {

// A value, or the error that kept it from being made (codecs and parsers of outside input).
template <class T, class Error>
class Result {
public:
    Result(T value) : valueStore(std::move(value)) {}
    Result(Error error) : errorStore(std::move(error)) {}

    bool ok() const { return valueStore.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *valueStore; }
    const T& value() const { return *valueStore; }
    T& operator*() { return *valueStore; }
    const T& operator*() const { return *valueStore; }
    T* operator->() { return &*valueStore; }
    const T* operator->() const { return &*valueStore; }
    const Error& error() const { return errorStore; }

private:
    std::optional<T> valueStore;
    Error errorStore;
};

}  // namespace engine
