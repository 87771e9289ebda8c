#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace kestrune {

// The menu's preview soldier: shows the chosen side's skin, turns with a mouse drag and looks slowly
// from side to side.
class ModelSoldier final : public engine::Component {
public:
    int soldierCountry = 0;
    engine::Ref<engine::GameObject> russianRootbone;
    engine::Ref<engine::GameObject> americanRootbone;
    engine::Ref<engine::GameObject> meshRoot;
    engine::Transform* headParent = nullptr;  // of the skin shown
    engine::Transform* russianHeadParent = nullptr;
    engine::Transform* americanHeadParent = nullptr;
    float headRotation = 0;
    bool deltaMouseDown = false;

    void Start() override;
    void Update() override;
    // Shows the skin of soldierCountry: 0 Russian, 1 American; other values keep the skin shown.
    void UpdateSkinAndWeapon();
};

}  // namespace kestrune
