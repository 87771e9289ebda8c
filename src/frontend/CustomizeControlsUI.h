#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "src/frontend/SceneIndexes.h"

namespace engine {
class GameObject;
}

namespace kestrune {

// The movable on-screen controls. In the match it puts them where the player left them; on the
// editor screen (isEditable) the player drags them, and every frame stores where they are.
class CustomizeControlsUI final : public engine::Component {
public:
    bool isEditable = false;
    // The controls, in the order of their stored keys; object 1 stays on the left half of the screen
    // and object 2 on the right half.
    std::vector<engine::Ref<engine::GameObject>> objects;
    engine::Vector2 dragOffset;
    int dragObject = -1;
    // What a dropped control keeps clear of besides the other controls (the editor's title and buttons).
    std::vector<engine::Ref<engine::GameObject>> keepClearOf;

    void Start() override;
    void Update() override;
    // A dropped control that overlaps another, or what it keeps clear of, or leaves the screen goes
    // to the nearest free place (on its own half for objects 1 and 2).
    void SettleDropped(int index);
    void ResetDefault();
    void ChangeScene(int index);

    static std::string KeyOf(int index, char axis) { return "mobileui" + std::to_string(index) + axis; }
};

}  // namespace kestrune
