#pragma once

#include <functional>
#include <string>

namespace engine {

class GameObject;
class World;

// A named builder of a fresh object tree: a prefab made of code (or of data read by code). Its own
// header, so a component that only holds templates need not include the whole World.
struct Template {
    std::string name;
    std::function<GameObject*(World&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace engine
