#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class GameObject;
class Animator;
}  // namespace engine

namespace kestrune {

// The bones and points of one soldier skin, so whoever shows the skin (the match soldier, the menu
// preview) binds them without searching the tree.
class MeshOrganizer final : public engine::Component {
public:
    engine::Ref<engine::GameObject> rootSpine;
    engine::Ref<engine::GameObject> head;
    engine::Ref<engine::GameObject> mainCam;
    engine::Ref<engine::GameObject> mainCamAnchor;
    engine::Ref<engine::GameObject> gunAnchor;
    engine::Ref<engine::GameObject> rightArm, leftArm;
    engine::Ref<engine::GameObject> rightLeg, leftLeg;
    engine::Ref<engine::GameObject> rightFoot, leftFoot;
    engine::Ref<engine::Animator> animator;
};

}  // namespace kestrune
