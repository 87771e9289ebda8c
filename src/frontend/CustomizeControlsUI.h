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

    void Start() override;
    void Update() override;
    void ResetDefault();
    void ChangeScene(int index);

    static std::string KeyOf(int index, char axis) { return "mobileui" + std::to_string(index) + axis; }
};

}  // namespace kestrune
